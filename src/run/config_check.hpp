#pragma once

#include <string>

#include "files/file_system.hpp"

namespace vandrel {

// What vandrel --check is asked: the configuration's name as the command line gives it, and a
// drop file to read in the place of the one a run would find (one captured elsewhere).
struct CheckRequest {
  std::string commandTail;
  std::string dropFile;
  bool systemLogReachable = false;  // whether the machine has a system log to take a run's line
  std::string actsAs = {};          // as root: the folder's owner, whom a run here works as
};

// What vandrel --check found: a table of findings by line, the caller of the drop file, a count,
// and the run's verdict.
struct CheckReport {
  std::string text;
  int problems = 0;
  bool leavesOut = false;  // a run here would leave out a caller no filter leaves out
};

// Reads the configuration named in the request (KELVORIN.CFG when none) the way a run does and
// reports every problem with its line number, going on where a run would stop; then the drop file
// a run would read and the caller it holds, and last what a run here would do, in its own words.
// Writes nothing.
CheckReport checkConfiguration(FileSystem& fileSystem, const CheckRequest& request);

}  // namespace vandrel
