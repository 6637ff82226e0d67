#include "run/config_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "bulletin/templates.hpp"
#include "config/configuration.hpp"
#include "config/notes.hpp"
#include "config/switches.hpp"
#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "failure/failure.hpp"
#include "files/text_file.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "history/entries.hpp"
#include "history/history_files.hpp"
#include "platform/clock.hpp"
#include "platform/mounts.hpp"
#include "run/own_files.hpp"
#include "run/run_state.hpp"
#include "run/sequence.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

struct Finding {
  int line;  // 0 for the file as a whole
  std::string text;
  bool problem;
};

std::string quoted(std::string_view text) {
  return "\"" + toUtf8(text) + "\"";
}

std::string failureText(const Failure& failure) {
  return "error " + std::to_string(failureCode(failure.number)) +
         (failure.detail.empty() ? "" : ": " + failure.detail);
}

// What a run in this folder would do, in the words of its screen.
struct Verdict {
  enum Kind { Record, RecordInPart, ChangeNothing, Stop, Fail } kind;
  std::string said;  // the run's text, UTF-8
  std::string why;

  std::string text() const {
    constexpr const char* kActions[] = {"record the caller", "record the caller in part",
                                        "change nothing", "stop", "fail"};
    return "A run here would " + std::string(kActions[kind]) + ": " + said +
           (why.empty() ? "" : " (" + why + ")") + ".\n";
  }
  // Whether a run would leave out a caller that no filter leaves out.
  bool leavesOut() const { return kind == RecordInPart || kind == Stop || kind == Fail; }
};

Verdict failsWith(const Failure& failure) {
  return Verdict{Verdict::Fail,
                 "\"Error  " + std::to_string(failureCode(failure.number)) + "  occurred\"",
                 failure.detail};
}

Verdict stopsWith(std::string_view said, std::string why = {}) {
  return Verdict{Verdict::Stop, "\"" + toUtf8(said) + "\"", std::move(why)};
}

// The folder as a run finds it; one the run may not reach at all counts as missing, and why is
// kept.
FolderState folderStateOf(FileSystem& fileSystem, const std::string& name,
                          std::optional<Failure>& refused) {
  try {
    return fileSystem.folderOf(name);
  } catch (const Failure& failure) {
    refused = failure;
    return FolderState::Missing;
  }
}

void checkFolder(FileSystem& fileSystem, const std::string& name, const std::string& what,
                 int number, std::vector<Finding>& findings) {
  std::optional<Failure> refused;
  FolderState state = folderStateOf(fileSystem, name, refused);
  if (refused) {
    findings.push_back(
        {number, "the folder of " + what + " cannot be reached: " + failureText(*refused), true});
    return;
  }
  switch (state) {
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

// The lock: one that the file system keeps within each mount, and one another run holds now. The
// verdict of a lock that cannot be taken at all.
std::optional<Verdict> checkLock(FileSystem& fileSystem, const Configuration& config,
                                 int historyDirLine, std::vector<Finding>& findings) {
  std::string lock = boardFilesIn(config.historyDir).lock;
  std::string type = fileSystem.fileSystemTypeOf(lock);
  if (keepsLocksToItself(type)) {
    findings.push_back(
        {historyDirLine,
         std::string(historyDirLine > 0 ? "HISTORYDIR=" : "The folder Vandrel runs in") +
             " is on a " + type +
             " mount, which grants every lock within itself: nodes on other "
             "machines are not kept out, and their callers are lost",
         true});
  }
  // Tried without waiting, and only where the lock file is there already: the check makes none.
  if (!fileSystem.fileExists(lock)) return std::nullopt;
  try {
    fileSystem.lockFile(lock, std::chrono::milliseconds(0));
  } catch (const Failure& failure) {
    if (failure.number == FailureNumber::PathFileAccess) {
      findings.push_back({historyDirLine, "note: another run holds the lock now", false});
    } else {
      findings.push_back(
          {historyDirLine,
           "the lock cannot be taken (" + failureText(failure) + "): every run fails", true});
      return failsWith(failure);
    }
  }
  return std::nullopt;
}

std::string nodeSourceText(const CallerRecord& caller, const DropFile& dropFile) {
  switch (caller.nodeSource) {
    case NodeSource::DropFile:
      return "its line " + std::to_string(dropFile.format->node);
    case NodeSource::FileName:
      return "the file's name";
    case NodeSource::NodeKey:
      return "NODE=";
    case NodeSource::Default:
      return "the file names none, nor NODE=: node 1";
  }
  return {};
}

// A bulletin's template, read as a run reads it: what is wrong with it is a finding of the
// TEMPLATE= line that names it, and one that cannot be read fails the run at that bulletin.
std::optional<Verdict> checkTemplateOf(FileSystem& fileSystem, const OutputFileEntry& bulletin,
                                       std::vector<Finding>& findings) {
  std::string named = "template " + quoted(bulletin.templateFile);
  std::vector<TemplateFinding> found;
  Template drawn;
  try {
    drawn = readTemplateFile(fileSystem, bulletin.templateFile, &found);
  } catch (const Failure& failure) {
    findings.push_back(
        {bulletin.templateLine, named + " cannot be read: " + failureText(failure), true});
    return failsWith(failure);
  }
  for (TemplateFinding& finding : checkTemplate(drawn, bulletin)) found.push_back(finding);
  for (const TemplateFinding& finding : found) {
    std::string where = finding.line > 0 ? " line " + std::to_string(finding.line) : "";
    findings.push_back({bulletin.templateLine, named + where + ": " + toUtf8(finding.text), true});
  }
  return std::nullopt;
}

// The first line of a history, where a run looks for a repeat caller; nothing where the history
// cannot be read, and why where it is there but unreadable.
struct HistoryTop {
  std::optional<std::string> line;
  std::optional<Failure> unreadable;
};

HistoryTop historyTop(FileSystem& fileSystem, const BoardFiles& board, HistoryPair pair) {
  HistoryTop top;
  try {
    TextReader history = openPreviousHistory(fileSystem, board, pair);
    bool cut = false;
    top.line = history.atEndOfFile() ? "" : std::string(history.nextLine(kHistoryLineLimit, cut));
  } catch (const Failure& failure) {
    if (failure.number != FailureNumber::FileNotFound) top.unreadable = failure;
  }
  return top;
}

// What a run does with the caller once it holds the lock: the filters, the entries, the
// histories, and each bulletin in turn.
Verdict callerVerdict(FileSystem& fileSystem, const Configuration& config,
                      const CallerRecord& caller) {
  if (auto reason = checkCallerFilters(caller, config)) {
    return Verdict{
        Verdict::ChangeNothing,
        "\"" + std::string(screenText(Shown::Unchanged).text) + "\", \"" + toUtf8(*reason) + "\"",
        {}};
  }
  HistoryEntries entries;
  try {
    entries = formatHistoryEntries(caller, *makeRealClock());
  } catch (const Failure& failure) {
    return failsWith(failure);
  }
  BoardFiles board = boardFilesIn(config.historyDir);
  PerHistory<HistoryTop> tops;
  bool historyMissing = false;
  for (HistoryPair pair : kHistoryPairs) {
    tops[indexOf(pair)] = historyTop(fileSystem, board, pair);
    historyMissing = historyMissing || !tops[indexOf(pair)].line;
  }
  for (const OutputFileEntry& bulletin : config.outputFiles) {
    HistoryPair pair = pairFor(bulletin.nodeFlag);
    const HistoryTop& top = tops[indexOf(pair)];
    if (top.unreadable) continue;  // its bulletins keep what they hold
    if (!historyMissing && !top.line->empty() &&
        firstCharacters(*top.line, 24) == firstCharacters(entries.of(pair), 24)) {
      return Verdict{Verdict::ChangeNothing,
                     "\"" + std::string(screenText(Shown::Unchanged).text) + "\"",
                     "the caller repeats the newest entry of " + board.history(pair) +
                         ": the same first 24 characters"};
    }
    std::optional<Failure> refused;
    if (folderStateOf(fileSystem, bulletin.writtenName, refused) != FolderState::Writable) {
      bool badFileName = !bulletin.codeFlag() && bulletin.nodeFlag;
      std::string why = "the folder of " + bulletin.writtenName + " is not there or not writable";
      if (badFileName) {
        return stopsWith(std::string(screenText(Shown::BadFileName).text) +
                             bulletin.shownName(fileSystem.namesTakeTheirCase()) + "!!",
                         why);
      }
      return Verdict{Verdict::Fail, "\"Error  76  occurred\" or \"Error  75  occurred\"", why};
    }
  }
  for (HistoryPair pair : kHistoryPairs) {
    if (const std::optional<Failure>& unreadable = tops[indexOf(pair)].unreadable) {
      return Verdict{Verdict::RecordInPart,
                     "\"" + std::string(screenText(Shown::NotAllDone).text) + "\"",
                     board.history(pair) + ": " + failureText(*unreadable)};
    }
  }
  return Verdict{Verdict::Record, "\"" + std::string(screenText(Shown::AllDone).text) + "\"", {}};
}

// What the drop file holds and where the node came from, and what a run does with its caller.
Verdict checkCaller(FileSystem& fileSystem, const Configuration& config,
                    const std::optional<DropFile>& dropFile, const std::string& dropFileGiven,
                    std::string& text) {
  if (!dropFile || !fileSystem.fileExists(dropFile->name)) {
    std::string looked = !dropFileGiven.empty()     ? dropFileGiven
                         : !config.dropFile.empty() ? "DROPFILE= " + config.dropFile
                                                    : dropFileNames() + " in this folder";
    text += "No drop file (" + looked + "): no caller to check.\n";
    return Verdict{Verdict::Fail, "\"" + std::string(screenText(Shown::NoDropFile).text) + "\"",
                   "no " + looked};
  }
  std::string file = toUtf8(dropFileText(*dropFile));
  CallerRecord caller;
  try {
    caller = readDropFile(fileSystem, *dropFile, config);
  } catch (const Failure& failure) {
    text += file + " cannot be read: " + failureText(failure) + ".\n";
    return failsWith(failure);
  }
  text += file + ": " + quoted(cp437ToUtf8(caller.userName)) + " from " +
          quoted(cp437ToUtf8(caller.callingFrom)) + ", node " + quoted(cp437ToUtf8(caller.node)) +
          " (" + nodeSourceText(caller, *dropFile) + "), security level " +
          quoted(cp437ToUtf8(caller.securityLevel)) + ".\n";
  return callerVerdict(fileSystem, config, caller);
}

// How a run ends with this configuration before it reads the caller, if it does.
std::optional<Verdict> configurationVerdict(FileSystem& fileSystem, const std::string& configFile,
                                            const Configuration& config) {
  Configuration asRun;
  ConfigurationRead read;
  try {
    TextReader file(fileSystem.openSysopFile(configFile));
    read = readConfiguration(file, asRun, ReadMode::Run, configFile);
  } catch (const Failure& failure) {
    return failsWith(failure);
  }
  switch (read.end) {
    case ConfigurationEnd::Complete:
      break;
    case ConfigurationEnd::NoOutputFile:
      return stopsWith(screenText(Shown::NoOutputFile).text);
    case ConfigurationEnd::UnknownLine:
      return stopsWith(
          std::string(screenText(Shown::UnknownLine).text) +
              fitStartInFrame(toCp437(read.stopLine), textEnd(screenText(Shown::UnknownLine))),
          "line " + std::to_string(read.stopLineNumber));
    case ConfigurationEnd::Utf16:
      return stopsWith(screenText(Shown::Utf16Configuration).text);
  }
  if (!config.historyDir.empty()) {
    std::optional<Failure> refused;
    FolderState state = folderStateOf(
        fileSystem, boardFilesIn(config.historyDir).history(HistoryPair::Plain), refused);
    if (refused) return failsWith(*refused);
    switch (state) {
      case FolderState::Missing:
        return Verdict{Verdict::Fail,
                       "\"" + std::string(screenText(Shown::NoHistoryFolder).text) +
                           toUtf8(config.historyDir) + "\"",
                       {}};
      case FolderState::ReadOnly:
        return Verdict{Verdict::Fail,
                       "\"" + std::string(screenText(Shown::HistoryFolderReadOnly).text) +
                           toUtf8(config.historyDir) + "\"",
                       {}};
      case FolderState::Writable:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

CheckReport checkConfiguration(FileSystem& fileSystem, const CheckRequest& request) {
  std::string configName = configFileNameFrom(request.commandTail);
  std::string configFile = configFileOf(fileSystem, request.commandTail);
  CheckReport report;
  if (!request.actsAs.empty()) {
    report.text += "As root, a run here works as " + request.actsAs +
                   ", the owner of this folder: it opens what that user may open.\n";
  }
  std::optional<TextReader> file;
  try {
    file.emplace(fileSystem.openSysopFile(configFile));
  } catch (const Failure& failure) {
    std::string message =
        std::string(screenText(Shown::ConfigNotFound).text) + toUtf8(configName) + " !!";
    report.text += message + " (" + failureText(failure) + ")\n" +
                   Verdict{Verdict::Stop, "\"" + message + "\"", {}}.text();
    report.problems = 1;
    report.leavesOut = true;
    return report;
  }
  std::vector<Finding> findings;
  Configuration config;
  ConfigurationRead read;
  try {
    read = readConfiguration(*file, config, ReadMode::Check, configFile);
  } catch (const Failure& failure) {
    findings.push_back({0, "the configuration cannot be read: " + failureText(failure), true});
  }
  int historyDirLine = read.historyDirLine;
  for (const ConfigurationNote& note : read.notes) {
    findings.push_back({note.line, describeNote(note), noteTextOf(note.kind).problem});
  }
  if (read.notesLeftOut > 0) {
    findings.push_back({0, "and " + std::to_string(read.notesLeftOut) + " more", true});
  }
  if (!config.historyDir.empty()) {
    checkFolder(fileSystem, boardFilesIn(config.historyDir).history(HistoryPair::Plain),
                "the histories (HISTORYDIR=)", historyDirLine, findings);
  }
  std::optional<Verdict> lockVerdict = checkLock(fileSystem, config, historyDirLine, findings);
  OwnFiles own = ownFiles(fileSystem, boardFilesIn(config.historyDir), config, configFile);
  std::optional<Verdict> ownFileVerdict, templateVerdict;
  for (const OutputFileEntry& bulletin : config.outputFiles) {
    if (bulletin.fileName.empty()) continue;
    if (!bulletin.templateFile.empty()) {
      std::optional<Verdict> drawn = checkTemplateOf(fileSystem, bulletin, findings);
      if (!templateVerdict) templateVerdict = drawn;
    }
    if (namesOwnFile(fileSystem, own, bulletin.fileName)) {
      std::string said = std::string(screenText(Shown::OwnFileName).text) +
                         bulletin.shownName(fileSystem.namesTakeTheirCase());
      findings.push_back({bulletin.line, toUtf8(said), true});
      if (!ownFileVerdict) ownFileVerdict = stopsWith(said);
    } else {
      checkFolder(fileSystem, bulletin.writtenName, quoted(bulletin.writtenName), bulletin.line,
                  findings);
    }
  }

  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  std::string& text = report.text;
  text += toUtf8(configName) + "\n";
  text += findings.empty() ? "  no findings\n" : "  line  finding\n";
  for (const Finding& finding : findings) {
    std::string number = finding.line > 0 ? std::to_string(finding.line) : "-";
    text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  " +
            finding.text + "\n";
    if (finding.problem) ++report.problems;
  }

  // The drop file a run would read, or the one given, then the verdict in a run's order.
  std::optional<DropFile> dropFile;
  if (!request.dropFile.empty()) {
    if (const DropFileFormat* format = formatOf(request.dropFile)) {
      dropFile = DropFile{request.dropFile, format};
    }
  } else {
    dropFile = dropFileOf(fileSystem, config);
  }
  std::string callerText;
  Verdict caller = checkCaller(fileSystem, config, dropFile, request.dropFile, callerText);
  text += callerText;
  // A run finds its drop file first, then takes its configuration, its lock and its caller.
  Verdict verdict = caller;
  if (dropFile && fileSystem.fileExists(dropFile->name)) {
    if (std::optional<Verdict> stop = configurationVerdict(fileSystem, configFile, config)) {
      verdict = *stop;
    } else if (ownFileVerdict) {
      verdict = *ownFileVerdict;
    } else if (lockVerdict) {
      verdict = *lockVerdict;
    } else if (templateVerdict && !verdict.leavesOut() && verdict.kind != Verdict::ChangeNothing) {
      verdict = *templateVerdict;
    }
  }
  text += !config.systemLog            ? "SYSLOG=NO: a run writes nothing to the system log.\n"
          : request.systemLogReachable ? "Each run writes its line to the system log.\n"
                                       : "This machine has no system log for a run's line.\n";
  report.leavesOut = verdict.leavesOut();
  // A run that would leave the caller out has a problem, found in the lines above or not.
  if (report.leavesOut && report.problems == 0) report.problems = 1;
  text += report.problems == 0 ? "Nothing is wrong.\n"
                               : std::to_string(report.problems) +
                                     (report.problems == 1 ? " problem.\n" : " problems.\n");
  text += verdict.text();
  return report;
}

}  // namespace vandrel
