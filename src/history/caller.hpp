#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/configuration.hpp"
#include "primitives/file_system.hpp"
#include "primitives/open_files.hpp"

namespace vandrel {

// The current caller: four lines of DOOR.SYS, each taken whole.
struct CallerRecord {
  std::string node;           // line 4
  std::string userName;       // line 10
  std::string callingFrom;    // line 11
  std::string securityLevel;  // line 15
};

inline constexpr std::string_view kDropFileName = "DOOR.SYS";

inline constexpr std::string_view kNoNameReason = "DOOR.SYS shows a caller with no name..";
inline constexpr std::string_view kExcludedReason = "Person marked as 'EXCLUDE'..";
inline constexpr std::string_view kBypassedReason = "Person's Security Level marked as 'BYPASS'..";

// Reads lines 1 to 15 of DOOR.SYS, then closes every open file. Line 14, the caller's
// password, is read past and never kept. Fewer than 15 lines fail with ReadPastEnd.
CallerRecord readCallerRecord(FileSystem& fileSystem, OpenFiles& files);

// The same from an open drop file.
CallerRecord readCallerLines(TextReader& dropFile);

// The reason the caller is left out of the history, or nothing when the caller is listed.
std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config);

}  // namespace vandrel
