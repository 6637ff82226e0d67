#pragma once

#include <string>
#include <string_view>

// Texts are bytes in code page 437, handed over as views and strings: positions count from 0.
namespace vandrel {

// The text without the spaces (0x20) at both ends; tabs and every other byte stay.
std::string trimSpaces(std::string_view text);

// The text with a to z turned into A to Z; every other byte unchanged.
std::string upperAscii(std::string_view text);

// The numeric value of a text as a BASIC interpreter reads it: blanks skipped, &H hex and &O
// octal forms, D or E exponents; 0 when the text does not begin with a number.
double parseNumber(std::string_view text);

// The first n characters; fewer when the text ends first.
std::string firstCharacters(std::string_view text, std::size_t n);

// n spaces, or n copies of a character; a negative n fails with BadArgument.
std::string spaces(long long n);
std::string repeatCharacter(long long n, char character);

// Whether the two texts are the same but for the case of the ASCII letters a to z.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The hexadecimal digits, in capitals.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Adds the item to a list of items, after the separator where the list holds one already.
void addToList(std::string& list, std::string_view item, std::string_view separator);

// The text between quotation marks, in UTF-8 (a text in code page 437 read into it), for a
// person to read: a note, a finding.
std::string quoted(std::string_view text);

// A control byte (below a blank, or DEL): one that steers a terminal rather than showing.
inline bool isControlByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace vandrel
