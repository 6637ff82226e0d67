/*
 * Answers from the kOutFileSwitches rows alone; findSwitch compares exactly, so a lower-case word
 * finds nothing unless the caller upper-cases it first.
 */
#include "config/switches.hpp"

#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

std::optional<OutFileSwitch> findSwitch(std::string_view word) {
  for (const OutFileSwitch& known : kOutFileSwitches) {
    if (known.word == word) return known;
  }
  return std::nullopt;
}

std::string switchWords() {
  return listOf(
      kOutFileSwitches, [](const OutFileSwitch& row) { return row.word; }, ", ", " and ");
}

}  // namespace vandrel
