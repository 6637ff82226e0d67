/*
 * Gathers the bytes for the terminal in pending_ and sends them when the next piece would pass the
 * limit, at a line end, at endScreen or on destruction. Text is spelled character by character
 * while cursor_ follows, so that a wrap becomes an explicit move or a scroll. Until a clear or a
 * move sets placed_, text goes out without wrapping.
 */
#include "console/terminal_console.hpp"

#include "console/screen_texts.hpp"
#include "text/cp437.hpp"
#include "text/pc_colours.hpp"

namespace vandrel {

namespace ansi {

std::string moveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The leading 0 drops earlier attributes, so blinking does not carry over. Foreground 20 is 16 +
// 4: it adds "5;" and, with bit 8 clear, 30 plus the table's entry for 4.
std::string colour(int foreground, int background) {
  int base = kAnsiOfPc[foreground & 7];
  std::string sequence = "\x1b[0;";
  if (foreground & 16) sequence += "5;";
  sequence += std::to_string((foreground & 8) ? 90 + base : 30 + base);
  sequence += ";" + std::to_string(40 + kAnsiOfPc[background & 7]) + "m";
  return sequence;
}

}  // namespace ansi

void TerminalConsole::clearScreen() {
  ended_ = false;
  if (!coloured_) put(ansi::kReset);
  put(ansi::kClear);
  cursor_ = Cursor{};
  placed_ = true;
}

void TerminalConsole::setColour(int foreground, int background) {
  ended_ = false;
  put(ansi::colour(foreground, background));
  coloured_ = true;
}

void TerminalConsole::moveCursor(int row, int column) {
  ended_ = false;
  cursor_ = Cursor{row, column};
  placed_ = true;
  put(ansi::moveTo(row, column));
}

TerminalConsole::~TerminalConsole() {
  flush();
}

void TerminalConsole::put(std::string_view piece) {
  constexpr std::size_t kWrite = 4096;  // no more than a pipe takes in one step
  // Flushing before the piece is added keeps it whole: with 4090 bytes pending, a piece of 8
  // starts the next write.
  if (pending_.size() + piece.size() > kWrite) flush();
  pending_ += piece;
}

void TerminalConsole::flush() {
  if (pending_.empty()) return;
  std::fwrite(pending_.data(), 1, pending_.size(), out_);
  std::fflush(out_);
  pending_.clear();
}

void TerminalConsole::putCharacter(char c) {
  put(spelled(static_cast<unsigned char>(c), bytes_));
}

void TerminalConsole::printText(std::string_view text) {
  ended_ = false;
  for (char c : text) {
    // Column 81 wraps only when another character follows, so filling row 25 up to column 80 does
    // not scroll yet.
    if (placed_ && cursor_.column > kColumns) {
      if (placeNextCharacter(cursor_)) {
        put("\r\n");
      } else {
        put(ansi::moveTo(cursor_.row, cursor_.column));
      }
    }
    putCharacter(c);
    ++cursor_.column;
  }
}

void TerminalConsole::printLine(std::string_view text) {
  printText(text);
  if (!placed_) {
    put("\r\n");
  } else if (endLine(cursor_)) {
    put("\r\n");
  } else {
    put(ansi::moveTo(cursor_.row, cursor_.column));
  }
  flush();
}

void TerminalConsole::endScreen() {
  if (ended_) return;
  ended_ = true;
  put(ansi::kReset);
  if (placed_) {
    if (cursor_.row < kBelowFrameRow) {
      cursor_ = Cursor{kBelowFrameRow, 1};
      put(ansi::moveTo(cursor_.row, cursor_.column));
    } else if (cursor_.column > 1) {
      put("\r\n");
      cursor_.column = 1;
    }
  }
  flush();
}

}  // namespace vandrel
