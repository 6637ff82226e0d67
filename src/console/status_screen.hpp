#pragma once

#include <string_view>

#include "console/console.hpp"
#include "console/screen_texts.hpp"

namespace vandrel {

// Clears the console and draws the frame: the first thing the status screen shows.
void setUpScreen(Console& console);

// Moves the cursor, sets the colour and writes the text with a line end.
void showStatus(Console& console, int row, int column, int foreground, int background,
                std::string_view text);

// A name shown from column on a row of the frame: whole when it fits before the frame's right
// edge, else its end behind "...", as the end names the file.
std::string fitInFrame(std::string_view name, int column);
// A line of text shown from column on, cut at the frame's inner edge, its start kept: "..." ends
// a line that does not fit.
std::string fitStartInFrame(std::string_view text, int column);

// A text of the screen table at its place and in its colour, with suffix written after it.
void showScreenText(Console& console, const ScreenText& text, std::string_view suffix = {});

}  // namespace vandrel
