#pragma once

#include <string>
#include <vector>

#include "primitives/file_system.hpp"

// What the command line asks for: a run, as the BBS starts it, or an answer for a person.
namespace vandrel {

enum class Command { Run, Help, Version, Check };

struct CommandLine {
  Command command = Command::Run;
  std::string tail;  // the configuration's name, as the words were given
};

// Only the exact words --help, -h, -?, /?, --version and --check are options; anything else is
// the configuration's name, as ever.
CommandLine readCommandLine(const std::vector<std::string>& words);

std::string helpText();
std::string versionText();

// Answers a command that is not a run on standard output; its exit status.
int answerCommand(const CommandLine& line, FileSystem& fileSystem);

}  // namespace vandrel
