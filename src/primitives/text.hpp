#pragma once

#include <string>
#include <string_view>

// Texts are bytes in code page 437; positions count from 1.
namespace vandrel {

// The text without the spaces (0x20) at both ends; tabs and every other byte stay.
std::string trimSpaces(std::string_view text);

// The text with a to z turned into A to Z; every other byte unchanged.
std::string upperAscii(std::string_view text);

// The numeric value of a text as a BASIC interpreter reads it: blanks skipped, &H hex and &O
// octal forms, D or E exponents; 0 when the text does not begin with a number.
double parseNumber(std::string_view text);

// Characters at positions a to a + n - 1; fewer when the text ends first.
std::string charactersFrom(std::string_view text, std::size_t a, std::size_t n);
std::string firstCharacters(std::string_view text, std::size_t n);

// n spaces, or n copies of a character; a negative n fails with BadArgument.
std::string spaces(long long n);
std::string repeatCharacter(long long n, char character);

// Position of the first occurrence of wanted at or after start, or 0 when there is none.
std::size_t findText(std::size_t start, std::string_view text, std::string_view wanted);

}  // namespace vandrel
