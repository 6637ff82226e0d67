#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cursor.hpp"

namespace vandrel {

// Escape sequences of a VT/ANSI terminal.
namespace ansi {
inline constexpr std::string_view kReset = "\x1b[0m";
inline constexpr std::string_view kClear = "\x1b[2J\x1b[H";
std::string moveTo(int row, int column);
// DOS colour indices: 0 to 15 foreground (16 more blinks), 0 to 7 background.
std::string colour(int foreground, int background);
}  // namespace ansi

// Turns console operations into the bytes of a terminal. The console keeps its own cursor, so
// the 80-column wrap holds whatever the terminal's width.
class TerminalConsole : public Console {
 public:
  // utf8: code page 437 bytes are shown as their Unicode glyphs, else as raw bytes.
  TerminalConsole(std::FILE* out, bool utf8) : out_(out), utf8_(utf8) {}

  void clearScreen() override;
  void setColour(int foreground, int background) override;
  void moveCursor(int row, int column) override;
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printFrame(std::string_view text) override { printText(text); }
  void endScreen() override;

 private:
  void put(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out_); }
  void putCharacter(char c);

  std::FILE* out_;
  bool utf8_;
  Cursor cursor_;
  bool placed_ = false;  // the cursor's place is known: the screen was cleared or placed
  bool coloured_ = false;
};

}  // namespace vandrel
