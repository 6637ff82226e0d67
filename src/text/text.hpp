#pragma once

#include <iterator>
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

// The first n characters; fewer when the text ends first.
std::string firstCharacters(std::string_view text, std::size_t n);

// n spaces, or n copies of a character; a negative n fails with BadArgument.
std::string spaces(long long n);
std::string repeatCharacter(long long n, char character);

// A control byte (below a blank, or DEL): one that steers a terminal rather than showing.
inline bool isControlByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Whether each row of a table keyed by an enum stands at its key's place: row i has the key i.
template <typename Table, typename Row, typename Key>
constexpr bool inKeyOrder(const Table& table, Key Row::*key) {
  std::size_t i = 0;
  for (const Row& row : table) {
    if (static_cast<std::size_t>(row.*key) != i++) return false;
  }
  return true;
}

// The word of each row of a table as a list: between them between, before the last one last
// ("a, b or c" for ", " and " or ", "a|b|c" for "|" twice).
template <typename Table, typename Word>
std::string listOf(const Table& table, Word word, std::string_view between, std::string_view last) {
  std::string list;
  std::size_t count = std::size(table), i = 0;
  for (const auto& row : table) {
    if (i > 0) list += i + 1 == count ? last : between;
    list += std::string_view(word(row));
    ++i;
  }
  return list;
}

}  // namespace vandrel
