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
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::size_t kWidth = 80;

// A line of help: first from column 3, then text from column on, broken to 80 columns; when first
// reaches the column, the text begins on the next line.
std::string helpLine(std::string_view first, std::string_view text, std::size_t column) {
  std::string lines, line = "  " + std::string(first);
  if (line.size() + 1 > column) {
    lines += line + "\n";
    line.clear();
  }
  line.resize(column, ' ');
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
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  return lines + line + "\n";
}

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
    at = blank == std::string_view::npos ? also.size() : blank + 1;
  }
  return listOf(
      words, [](const std::string& word) { return word; }, ", ", " and ");
}

bool isOneOf(std::string_view word, std::string_view words) {
  while (!words.empty()) {
    std::size_t blank = words.find(' ');
    if (words.substr(0, blank) == word) return true;
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return false;
}

const CommandOption* optionOf(std::string_view word) {
  for (const CommandOption& option : kCommandOptions) {
    bool takesValue = option.word.back() == '=';
    if (takesValue ? word.substr(0, option.word.size()) == option.word
                   : word == option.word || isOneOf(word, option.also)) {
      return &option;
    }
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

CommandLine readCommandLine(const std::vector<std::string>& words) {
  CommandLine line;
  std::size_t at = 0;
  for (; at < words.size(); ++at) {
    const std::string& word = words[at];
    const CommandOption* option = optionOf(word);
    if (option == nullptr) break;
    switch (option->effect) {
      case OptionEffect::Check:
        line.command = Command::Check;
        break;
      case OptionEffect::DropFile:
        line.dropFile = word.substr(option->word.size());
        if (line.dropFile.empty()) return usage(word + " names no file");
        // The format is known from the name, as for DROPFILE=.
        if (formatOf(line.dropFile) == nullptr) {
          return usage(word + ": the name is none of " + dropFileNames() +
                       "; keep the file under the name the board gave it");
        }
        break;
      case OptionEffect::Screen: {
        std::string_view value = std::string_view(word).substr(option->word.size());
        bool known = false;
        for (const ScreenBytesName& name : kScreenBytesNames) {
          if (name.name == value) {
            line.screen = name.bytes;
            known = true;
          }
        }
        if (!known) return usage("no such screen: \"" + std::string(value) + "\"");
        break;
      }
      case OptionEffect::Help:
      case OptionEffect::Version:
        if (words.size() != 1) return usage(word + " takes nothing more");
        line.command = option->effect == OptionEffect::Help ? Command::Help : Command::Version;
        return line;
    }
  }
  for (std::size_t i = at; i < words.size(); ++i) {
    if (words[i].rfind("--", 0) == 0) return usage("no such option: " + words[i]);
    line.tail += (i > at ? " " : "") + words[i];
  }
  if (!line.dropFile.empty() && line.command != Command::Check) {
    return usage("--dropfile= goes with --check");
  }
  return line;
}

std::string usageText() {
  return "Usage: vandrel [--screen=" + screenNames(false) +
         "] [CONFIG]\n"
         "       vandrel --check [--dropfile=FILE] [CONFIG]\n"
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

int refuseAsRoot(const CommandLine& line, const std::string& problem) {
  std::string text = "a run as root does nothing here: " + problem;
  makeRealSystemLog()->write(Severity::Error, "not recorded: " + text);
  std::string shown = utf8For("vandrel: " + text + "\n", localeScreenBytes());
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  return line.command == Command::Check ? 1 : 0;
}

int answerCommand(const CommandLine& line, FileSystem& fileSystem, const RunUser& user) {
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
          fileSystem,
          CheckRequest{line.tail, line.dropFile, makeRealSystemLog()->reachable(), user.actsAs});
      // Names and lines from outside stand in it: no control character of theirs reaches the
      // terminal.
      for (std::size_t at = 0, end; at < report.text.size(); at = end + 1) {
        end = report.text.find('\n', at);
        if (end == std::string::npos) end = report.text.size();
        answer += withoutControls(std::string_view(report.text).substr(at, end - at)) + "\n";
      }
      status = report.problems > 0 || report.leavesOut ? 1 : 0;
      break;
    }
    case Command::Usage:
      answer = "vandrel: " + line.problem + "\n" + usageText();
      status = 2;
      out = stderr;
      break;
    case Command::Run:
      break;
  }
  answer = utf8For(answer, localeScreenBytes());
  std::fwrite(answer.data(), 1, answer.size(), out);
  std::fflush(out);
  return status;
}

}  // namespace vandrel
