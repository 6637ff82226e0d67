/*
 * Keeps the screen as an array of cells, written at the cursor in the colour in force. Until
 * clearScreen or moveCursor gives a position, text gathers in unplaced_ and no cell changes.
 */
#include "console/screen_grid.hpp"

#include "console/screen_texts.hpp"

namespace vandrel {

void ScreenGrid::clearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', foreground_, background_});
  cursor_ = Cursor{};
  placed_ = true;
}

void ScreenGrid::setColour(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void ScreenGrid::moveCursor(int row, int column) {
  cursor_ = Cursor{row, column};
  placed_ = true;
}

void ScreenGrid::scroll() {
  // Going from the top down copies each row up before it is overwritten itself.
  for (std::size_t row = 0; row + 1 < cells_.size(); ++row) cells_[row] = cells_[row + 1];
  cells_.back().fill(Cell{' ', foreground_, background_});
}

void ScreenGrid::printText(std::string_view text) {
  if (!placed_) {
    unplaced_ += text;
    return;
  }
  for (char c : text) {
    // Filling row 25 to column 80 does not scroll yet; only a further character does, so a full
    // last row leaves the top row in place.
    if (placeNextCharacter(cursor_)) scroll();
    at(cursor_.row, cursor_.column) = Cell{c, foreground_, background_};
    ++cursor_.column;
  }
}

void ScreenGrid::printLine(std::string_view text) {
  printText(text);
  if (!placed_) {
    unplaced_ += "\n";
    return;
  }
  if (endLine(cursor_)) scroll();
}

void ScreenGrid::endScreen() {
  if (!placed_) return;
  // From row 12 the cursor goes to row 23, column 1; from row 24, column 5 to row 25, column 1; at
  // column 1 of row 23 or lower it stays.
  if (cursor_.row < kBelowFrameRow) {
    cursor_ = Cursor{kBelowFrameRow, 1};
  } else if (cursor_.column > 1 && endLine(cursor_)) {
    scroll();
  }
  ended_ = true;
}

std::string ScreenGrid::rowText(int row) const {
  return textAt(row, 1, kColumns);
}

std::string ScreenGrid::textAt(int row, int column, std::size_t length) const {
  std::string text;
  for (int c = column; c <= kColumns && text.size() < length; ++c) text += cell(row, c).character;
  return text;
}

bool ScreenGrid::contains(std::string_view text) const {
  for (int row = 1; row <= kRows; ++row) {
    if (rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vandrel
