#include "history/caller.hpp"

#include "primitives/text.hpp"

namespace vandrel {

std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config) {
  if (trimSpaces(caller.userName).empty()) return kNoNameReason;
  std::string name = upperAscii(caller.userName);
  for (int k = 1; k <= config.excludeCount; ++k) {
    if (name == upperAscii(config.excludeNames[static_cast<std::size_t>(k)])) {
      return kExcludedReason;
    }
  }
  double level = parseNumber(caller.securityLevel);
  for (int j = 1; j <= config.bypassCount; ++j) {
    if (parseNumber(config.bypassLevels[static_cast<std::size_t>(j)]) == level) {
      return kBypassedReason;
    }
  }
  return std::nullopt;
}

}  // namespace vandrel
