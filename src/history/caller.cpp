/*
 * Decides whether a caller stays out of the history and returns the first reason that applies:
 * blank name, excluded name, then bypassed level.
 */
#include "history/caller.hpp"

#include "text/text.hpp"

namespace vandrel {

std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config) {
  if (trimSpaces(caller.userName).empty()) return kNoNameReason;
  std::string name = upperAscii(caller.userName);
  for (const std::string& excluded : config.excludeNames) {
    if (name == upperAscii(excluded)) return kExcludedReason;
  }
  // Levels compare as numbers, so BYPASS=10.0 matches a caller's level 10.
  double level = parseNumber(caller.securityLevel);
  for (const std::string& bypassed : config.bypassLevels) {
    if (parseNumber(bypassed) == level) return kBypassedReason;
  }
  return std::nullopt;
}

}  // namespace vandrel
