#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/configuration.hpp"

namespace vandrel {

// Where the caller's node came from.
enum class NodeSource {
  DropFile,  // its line in the drop file
  FileName,  // the drop file's name (DORINFO3.DEF)
  NodeKey,   // NODE=, for a drop file that names none
  Default,   // neither: node 1
};

// The current caller: lines of the drop file, each taken whole, in code page 437 (a line written
// in UTF-8 is read into it). Which line each is depends on the drop file's format
// (config/drop_file_formats.hpp): in DOOR.SYS lines 4, 10, 11 and 15.
struct CallerRecord {
  std::string node;
  std::string userName;
  std::string callingFrom;
  std::string securityLevel;
  NodeSource nodeSource = NodeSource::DropFile;
  // The same node, name and location in UTF-8, the caller's own letters as the drop file wrote
  // them (a line in code page 437 read into UTF-8), control characters made blanks: what the call
  // log keeps.
  std::string nodeUtf8 = {};
  std::string userNameUtf8 = {};
  std::string callingFromUtf8 = {};
  std::string format = {};  // the drop file's format, as the help names it: "DOOR.SYS"
};

inline constexpr std::string_view kNoNameReason = "DOOR.SYS shows a caller with no name..";
inline constexpr std::string_view kExcludedReason = "Person marked as 'EXCLUDE'..";
inline constexpr std::string_view kBypassedReason = "Person's Security Level marked as 'BYPASS'..";

// The reason the caller is left out of the history, or nothing when the caller is listed.
std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config);

}  // namespace vandrel
