#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/configuration.hpp"

namespace vandrel {

// The current caller: four lines of the drop file, each taken whole, in code page 437 (a line
// written in UTF-8 is read into it).
struct CallerRecord {
  std::string node;           // line 4
  std::string userName;       // line 10
  std::string callingFrom;    // line 11
  std::string securityLevel;  // line 15
};

inline constexpr std::string_view kNoNameReason = "DOOR.SYS shows a caller with no name..";
inline constexpr std::string_view kExcludedReason = "Person marked as 'EXCLUDE'..";
inline constexpr std::string_view kBypassedReason = "Person's Security Level marked as 'BYPASS'..";

// The reason the caller is left out of the history, or nothing when the caller is listed.
std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config);

}  // namespace vandrel
