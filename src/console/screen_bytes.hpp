#pragma once

#include <string>
#include <string_view>

// The bytes the status screen is written in. Its texts are code page 437; a terminal reads them
// as UTF-8, as code page 437 (a DOS door's caller, a board that passes the bytes on) or as ASCII.
namespace vandrel {

enum class ScreenBytes {
  FromLocale,  // UTF-8 in a UTF-8 locale, code page 437 in an IBM437 one, ASCII in any other
  Cp437,
  Utf8,
  Ascii,
  None,  // nothing at all, and no final pause: a run whose board shows its output to a caller
};

// How a code page 437 byte of the screen is written: its glyph in UTF-8 (control bytes
// included: 0x01 is a smiley), the byte itself (a control byte as "?"), or what an ASCII terminal
// shows for it. No byte of a file ever reaches a terminal as a control character.
std::string spelled(unsigned char byte, ScreenBytes bytes);

// A whole text of the screen, spelled so.
std::string spelledText(std::string_view cp437, ScreenBytes bytes);

// A UTF-8 text for a person at a terminal that reads those bytes: UTF-8 as it is, code page 437,
// or ASCII.
std::string utf8For(std::string_view utf8, ScreenBytes bytes);

}  // namespace vandrel
