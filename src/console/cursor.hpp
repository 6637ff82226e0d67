#pragma once

namespace vandrel {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// Where the next character goes. A column of 81 means the last one went to column 80 and the
// next goes to column 1 of the row below.
struct Cursor {
  int row = 1;
  int column = 1;
};

// Moves the cursor on to the cell the next character takes; returns 1 when the screen must
// scroll to make room for it.
inline int placeNextCharacter(Cursor& cursor) {
  if (cursor.column <= kColumns) return 0;
  cursor.column = 1;
  if (cursor.row < kRows) {
    ++cursor.row;
    return 0;
  }
  return 1;
}

// A line end: column 1 of the row below; returns 1 when the screen must scroll.
inline int endLine(Cursor& cursor) {
  cursor.column = 1;
  if (cursor.row < kRows) {
    ++cursor.row;
    return 0;
  }
  return 1;
}

}  // namespace vandrel
