#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen_bytes.hpp"
#include "files/file_system.hpp"
#include "platform/clock.hpp"
#include "platform/process.hpp"

// What the command line asks for: a run, as the BBS starts it, or an answer for a person.
namespace vandrel {

enum class Command { Run, Help, Version, Check, Show, Usage };

struct CommandLine {
  Command command = Command::Run;
  std::string tail;  // the configuration's name, as the words were given
  ScreenBytes screen = ScreenBytes::FromLocale;
  std::string dropFile;  // for Check: the drop file to read instead of the one a run finds
  bool rebuild = false;  // for Run and Check: the bulletins made again, with no caller
  std::string show;      // for Show: the bulletin to show
  std::string problem;   // for Usage: what is wrong with the words
};

// Whether the command works on the board's files (a run, a check, a bulletin shown): as root, as
// the board's user.
bool worksOnTheBoard(Command command);

// What an option does.
enum class OptionEffect { Check, Rebuild, Show, DropFile, Screen, Help, Version };

struct CommandOption {
  std::string_view word;           // as it must be written
  std::string_view also = {};      // other words for it, blank-separated
  std::string_view argument = {};  // what follows it, as the help shows it
  OptionEffect effect;
  std::string_view help;
};

// The options, in the order the help lists them, anywhere among the words; one that takes a value
// takes it after its "=" or as the next word (--dropfile FILE). Every other word is part of the
// configuration's name, but for one that begins with "--", which a BBS never passes and a person
// mistypes.
inline constexpr CommandOption kCommandOptions[] = {
    {.word = "--check",
     .argument = " [CONFIG]",
     .effect = OptionEffect::Check,
     .help = "read the configuration as a run does and report every problem with its line number, "
             "then the caller the drop file holds, and last what a run here would do; writes "
             "nothing; exit status 0 when nothing is wrong and a run would record the caller or "
             "leave it out on purpose, 1 otherwise"},
    {.word = "--rebuild",
     .effect = OptionEffect::Rebuild,
     .help = "make every bulletin again from the histories as they stand, adding no caller and "
             "reading no drop file: after a change of a template, a bulletin's line or the BBS "
             "name, or at install before the first caller; with --check, what it would do"},
    {.word = "--show=",
     .argument = "BULLETIN",
     .effect = OptionEffect::Show,
     .help = "write that bulletin as a rebuild would make it now to standard output, and nowhere "
             "else: its own bytes into a pipe or a file, and on a terminal what the board shows "
             "a caller (its colours, code page 437 as the terminal reads it)"},
    {.word = "--dropfile=",
     .argument = "FILE",
     .effect = OptionEffect::DropFile,
     .help = "with --check: read this drop file, one a board wrote elsewhere and kept under the "
             "name the board gave it, in the place of the one a run would find (for a board whose "
             "folder is empty between calls)"},
    {.word = "--screen=",
     .argument = "TYPE",
     .effect = OptionEffect::Screen,
     .help = "the bytes of the status screen: code page 437 as a DOS door writes them (for a run "
             "as a door, whose board passes them to the caller), UTF-8 or ASCII, or none at all, "
             "and no final pause (a quiet run, at logon say); without it the locale decides"},
    {.word = "--help", .also = "-h -? /?", .effect = OptionEffect::Help, .help = "this text"},
    {.word = "--version", .also = "-V", .effect = OptionEffect::Version, .help = "the version"},
};

// The screen's bytes by their names in --screen=.
struct ScreenBytesName {
  std::string_view name;
  ScreenBytes bytes;
};
inline constexpr ScreenBytesName kScreenBytesNames[] = {{"cp437", ScreenBytes::Cp437},
                                                        {"utf8", ScreenBytes::Utf8},
                                                        {"ascii", ScreenBytes::Ascii},
                                                        {"none", ScreenBytes::None}};

CommandLine readCommandLine(const std::vector<std::string>& words);

std::string helpText();
std::string usageText();
std::string versionText();

// Answers a command that is not a run, on standard output (a usage error on standard error), in
// the bytes the terminal reads; its exit status. user is who a check as root works as.
int answerCommand(const CommandLine& line, FileSystem& fileSystem, Clock& clock,
                  const RunUser& user = {});

// A run or check as root that could not take on the folder's owner does nothing: it says so on
// standard error and in the system log. Its exit status: 0 for a run, as ever, 1 for a check.
int refuseAsRoot(const CommandLine& line, const std::string& problem);

}  // namespace vandrel
