#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cursor.hpp"

namespace vandrel {

// The console's own colours, before the program sets any.
inline constexpr int kOwnColour = -1;

struct Cell {
  char character = ' ';
  int foreground = kOwnColour;
  int background = kOwnColour;
};

// An in-memory 80x25 screen with colours: the console as tests see it.
class ScreenGrid : public Console {
 public:
  void clearScreen() override;
  void setColour(int foreground, int background) override;
  void moveCursor(int row, int column) override;
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printFrame(std::string_view text) override { printText(text); }
  void endScreen() override;

  const Cell& cell(int row, int column) const { return at(row, column); }
  // The characters of one row, or of columns from to to of it.
  std::string rowText(int row) const;
  std::string textAt(int row, int column, std::size_t length) const;
  // Whether some row shows the text.
  bool contains(std::string_view text) const;
  Cursor cursor() const { return cursor_; }
  // The run gave the terminal back: endScreen was called.
  bool ended() const { return ended_; }
  // Everything written while no position was known, before the screen was cleared.
  const std::string& unplacedOutput() const { return unplaced_; }

 private:
  bool ended_ = false;
  // The cell of a row and column counted from 1.
  Cell& at(int row, int column) { return cells_[index(row)][index(column)]; }
  const Cell& at(int row, int column) const { return cells_[index(row)][index(column)]; }
  static std::size_t index(int counted) { return static_cast<std::size_t>(counted - 1); }

  void scroll();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  Cursor cursor_;
  bool placed_ = false;
  int foreground_ = kOwnColour;
  int background_ = kOwnColour;
  std::string unplaced_;
};

}  // namespace vandrel
