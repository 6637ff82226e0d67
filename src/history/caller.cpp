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
  // A drop file that gives no level is read as giving none: a list meant for level 0 would
  // otherwise leave out every caller of a board that writes the line blank.
  if (trimSpaces(caller.securityLevel).empty()) return std::nullopt;
  double level = parseNumber(caller.securityLevel);
  for (const std::string& bypassed : config.bypassLevels) {
    if (parseNumber(bypassed) == level) return kBypassedReason;
  }
  return std::nullopt;
}

}  // namespace vandrel
