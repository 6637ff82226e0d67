#include "config/switches.hpp"

namespace vandrel {

std::optional<OutFileSwitch> findSwitch(std::string_view word) {
  for (const OutFileSwitch& known : kOutFileSwitches) {
    if (known.word == word) return known;
  }
  return std::nullopt;
}

}  // namespace vandrel
