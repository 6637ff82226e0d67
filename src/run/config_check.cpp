#include "run/config_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/configuration.hpp"
#include "config/list_values.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "history/entries.hpp"
#include "history/history_files.hpp"
#include "primitives/clock.hpp"
#include "primitives/cp437.hpp"
#include "primitives/failure.hpp"
#include "primitives/mounts.hpp"
#include "primitives/text.hpp"
#include "primitives/text_file.hpp"
#include "run/own_files.hpp"
#include "run/run_state.hpp"
#include "run/sequence.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kSwitches[] = {"/NODE", "/@CODE", "/@CLS", "/@PAUSE"};

struct Finding {
  int line;  // 0 for the file as a whole
  std::string text;
  bool problem;
};

struct Bulletin {
  int line;
  std::string name;
  std::string writtenName;
};

bool isSwitch(std::string_view word) {
  for (std::string_view known : kSwitches) {
    if (word == known) return true;
  }
  return false;
}

std::string quoted(std::string_view text) {
  return "\"" + cp437ToUtf8(text) + "\"";
}

std::string failureText(const Failure& failure) {
  return "error " + std::to_string(failureCode(failure.number));
}

// The findings of one OUTFILE line beyond what the configuration reader took from it into entry.
void checkOutFile(const std::string& line, const OutputFileEntry& entry, int number,
                  std::vector<Finding>& findings, std::vector<Bulletin>& bulletins) {
  std::string upper = upperAscii(line);
  std::size_t space = upper.find(' ', 8);
  const std::string& name = entry.fileName;
  const std::string& written = entry.writtenName;
  if (name.empty()) {
    findings.push_back({number, "OUTFILE= names no file before its first blank: error 52", true});
    return;
  }
  bulletins.push_back({number, name, written});
  for (std::string_view known : kSwitches) {
    if (name.find(known) != std::string::npos) {
      findings.push_back({number,
                          "the switch " + std::string(known) + " is part of the name " +
                              quoted(written) + ": put a blank before it",
                          true});
    }
  }
  if (space == std::string::npos) return;
  // Each word that begins with a slash holds switches only, one after the other.
  std::string rest = upper.substr(space + 1);
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t end = rest.find(' ', at);
    std::string word = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rest.size() : end + 1;
    if (word.empty() || word[0] != '/') continue;
    for (std::size_t from = 0; from < word.size();) {
      std::size_t next = word.find('/', from + 1);
      std::string piece =
          word.substr(from, next == std::string::npos ? std::string::npos : next - from);
      from = next == std::string::npos ? word.size() : next;
      if (!isSwitch(piece)) {
        findings.push_back({number,
                            "no such switch: " + quoted(piece) +
                                " (the switches are /NODE, /@CODE, /@CLS and /@PAUSE)",
                            true});
      }
    }
  }
}

void checkExclude(const std::string& line, int number, std::vector<Finding>& findings) {
  std::string value = line.substr(8);
  for (std::size_t at = 0; at <= value.size();) {
    std::size_t comma = value.find(',', at);
    std::string entry =
        value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? value.size() + 1 : comma + 1;
    if (!entry.empty() && trimSpaces(entry) != entry) {
      findings.push_back({number,
                          "EXCLUDE= entry " + quoted(entry) +
                              " begins or ends with a blank, which belongs to the name: it "
                              "matches no caller",
                          true});
    }
  }
}

void checkFolder(FileSystem& fileSystem, const std::string& name, const std::string& what,
                 int number, std::vector<Finding>& findings) {
  switch (fileSystem.folderOf(name)) {
    case FolderState::Missing:
      findings.push_back({number, "the folder of " + what + " does not exist", true});
      break;
    case FolderState::ReadOnly:
      findings.push_back({number, "the folder of " + what + " cannot be written", true});
      break;
    case FolderState::Writable:
      break;
  }
}

std::string callerText(FileSystem& fileSystem, const Configuration& config, int& problems) {
  if (!fileSystem.fileExists(std::string(kDropFileName))) {
    return "No DOOR.SYS in this folder: no caller to check.\n";
  }
  CallerRecord caller;
  try {
    caller = readDropFile(fileSystem);
  } catch (const Failure& failure) {
    ++problems;
    return "DOOR.SYS cannot be read: " + failureText(failure) + ".\n";
  }
  std::string who = "DOOR.SYS: " + quoted(caller.userName) + " from " + quoted(caller.callingFrom) +
                    ", node " + quoted(caller.node) + ", security level " +
                    quoted(caller.securityLevel) + ": ";
  if (auto reason = checkCallerFilters(caller, config)) {
    return who + "not recorded, " + cp437ToUtf8(*reason) + "\n";
  }
  try {
    formatHistoryEntries(caller, *makeRealClock());
  } catch (const Failure& failure) {
    ++problems;
    return who + "not recorded: a name over 28 or a node over 6 characters is " +
           failureText(failure) + ".\n";
  }
  return who + "recorded.\n";
}

}  // namespace

CheckReport checkConfiguration(FileSystem& fileSystem, const std::string& commandTail) {
  std::string configName = configFileNameFrom(commandTail);
  CheckReport report;
  std::optional<TextReader> file;
  try {
    file.emplace(fileSystem.openForReading(configName));
  } catch (const Failure& failure) {
    report.text = "Input file not found: " + configName + " !! (" + failureText(failure) + ")\n";
    report.problems = 1;
    return report;
  }
  std::vector<Finding> findings;
  Configuration config;
  ConfigurationLines read;
  try {
    read = readConfigurationLines(*file);
  } catch (const Failure& failure) {
    findings.push_back({0, "the configuration cannot be read: " + failureText(failure), true});
  }
  if (read.byteOrderMark) findings.push_back({1, "note: a byte-order mark, skipped", false});
  if (read.utf8) {
    findings.push_back(
        {0, "note: UTF-8 text, read into code page 437 (a character it lacks becomes ?)", false});
  }
  if (read.tabs)
    findings.push_back({0, "note: a tab at the end of a line counts as a blank", false});

  std::vector<Bulletin> bulletins;
  int historyDirLine = 0;
  for (std::size_t i = 0; i < read.lines.size(); ++i) {
    const std::string& line = read.lines[i];
    int number = static_cast<int>(i + 1);
    bool known = false;
    int bulletinsBefore = config.outputFileCount;
    try {
      known = applyConfigurationLine(line, config);
    } catch (const Failure& failure) {
      known = true;
      findings.push_back({number, "more than 99 entries: " + failureText(failure), true});
    }
    if (!known) {
      bool numKeep = line.rfind("NUMKEEP=", 0) == 0;
      findings.push_back({number,
                          (numKeep ? "NUMKEEP= " + quoted(line.substr(8)) + " reads as no number"
                                   : "Unknown Line: " + cp437ToUtf8(line)) +
                              "; a run stops here and writes nothing",
                          true});
      continue;
    }
    if (config.outputFileCount > bulletinsBefore) {
      const OutputFileEntry& entry =
          config.outputFiles[static_cast<std::size_t>(config.outputFileCount)];
      checkOutFile(line, entry, number, findings, bulletins);
    }
    if (line.rfind("EXCLUDE=", 0) == 0) checkExclude(line, number, findings);
    if (line.rfind("HISTORYDIR=", 0) == 0) historyDirLine = number;
    if (line.rfind("BBSNAME=", 0) == 0 && line.size() > 8 + 50) {
      findings.push_back({number,
                          "BBSNAME= has " + std::to_string(line.size() - 8) +
                              " characters: the bulletins show the first 50",
                          true});
    }
  }
  if (config.outputFileCount == 0) {
    int number = static_cast<int>(read.lines.size() + 1);
    findings.push_back({read.blankLine ? number : 0,
                        read.blankLine ? "a blank line ends the configuration before any OUTFILE="
                                       : "No 'OUTFILE=' specified!",
                        true});
  }
  if (historyDirLine > 0) {
    checkFolder(fileSystem, inFolder(config.historyDir, kHistoryFile1),
                "the histories (HISTORYDIR=)", historyDirLine, findings);
  }
  // The lock keeps the nodes of other machines out only where the file system carries it.
  std::string lockType = fileSystem.fileSystemTypeOf(inFolder(config.historyDir, kLockFile));
  if (keepsLocksToItself(lockType)) {
    findings.push_back(
        {historyDirLine,
         std::string(historyDirLine > 0 ? "HISTORYDIR=" : "the folder Vandrel runs in") +
             " is on a " + lockType +
             " mount, which grants every lock within itself: nodes on other "
             "machines are not kept out, and their callers are lost",
         true});
  }
  std::vector<std::string> own = ownFilePlaces(fileSystem, config.historyDir, configName);
  for (const Bulletin& bulletin : bulletins) {
    if (namesOwnFile(fileSystem, own, bulletin.name)) {
      findings.push_back(
          {bulletin.line, "Bulletin would overwrite: " + cp437ToUtf8(bulletin.name), true});
    } else {
      checkFolder(fileSystem, bulletin.writtenName, quoted(bulletin.writtenName), bulletin.line,
                  findings);
    }
  }

  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  std::string& text = report.text;
  text = cp437ToUtf8(configName) + "\n";
  text += findings.empty() ? "  no findings\n" : "  line  finding\n";
  for (const Finding& finding : findings) {
    std::string number = finding.line > 0 ? std::to_string(finding.line) : "-";
    text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  " +
            finding.text + "\n";
    if (finding.problem) ++report.problems;
  }
  text += callerText(fileSystem, config, report.problems);
  text += report.problems == 0 ? "Nothing is wrong.\n"
                               : std::to_string(report.problems) +
                                     (report.problems == 1 ? " problem.\n" : " problems.\n");
  return report;
}

}  // namespace vandrel
