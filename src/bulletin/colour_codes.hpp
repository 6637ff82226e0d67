#pragma once

#include <string>
#include <string_view>

#include "config/configuration.hpp"

// The colour languages of boards: how each spells a PC text attribute (background in the high
// four bits, bit 7 the blink, foreground in the low four, 8 to 15 bright) and the clear-screen
// and pause codes.
namespace vandrel {

// The code that sets the attribute.
std::string colourCode(ColourCodes codes, int attribute);

// The line /@CLS puts at the top, and the line after the blank one that /@PAUSE puts at the end
// (ANSI has no pause: empty).
std::string_view clearScreenCode(ColourCodes codes);
std::string_view pauseCode(ColourCodes codes);

// What ends the file: ANSI gives the board its own colours back.
std::string_view endOfFile(ColourCodes codes);

// A line of the history as the language may carry it: a "|" is no pipe code, and control bytes
// (an escape, a Ctrl-A) are left out, as the board passes them to the caller's terminal. @-codes
// carry the line as it is.
std::string callerText(ColourCodes codes, std::string_view line);

}  // namespace vandrel
