#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.hpp"

namespace vandrel {

inline constexpr std::string_view kDefaultConfigFile = "KELVORIN.CFG";

// The configuration file's name from the command tail: upper-cased a to z, spaces trimmed at
// both ends, the default when nothing is left; the screen and the log show it so.
std::string configFileNameFrom(std::string_view commandTail);

// The name a run reads the configuration by: as typed when there is such a file, else in
// capitals, as DOS found it (and the default when nothing is typed). Where names take their case
// and there is neither, as typed.
std::string configFileOf(FileSystem& fileSystem, std::string_view commandTail);

// What the error trap did during a run.
struct RunReport {
  std::vector<TrappedFailure> trapped;  // each failure taken, in order
  bool fatal = false;                   // the trap itself failed
};

// The whole run, from the command tail to its exit, made as the options say; it always returns.
RunReport runProgram(const Platform& platform, std::string_view commandTail,
                     const RunOptions& options);
// The same, as the board starts it after a call: a second run in the same folder waits up to
// lockWait for the first to end.
RunReport runProgram(const Platform& platform, std::string_view commandTail,
                     std::chrono::milliseconds lockWait = std::chrono::seconds(30));
// The same on a run made already, whose state tells afterwards what it did (a check reads it).
RunReport runProgram(Run& run, std::string_view commandTail);

}  // namespace vandrel
