#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cursor.hpp"
#include "console/screen_bytes.hpp"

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
// the 80-column wrap holds whatever the terminal's width. What it writes goes out a few KiB at a
// time and never ends inside a character's bytes or an escape sequence, for a board that decodes
// each piece it reads on its own.
class TerminalConsole : public Console {
 public:
  TerminalConsole(std::FILE* out, ScreenBytes bytes) : out_(out), bytes_(bytes) {}
  ~TerminalConsole() override;

  void clearScreen() override;
  void setColour(int foreground, int background) override;
  void moveCursor(int row, int column) override;
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printFrame(std::string_view text) override { printText(text); }
  void endScreen() override;

 private:
  // Adds whole characters or sequences to what is to be written.
  void put(std::string_view piece);
  void flush();
  void putCharacter(char c);

  std::FILE* out_;
  ScreenBytes bytes_;
  std::string pending_;
  Cursor cursor_;
  bool placed_ = false;  // the cursor's place is known: the screen was cleared or placed
  bool coloured_ = false;
  bool ended_ = false;  // nothing was drawn since the terminal was given back
};

}  // namespace vandrel
