/*
 * Turns the words of the command line into a CommandLine and answers the commands that are not a
 * run, with text and an exit status. readCommandLine looks the words up in kCommandOptions, the
 * table the help is built from as well, and turns a mistake into Command::Usage with its problem.
 * answerCommand then writes the answer, passing text through utf8For just before output, while a
 * shown bulletin goes its own way as bytes. For Command::Run it writes no text and returns 0, so
 * the run has to be started elsewhere.
 */
#include "run/command_line.hpp"

#include <algorithm>
#include <cstdio>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "console/console.hpp"
#include "history/board_files.hpp"
#include "history/drop_file.hpp"
#include "platform/system_log.hpp"
#include "run/config_check.hpp"
#include "run/sequence.hpp"
#include "run/show.hpp"
#include "text/cp437.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::size_t kWidth = 80;

// A line of help: first from column 3, then text from column on, broken to 80 columns; when first
// reaches the column, the text begins on the next line.
std::string helpLine(std::string_view first, std::string_view text, std::size_t column) {
  std::string lines, line = "  " + std::string(first);
  // At least one blank has to stand between first and the text. With column 10, a first of 7
  // characters makes 9 with its indent and fits; one of 8 makes 10 and gets a line of its own. The
  // check also keeps the resize below from cutting first off.
  if (line.size() + 1 > column) {
    lines += line + "\n";
    line.clear();
  }
  line.resize(column, ' ');
  // The indent keeps line from being empty, so this tells whether a word stands on it yet. A word
  // too long for the width then goes on a line alone, uncut, instead of leaving a blank line
  // before it.
  bool empty = true;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      lines += line + "\n";
      line = std::string(column, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  return lines + line + "\n";
}

// A paragraph of help, broken to 78 columns.
std::string paragraph(std::string_view text) {
  std::string lines, line;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    if (!line.empty() && line.size() + 1 + word.size() > kWidth - 2) {
      lines += line + "\n";
      line.clear();
    }
    addToList(line, word, " ");
  }
  return lines + line + "\n";
}

// With sentence the names are joined for the running text of the help, otherwise with bars for the
// usage line.
std::string screenNames(bool sentence) {
  auto name = [](const ScreenBytesName& row) { return row.name; };
  return sentence ? listOf(kScreenBytesNames, name, ", ", " or ")
                  : listOf(kScreenBytesNames, name, "|", "|");
}

std::string alsoWords(std::string_view also) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < also.size()) {
    std::size_t blank = also.find(' ', at);
    words.emplace_back(also.substr(at, blank == std::string_view::npos ? also.npos : blank - at));
    // At the last word at goes to the end by hand: npos + 1 wraps round to 0, and the loop would
    // begin again at the first word. For "a b" it goes from 0 to 2 and then to 3.
    at = blank == std::string_view::npos ? also.size() : blank + 1;
  }
  return listOf(
      words, [](const std::string& word) { return word; }, ", ", " and ");
}

bool isOneOf(std::string_view word, std::string_view words) {
  while (!words.empty()) {
    std::size_t blank = words.find(' ');
    if (words.substr(0, blank) == word) return true;
    // Needed before remove_prefix, as npos + 1 is 0 and would remove nothing, so the loop would
    // not end.
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return false;
}

// The "=" at the end of a table word is the one mark of an option with a value. The word must not
// be empty, since back() needs a last character.
bool takesValue(const CommandOption& option) {
  return option.word.back() == '=';
}

// The option a word is: the word itself, or one of its other words; for an option that takes a
// value, the word with its value after the "=", or without the "=" (the value the next word).
const CommandOption* optionOf(std::string_view word) {
  for (const CommandOption& option : kCommandOptions) {
    bool matches = takesValue(option) ? word.substr(0, option.word.size()) == option.word ||
                                            word == option.word.substr(0, option.word.size() - 1)
                                      : word == option.word || isOneOf(word, option.also);
    if (matches) return &option;
  }
  return nullptr;
}

CommandLine usage(std::string problem) {
  CommandLine line;
  line.command = Command::Usage;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

bool worksOnTheBoard(Command command) {
  return command == Command::Run || command == Command::Check || command == Command::Show;
}

// Expects the words without the program's name. Options and the parts of the configuration's name
// may come in any order, so which options go together is tested after the loop; a mistake in a
// single word ends the reading at once.
CommandLine readCommandLine(const std::vector<std::string>& words) {
  CommandLine line;
  std::vector<std::string> name;
  bool check = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string& word = words[at];
    const CommandOption* option = optionOf(word);
    if (option == nullptr) {
      // Just two dashes make an unknown word an error; one with a single dash becomes part of the
      // configuration's name.
      if (word.rfind("--", 0) == 0) return usage("no such option: " + word);
      name.push_back(word);
      continue;
    }
    std::string shown(option->word.substr(0, option->word.size() - (takesValue(*option) ? 1 : 0)));
    std::string value;
    if (takesValue(*option)) {
      // optionOf has matched the word with its "=" or one character shorter without it, so the
      // length tells which. "--show=" has its "=" and an empty value, and is refused without
      // taking the next word; "--show" takes the next word, even one that looks like an option.
      if (word.size() >= option->word.size()) {
        value = word.substr(option->word.size());
      } else if (at + 1 < words.size()) {
        value = words[++at];
      }
      if (value.empty())
        return usage(shown + " takes a value: " + shown + "=" + std::string(option->argument));
    }
    switch (option->effect) {
      case OptionEffect::Check:
        check = true;
        break;
      case OptionEffect::Rebuild:
        line.rebuild = true;
        break;
      case OptionEffect::Show:
        line.show = value;
        break;
      case OptionEffect::DropFile:
        line.dropFile = value;
        // The format is known from the name, as for DROPFILE=.
        if (formatOf(line.dropFile) == nullptr) {
          return usage(shown + "=" + value + ": the name is none of " + dropFileNames() +
                       "; keep the file under the name the board gave it");
        }
        break;
      case OptionEffect::Screen: {
        bool known = false;
        for (const ScreenBytesName& bytes : kScreenBytesNames) {
          if (bytes.name == value) {
            line.screen = bytes.bytes;
            known = true;
          }
        }
        if (!known) return usage("no such screen: \"" + value + "\"");
        break;
      }
      case OptionEffect::Help:
      case OptionEffect::Version:
        // Counts all words, so something before the option is refused as well as something after
        // it.
        if (words.size() != 1) return usage(word + " takes nothing more");
        line.command = option->effect == OptionEffect::Help ? Command::Help : Command::Version;
        return line;
    }
  }
  // A name the shell split at its blanks is put together again: MY and BOARD.CFG become "MY
  // BOARD.CFG".
  for (const std::string& word : name) addToList(line.tail, word, " ");
  if (!line.show.empty() && (check || line.rebuild || !line.dropFile.empty())) {
    return usage("--show= goes alone: it shows a bulletin as a rebuild would make it");
  }
  if (!line.dropFile.empty() && !check) return usage("--dropfile= goes with --check");
  if (!line.dropFile.empty() && line.rebuild) {
    return usage("--dropfile= and --rebuild: a rebuild reads no drop file");
  }
  // A rebuild is no command of its own: it stays a flag of a run or a check. Show and check cannot
  // both be set here, so their order does not matter.
  line.command = !line.show.empty() ? Command::Show : check ? Command::Check : Command::Run;
  return line;
}

std::string usageText() {
  return "Usage: vandrel [--screen=" + screenNames(false) +
         "] [--rebuild] [CONFIG]\n"
         "       vandrel --check [--rebuild | --dropfile=FILE] [CONFIG]\n"
         "       vandrel --show=BULLETIN [CONFIG]\n"
         "       vandrel --help | --version\n";
}

std::string helpText() {
  BoardFiles board = boardFilesIn("");
  std::string text =
      usageText() + "\n" +
      paragraph(
          "Vandrel records the caller of a BBS and rewrites the board's last-callers "
          "bulletins. The BBS runs it after every call, in the folder that holds the "
          "caller's drop file.") +
      "\n";
  // The text of each option as its line shows it, and the column its help begins at.
  auto shown = [](const CommandOption& option) {
    std::string line(option.word);
    if (option.word.back() == '=') line += option.argument;
    return line;
  };
  std::size_t column = 0;
  for (const CommandOption& option : kCommandOptions)
    column = std::max(column, shown(option).size());
  // Two columns for the indent of helpLine and two blanks before the text: a longest option of 18
  // characters puts the text after column 22.
  column += 4;
  text += helpLine(
      "CONFIG",
      "the configuration file; " + std::string(kDefaultConfigFile) + " when none is named", column);
  for (const CommandOption& option : kCommandOptions) {
    std::string word = shown(option);
    std::string help(option.help);
    if (option.effect == OptionEffect::Screen) help += "; TYPE is " + screenNames(true);
    if (!option.also.empty()) help += " (also " + alsoWords(option.also) + ")";
    text += helpLine(word, help, column);
  }
  text += "\nThe switches after a bulletin's name on an OUTFILE= line:\n";
  // These words were not measured for column; helpLine puts the help of one that is too long on
  // the next line.
  for (const OutFileSwitch& known : kOutFileSwitches) {
    text += helpLine(known.word, known.help, column);
  }
  text += "\n" +
          paragraph("A run reads the drop file in the current folder (" + dropFileNames() +
                    ", the first found; DROPFILE= names another) and writes the bulletins the "
                    "configuration names. The "
                    "histories " +
                    board.history(HistoryPair::Plain) + " and " + board.history(HistoryPair::Node) +
                    ", the lock " + board.lock + " and the error log " + board.log +
                    " are in the current folder, or in the folder HISTORYDIR= names. A run "
                    "always exits with status 0: its screen and " +
                    board.log + " tell what happened.") +
          "\n";
  return text + versionText() + "See man vandrel.\n";
}

std::string versionText() {
  return std::string("Vandrel ") + VANDREL_VERSION + "\n";
}

// The status is 1 for a check, which reports problems that way, and 0 otherwise, as the help
// promises for a run. The system log gets the refusal as well as standard error.
int refuseAsRoot(const CommandLine& line, const std::string& problem) {
  std::string text = "a run as root does nothing here: " + problem;
  makeRealSystemLog()->write(Severity::Error, "not recorded: " + text);
  std::string shown = utf8For("vandrel: " + text + "\n", localeScreenBytes());
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  return line.command == Command::Check ? 1 : 0;
}

namespace {

// Writes the bulletin --show= names to standard output: its own bytes, or on a terminal what
// the board shows a caller. Its exit status.
int showOnStandardOutput(const CommandLine& line, FileSystem& fileSystem, Clock& clock) {
  ShownBulletin shown = showBulletin(fileSystem, clock, line.tail, line.show);
  if (!shown.problem.empty()) {
    // The line end is added after withoutControls, which would otherwise take it for a control
    // character too.
    std::string said =
        utf8For("vandrel: " + withoutControls(shown.problem) + "\n", localeScreenBytes());
    std::fwrite(said.data(), 1, said.size(), stderr);
    return 1;
  }
  // Sent to a file or a pipe, the bulletin keeps its exact bytes. The entry is used just here,
  // after a problem has been ruled out.
  std::string bytes = terminalOnStandardOutput()
                          ? terminalView(shown.bytes, *shown.entry, localeScreenBytes())
                          : shown.bytes;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int answerCommand(const CommandLine& line, FileSystem& fileSystem, Clock& clock,
                  const RunUser& user) {
  // Taken before the switch because a bulletin's bytes must not go through utf8For like the text
  // answers below.
  if (line.command == Command::Show) return showOnStandardOutput(line, fileSystem, clock);
  std::string answer;
  int status = 0;
  std::FILE* out = stdout;
  switch (line.command) {
    case Command::Help:
      answer = helpText();
      break;
    case Command::Version:
      answer = versionText();
      break;
    case Command::Check: {
      CheckReport report = checkConfiguration(
          fileSystem, clock,
          CheckRequest{line.tail, line.dropFile, makeRealSystemLog()->reachable(), user.actsAs,
                       line.rebuild});
      // Names and lines from outside stand in it: no control character of theirs reaches the
      // terminal.
      for (std::size_t at = 0, end; at < report.text.size(); at = end + 1) {
        // Works line by line so that the line ends survive the removal of control characters.
        // "a\nb" gives the pieces 0 to 1 and 2 to 3, each with a new line end; a text that already
        // ends in one gets no blank line added.
        end = report.text.find('\n', at);
        if (end == std::string::npos) end = report.text.size();
        answer += withoutControls(std::string_view(report.text).substr(at, end - at)) + "\n";
      }
      status = report.problems > 0 || report.leavesOut ? 1 : 0;
      break;
    }
    case Command::Usage:
      answer = "vandrel: " + line.problem + "\n" + usageText();
      // Differs from the 1 of a check that found something, so a script can tell a wrong command
      // line from a wrong configuration.
      status = 2;
      out = stderr;
      break;
    case Command::Run:
    case Command::Show:
      break;
  }
  answer = utf8For(answer, localeScreenBytes());
  std::fwrite(answer.data(), 1, answer.size(), out);
  std::fflush(out);
  return status;
}

}  // namespace vandrel
