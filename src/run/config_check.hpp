#pragma once

#include <string>

#include "primitives/file_system.hpp"

namespace vandrel {

// What vandrel --check found: a table of findings by line, the caller of DOOR.SYS, a count.
struct CheckReport {
  std::string text;
  int problems = 0;
};

// Reads the configuration named in commandTail (KELVORIN.CFG when empty) the way a run does and
// reports every problem with its line number, going on where a run would stop; then, when the
// folder has a DOOR.SYS, the caller a run would record and whether a filter would skip it.
// Writes nothing.
CheckReport checkConfiguration(FileSystem& fileSystem, const std::string& commandTail);

}  // namespace vandrel
