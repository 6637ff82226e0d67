#include "run/command_line.hpp"

#include <cstdio>

#include "run/config_check.hpp"

namespace vandrel {

namespace {

std::string joined(const std::vector<std::string>& words, std::size_t from) {
  std::string tail;
  for (std::size_t i = from; i < words.size(); ++i) tail += (i > from ? " " : "") + words[i];
  return tail;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    const std::string& word = words[0];
    if (word == "--help" || word == "-h" || word == "-?" || word == "/?")
      return {Command::Help, ""};
    if (word == "--version") return {Command::Version, ""};
  }
  if (!words.empty() && words[0] == "--check") return {Command::Check, joined(words, 1)};
  return {Command::Run, joined(words, 0)};
}

std::string helpText() {
  return "Usage: vandrel [CONFIG]\n"
         "       vandrel --check [CONFIG]\n"
         "       vandrel --help | --version\n"
         "\n"
         "Vandrel records the caller of a BBS and rewrites the board's last-callers\n"
         "bulletins. The BBS runs it after every call, in the folder that holds the\n"
         "caller's DOOR.SYS.\n"
         "\n"
         "  CONFIG     the configuration file; KELVORIN.CFG when none is named\n"
         "  --check    read the configuration as a run does and report every problem\n"
         "             with its line number, then the caller DOOR.SYS holds; writes\n"
         "             nothing; exit status 0 when nothing is wrong, 1 otherwise\n"
         "  --help     this text (also -h, -? and /?)\n"
         "  --version  the version\n"
         "\n"
         "A run reads DOOR.SYS in the current folder and writes the bulletins the\n"
         "configuration names. The histories KELVORIN.1 and KELVORIN.2, the lock\n"
         "KELVORIN.LCK and the error log KELVORIN.ERR are in the current folder, or in\n"
         "the folder HISTORYDIR= names. A run always exits with status 0: its screen\n"
         "and KELVORIN.ERR tell what happened.\n"
         "\n" +
         versionText() + "See man vandrel.\n";
}

std::string versionText() {
  return std::string("Vandrel ") + VANDREL_VERSION + "\n";
}

int answerCommand(const CommandLine& line, FileSystem& fileSystem) {
  std::string answer;
  int status = 0;
  switch (line.command) {
    case Command::Help:
      answer = helpText();
      break;
    case Command::Version:
      answer = versionText();
      break;
    case Command::Check: {
      CheckReport report = checkConfiguration(fileSystem, line.tail);
      answer = report.text;
      status = report.problems > 0 ? 1 : 0;
      break;
    }
    case Command::Run:
      break;
  }
  std::fputs(answer.c_str(), stdout);
  std::fflush(stdout);
  return status;
}

}  // namespace vandrel
