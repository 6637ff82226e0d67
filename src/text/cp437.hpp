#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// The glyph of a code page 437 byte in UTF-8, control bytes included (0x01 is a smiley), so
// that no byte of a file can reach a terminal as a control character.
std::string_view cp437Glyph(unsigned char byte);

// A code page 437 text in UTF-8.
std::string cp437ToUtf8(std::string_view text);

// What an ASCII terminal shows for a code page 437 byte: printable ASCII as it is, the box and
// line characters as "+", "-", "=" and "|", anything else as "?".
char cp437Ascii(unsigned char byte);

// The length of the UTF-8 sequence that starts at text[at] and its code point; 0 when none
// starts there (a byte that begins no character, a longer form than needed, a surrogate).
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& point);

// Whether the text is valid UTF-8 (shortest forms, no surrogates).
bool isValidUtf8(std::string_view text);

// A valid UTF-8 text in code page 437: ASCII stays as it is, a character the code page lacks
// becomes "?".
std::string utf8ToCp437(std::string_view text);

// A text of outside, in code page 437: one that is valid UTF-8 and holds a character beyond
// ASCII is read as UTF-8 (a character the code page lacks becomes "?"), any other is taken as
// code page 437 already. Text in code page 437 is hardly ever valid UTF-8 as well.
std::string toCp437(std::string_view text);

// A text from outside as a log or a terminal may take it, whatever its bytes: each control
// character (below a blank, DEL, and in a text that is valid UTF-8 also U+0080 to U+009F) becomes
// a blank, so that none steers the terminal of whoever reads it, nor begins a line of its own.
std::string withoutControls(std::string_view text);

// The same text in UTF-8, for a terminal or a page: valid UTF-8 stays, any other is read as code
// page 437.
std::string toUtf8(std::string_view text);

// The columns a UTF-8 text takes in a terminal or a monospaced page: two for a wide East Asian
// character, none for a combining mark, one for any other (and for a byte that begins none).
std::size_t utf8Columns(std::string_view utf8);
// The longest start of the text that takes no more than columns, whole characters only.
std::string utf8FirstColumns(std::string_view utf8, std::size_t columns);
// The first characters of the text, whole characters only.
std::string utf8FirstCharacters(std::string_view utf8, std::size_t characters);

}  // namespace vandrel
