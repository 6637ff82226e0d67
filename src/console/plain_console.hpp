#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cursor.hpp"

namespace vandrel {

// Writes each text of the screen as a line of its own in UTF-8, for a log file or a pipe: no
// escape sequences, no frame, and a text shown again at the same place is not written again.
class PlainConsole : public Console {
 public:
  explicit PlainConsole(std::FILE* out) : out_(out) {}

  void clearScreen() override;
  void setColour(int, int) override {}
  void moveCursor(int row, int column) override;
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printFrame(std::string_view text) override;
  void endScreen() override { std::fflush(out_); }

 private:
  void advance(std::string_view text);

  std::FILE* out_;
  Cursor cursor_;
  bool placed_ = false;
  // The text last written at each place of the screen.
  std::string shown_[kRows][kColumns];
};

}  // namespace vandrel
