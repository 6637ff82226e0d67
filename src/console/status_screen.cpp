/*
 * Draws the status screen through the Console interface alone, so the same calls serve a terminal,
 * a log or a test grid. setUpScreen clears and frames the screen first; later texts go through
 * showStatus, which sets place and colour itself and so needs nothing left by earlier calls.
 */
#include "console/status_screen.hpp"

#include <string>

#include "console/cursor.hpp"

namespace vandrel {

namespace {

// The double-line frame and the title, in bright white on blue; leaves that colour in force.
void drawFrame(Console& console) {
  console.setColour(kBrightWhite, kBlue);
  for (int row = 1; row <= 22; ++row) {
    console.moveCursor(row, 1);
    console.printFrame(std::string(kColumns, ' '));
  }
  std::string rule(kColumns - 2, '\xCD');
  console.moveCursor(1, 1);
  console.printFrame("\xD5" + rule + "\xB8");
  for (int row = 2; row <= 21; ++row) {
    console.moveCursor(row, 1);
    console.printFrame("\xB3");
    console.moveCursor(row, kColumns);
    console.printFrame("\xB3");
  }
  console.moveCursor(22, 1);
  console.printFrame("\xD4" + rule + "\xBE");
  // The title overwrites part of the top rule, so it has to follow it.
  console.moveCursor(screenText(Shown::Title).row, screenText(Shown::Title).column);
  console.printText(screenText(Shown::Title).text);
}

}  // namespace

std::string fitInFrame(std::string_view name, int column) {
  auto room = static_cast<std::size_t>(kColumns - column);  // up to the frame's inner edge
  if (name.size() <= room) return std::string(name);
  // The end of the name is kept: at column 10 the room is 70, so 100 characters become "..." and
  // the last 67. The column must be at most 77, or room - 3 wraps below zero.
  return "..." + std::string(name.substr(name.size() - (room - 3)));
}

std::string fitStartInFrame(std::string_view text, int column) {
  auto room = static_cast<std::size_t>(kColumns - column);
  if (text.size() <= room) return std::string(text);
  return std::string(text.substr(0, room - 3)) + "...";
}

void setUpScreen(Console& console) {
  console.clearScreen();
  drawFrame(console);
  showScreenText(console, screenText(Shown::ReadingConfig));
}

void showStatus(Console& console, int row, int column, int foreground, int background,
                std::string_view text) {
  console.moveCursor(row, column);
  console.setColour(foreground, background);
  console.printLine(text);
}

void showScreenText(Console& console, const ScreenText& text, std::string_view suffix) {
  std::string whole(text.text);
  // The suffix is not cut here: one too long for the room after the text would run over the
  // frame's right side, so it must be fitted beforehand.
  whole += suffix;
  showStatus(console, text.row, text.column, text.foreground, kBlue, whole);
}

}  // namespace vandrel
