/*
 * Turns positioned screen output into log lines: the cursor is tracked though nothing is drawn, so
 * that a text can be compared with the one last written from the same starting cell.
 */
#include "console/plain_console.hpp"

#include "text/cp437.hpp"

namespace vandrel {

void PlainConsole::clearScreen() {
  cursor_ = Cursor{};
  placed_ = true;
}

void PlainConsole::moveCursor(int row, int column) {
  cursor_ = Cursor{row, column};
  placed_ = true;
}

void PlainConsole::advance(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    placeNextCharacter(cursor_);
    ++cursor_.column;
  }
}

void PlainConsole::writeLine(std::string_view text) {
  std::string line = spelledText(text, bytes_) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void PlainConsole::printFrame(std::string_view text) {
  if (placed_) advance(text);
}

void PlainConsole::printText(std::string_view text) {
  // For an all-blank text npos + 1 wraps to 0, which gives an empty text.
  std::string_view shown = text.substr(0, text.find_last_not_of(' ') + 1);
  if (text.find_last_not_of(' ') == std::string_view::npos) shown = {};
  if (!placed_) {
    writeLine(shown);
    return;
  }
  Cursor start = cursor_;
  // Column 81 has no entry in shown_, so a pending wrap is settled on a copy first: row 4, column
  // 81 looks up row 5, column 1.
  if (placeNextCharacter(start)) start.row = kRows;
  std::string& before = shown_[start.row - 1][start.column - 1];
  if (!shown.empty() && before != shown) {
    writeLine(shown);
    before = std::string(shown);
  }
  advance(text);
}

void PlainConsole::printLine(std::string_view text) {
  bool wasPlaced = placed_;
  printText(text);
  if (wasPlaced) endLine(cursor_);
  std::fflush(out_);
}

}  // namespace vandrel
