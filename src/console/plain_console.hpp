#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cursor.hpp"
#include "console/screen_bytes.hpp"

namespace vandrel {

// Writes each text of the screen as a line of its own, for a log file or a pipe: no escape
// sequences, no frame, and a text shown again at the same place is not written again. Each line
// goes out in one piece.
class PlainConsole : public Console {
 public:
  explicit PlainConsole(std::FILE* out, ScreenBytes bytes = ScreenBytes::Utf8)
      : out_(out), bytes_(bytes) {}

  void clearScreen() override;
  void setColour(int, int) override {}
  void moveCursor(int row, int column) override;
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printFrame(std::string_view text) override;
  void endScreen() override { std::fflush(out_); }

 private:
  void advance(std::string_view text);
  void writeLine(std::string_view text);

  std::FILE* out_;
  ScreenBytes bytes_;
  Cursor cursor_;
  bool placed_ = false;
  // The text last written at each place of the screen.
  std::string shown_[kRows][kColumns];
};

}  // namespace vandrel
