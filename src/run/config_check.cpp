#include "run/config_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/configuration.hpp"
#include "config/switches.hpp"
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

struct Finding {
  int line;  // 0 for the file as a whole
  std::string text;
  bool problem;
};

std::string quoted(std::string_view text) {
  return "\"" + toUtf8(text) + "\"";
}

std::string failureText(const Failure& failure) {
  return "error " + std::to_string(failureCode(failure.number));
}

std::string switchList() {
  return listOf(
      kOutFileSwitches, [](const OutFileSwitch& row) { return row.word; }, ", ", " and ");
}

constexpr std::string_view kStops = "; a run stops here and writes nothing";

// What each note of the reader means to the sysop, and whether it is a problem at all.
struct NoteText {
  NoteKind kind;
  bool problem;
  bool stopsRun;
};

constexpr NoteText kNoteTexts[] = {
    {NoteKind::ByteOrderMark, false, false},    {NoteKind::Utf8Text, false, false},
    {NoteKind::TabAtEnd, false, false},         {NoteKind::RelativeHistoryDir, false, false},
    {NoteKind::UnknownLine, true, true},        {NoteKind::NumKeepNoNumber, true, true},
    {NoteKind::LongLine, true, true},           {NoteKind::TooManyEntries, true, true},
    {NoteKind::BbsNameCut, true, false},        {NoteKind::NumKeepCut, true, false},
    {NoteKind::NameCut, true, false},           {NoteKind::EmptyName, true, false},
    {NoteKind::NoSuchSwitch, true, false},      {NoteKind::SwitchInName, true, false},
    {NoteKind::SwitchGluedToName, true, false}, {NoteKind::TwoLanguages, false, false},
    {NoteKind::ListItemBlank, true, false},     {NoteKind::BlankLineFirst, true, true},
    {NoteKind::UnknownDropFile, true, true},    {NoteKind::UnknownCallerName, true, true},
    {NoteKind::NoOutputFile, true, true},
};

const NoteText& noteTextOf(NoteKind kind) {
  for (const NoteText& text : kNoteTexts) {
    if (text.kind == kind) return text;
  }
  return kNoteTexts[0];
}

std::string describe(const ConfigurationNote& note) {
  const std::string& subject = note.subject;
  switch (note.kind) {
    case NoteKind::ByteOrderMark:
      return "note: a byte-order mark, skipped";
    case NoteKind::Utf8Text:
      return "note: UTF-8 text, read into code page 437 (a character it lacks becomes ?)";
    case NoteKind::TabAtEnd:
      return "note: a tab at the end of a line counts as a blank";
    case NoteKind::RelativeHistoryDir:
      return "note: HISTORYDIR= " + quoted(subject) +
             " is relative: each node keeps the histories in that folder below its own";
    case NoteKind::UnknownLine:
      return "Unknown Line: " + toUtf8(subject) + std::string(kStops);
    case NoteKind::NumKeepNoNumber:
      return "NUMKEEP= " + quoted(subject) + " reads as no number" + std::string(kStops);
    case NoteKind::LongLine:
      return subject + " line of more than " + std::to_string(kLineLimit) + " characters" +
             std::string(kStops);
    case NoteKind::TooManyEntries:
      return "more than 99 entries: error 9" + std::string(kStops);
    case NoteKind::UnknownDropFile:
      return "DROPFILE= " + quoted(subject) + " is no drop file Vandrel reads (" + dropFileNames() +
             ")" + std::string(kStops);
    case NoteKind::UnknownCallerName:
      return "CALLERNAME= " + quoted(subject) + " is neither REAL nor HANDLE" + std::string(kStops);
    case NoteKind::BbsNameCut:
      return "BBSNAME= has " + subject + " characters: the bulletins show the first 50";
    case NoteKind::NumKeepCut:
      return "NUMKEEP= " + quoted(subject) + " has more than 10 characters: the first 10 count";
    case NoteKind::NameCut:
      return "OUTFILE= " + quoted(subject) +
             "... has more than 80 characters and no blank after them: the first 80 are the name";
    case NoteKind::EmptyName:
      return "OUTFILE= names no file before its first blank: error 52";
    case NoteKind::NoSuchSwitch:
      return "no such switch: " + quoted(subject) + " (the switches are " + switchList() + ")";
    case NoteKind::SwitchGluedToName:
      return "the switch " + subject + " is part of the name " + quoted(note.other) +
             ": put a blank before it";
    case NoteKind::SwitchInName:
      return "the switch " + subject + " is part of the name " + quoted(note.other) +
             " and does not count: put a blank before it";
    case NoteKind::TwoLanguages:
      return "note: more than one colour language: " + subject + ", the first, counts, not " +
             note.other;
    case NoteKind::ListItemBlank:
      return "EXCLUDE= entry " + quoted(subject) +
             " begins or ends with a blank, which belongs to the name: it matches no caller";
    case NoteKind::BlankLineFirst:
      return "a blank line ends the configuration before any OUTFILE=";
    case NoteKind::NoOutputFile:
      return "No 'OUTFILE=' specified!";
  }
  return {};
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

// The lock: one that the file system keeps within each mount, and one another run holds now.
void checkLock(FileSystem& fileSystem, const Configuration& config, int historyDirLine,
               std::vector<Finding>& findings) {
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
  if (!fileSystem.fileExists(lock)) return;
  try {
    fileSystem.lockFile(lock, std::chrono::milliseconds(0));
  } catch (const Failure& failure) {
    if (failure.number == FailureNumber::PathFileAccess) {
      findings.push_back({historyDirLine, "note: another run holds the lock now", false});
    } else {
      findings.push_back(
          {historyDirLine,
           "the lock cannot be taken (" + failureText(failure) + "): every run fails", true});
    }
  }
}

std::string callerText(FileSystem& fileSystem, const Configuration& config, bool runStops,
                       int& problems) {
  std::optional<DropFile> dropFile = dropFileOf(fileSystem, config);
  if (!dropFile || !fileSystem.fileExists(dropFile->name)) {
    return "No drop file in this folder (" + dropFileNames() + "): no caller to check.\n";
  }
  CallerRecord caller;
  std::string file = toUtf8(dropFileText(*dropFile));
  try {
    caller = readDropFile(fileSystem, *dropFile, config);
  } catch (const Failure& failure) {
    ++problems;
    return file + " cannot be read: " + failureText(failure) + ".\n";
  }
  std::string who = file + ": " + quoted(cp437ToUtf8(caller.userName)) + " from " +
                    quoted(cp437ToUtf8(caller.callingFrom)) + ", node " +
                    quoted(cp437ToUtf8(caller.node)) + ", security level " +
                    quoted(cp437ToUtf8(caller.securityLevel)) + ": ";
  if (runStops) return who + "not recorded: the configuration stops a run first.\n";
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
    report.text =
        "Input file not found: " + toUtf8(configName) + " !! (" + failureText(failure) + ")\n";
    report.problems = 1;
    return report;
  }
  std::vector<Finding> findings;
  Configuration config;
  ConfigurationRead read;
  bool runStops = false;
  try {
    read = readConfiguration(*file, config, ReadMode::Check);
  } catch (const Failure& failure) {
    findings.push_back({0, "the configuration cannot be read: " + failureText(failure), true});
    runStops = true;
  }
  int historyDirLine = read.historyDirLine;
  for (const ConfigurationNote& note : read.notes) {
    const NoteText& text = noteTextOf(note.kind);
    findings.push_back({note.line, describe(note), text.problem});
    runStops = runStops || text.stopsRun;
  }
  if (read.notesLeftOut > 0) {
    findings.push_back({0, "and " + std::to_string(read.notesLeftOut) + " more", true});
  }
  if (!config.historyDir.empty()) {
    checkFolder(fileSystem, boardFilesIn(config.historyDir).history1, "the histories (HISTORYDIR=)",
                historyDirLine, findings);
  }
  checkLock(fileSystem, config, historyDirLine, findings);
  OwnFiles own = ownFiles(fileSystem, boardFilesIn(config.historyDir), config, configName);
  for (int k = 1; k <= config.outputFileCount; ++k) {
    const OutputFileEntry& bulletin = config.outputFiles[static_cast<std::size_t>(k)];
    if (bulletin.fileName.empty()) continue;
    if (namesOwnFile(fileSystem, own, bulletin.fileName)) {
      findings.push_back(
          {bulletin.line, "Bulletin would overwrite: " + toUtf8(bulletin.fileName), true});
      runStops = true;
    } else {
      checkFolder(fileSystem, bulletin.writtenName, quoted(bulletin.writtenName), bulletin.line,
                  findings);
    }
  }

  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  std::string& text = report.text;
  text = toUtf8(configName) + "\n";
  text += findings.empty() ? "  no findings\n" : "  line  finding\n";
  for (const Finding& finding : findings) {
    std::string number = finding.line > 0 ? std::to_string(finding.line) : "-";
    text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  " +
            finding.text + "\n";
    if (finding.problem) ++report.problems;
  }
  text += callerText(fileSystem, config, runStops, report.problems);
  text += report.problems == 0 ? "Nothing is wrong.\n"
                               : std::to_string(report.problems) +
                                     (report.problems == 1 ? " problem.\n" : " problems.\n");
  return report;
}

}  // namespace vandrel
