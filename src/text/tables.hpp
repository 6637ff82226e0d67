#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

// The tables the program is driven by (ninja's kTools[]): rows keyed by an enum, and their words as
// a list for a person to read.
namespace vandrel {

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
