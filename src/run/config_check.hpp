#pragma once

#include <string>

#include "files/file_system.hpp"
#include "platform/clock.hpp"

namespace vandrel {

// What vandrel --check is asked: the configuration's name as the command line gives it, and a
// drop file to read in the place of the one a run would find (one captured elsewhere).
struct CheckRequest {
  std::string commandTail;
  std::string dropFile;
  bool systemLogReachable = false;  // whether the machine has a system log to take a run's line
  std::string actsAs = {};          // as root: the folder's owner, whom a run here works as
  bool rebuild = false;             // what --rebuild would do rather than a run after a call
};

// What vandrel --check found: a table of findings by line, the caller of the drop file, a count,
// and the run's verdict.
struct CheckReport {
  std::string text;
  int problems = 0;
  bool leavesOut = false;  // a run here would leave out a caller no filter leaves out
};

// What a run tried dry did, as the check's last line says it: "A run here would record the
// caller: \"All done!\"." and the like.
struct Outcome;
std::string verdictOf(const Outcome& outcome);

// Tries the run dry, over a platform that writes nothing (run/dry_run.hpp), with the
// configuration named in the request (KELVORIN.CFG when none) read on to its end; reports every
// problem of the configuration with its line number, the drop file a run would read and the
// caller it holds, and last what the run did, in its own words. Writes nothing.
CheckReport checkConfiguration(FileSystem& fileSystem, Clock& clock, const CheckRequest& request);

}  // namespace vandrel
