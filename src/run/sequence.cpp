#include "run/sequence.hpp"

#include <algorithm>
#include <vector>

#include "config/notes.hpp"
#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "run/bulletin_phase.hpp"
#include "run/call_log_phase.hpp"
#include "run/error_trap.hpp"
#include "run/exits.hpp"
#include "run/history_phase.hpp"
#include "run/network_phase.hpp"
#include "run/own_files.hpp"
#include "run/run_log.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// Shows a message of the screen table before the step fails with it: the screen's words of the
// run's end.
[[noreturn]] void failShowing(Run& run, Shown message, const std::string& shown,
                              FailureNumber number, std::string detail) {
  const ScreenText& text = screenText(message);
  showScreenText(run.platform.console, text, fitInFrame(shown, textEnd(text)));
  run.outcome.said = {toUtf8(std::string(text.text) + fitInFrame(shown, textEnd(text)))};
  fail(number, std::move(detail));
}

// A bulletin named like one of the run's own files would destroy it.
void refuseBulletinsOverOwnFiles(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  OwnFiles own = ownFiles(fileSystem, run.board, run.config, run.configFile);
  for (const OutputFileEntry& entry : run.config.outputFiles) {
    if (namesOwnFile(fileSystem, own, entry.fileName)) {
      std::string shown = toCp437(entry.shownName(fileSystem.namesTakeTheirCase()));
      failShowing(run, Shown::OwnFileName, shown, FailureNumber::BadFileName,
                  run.configFile + " line " + std::to_string(entry.line) + ": " +
                      entry.writtenName + " is one of Vandrel's own files");
    }
  }
}

// The folder HISTORYDIR= names must be there before it takes the histories, the lock and the log;
// until then a failure is logged in the run's own folder.
void requireHistoryFolder(Run& run) {
  const std::string& folder = run.config.historyDir;
  if (folder.empty()) return;
  std::string shown = toCp437(folder);
  std::string named = "HISTORYDIR= " + run.platform.fileSystem.fullName(folder) + ": ";
  switch (run.platform.fileSystem.folderOf(boardFilesIn(folder).history(HistoryPair::Plain))) {
    case FolderState::Missing:
      failShowing(run, Shown::NoHistoryFolder, shown, FailureNumber::PathNotFound,
                  named + "no such folder (or it cannot be reached)");
    case FolderState::ReadOnly:
      failShowing(run, Shown::HistoryFolderReadOnly, shown, FailureNumber::PathFileAccess,
                  named + "the run's user may not make files there");
    case FolderState::Writable:
      break;
  }
}

// Stops the run on a screen text of the configuration's, which it shows and logs.
Next stopOnConfiguration(Run& run, const ScreenText& text, const std::string& shown,
                         const std::string& detail) {
  showScreenText(run.platform.console, text, shown);
  stopRun(run, toUtf8(std::string(text.text) + shown), detail);
  return Next::Stop;
}

// The configuration was read before the screen was up; what it said is shown now.
Next configurationPhase(Run& run) {
  if (run.configFailure) std::rethrow_exception(run.configFailure);
  const ConfigurationRead& read = run.configRead;
  // Read on to its end for a check: where a run would fail, it fails.
  if (read.failure) throw *read.failure;
  std::string at = run.configFile + " line " + std::to_string(read.stopLineNumber);
  switch (read.end) {
    case ConfigurationEnd::Complete:
      break;
    case ConfigurationEnd::NoOutputFile:
      return stopOnConfiguration(run, screenText(Shown::NoOutputFile), "", run.configFile);
    case ConfigurationEnd::UnknownLine:
      return stopOnConfiguration(
          run, screenText(Shown::UnknownLine),
          fitStartInFrame(toCp437(read.stopLine), textEnd(screenText(Shown::UnknownLine))), at);
    case ConfigurationEnd::Utf16:
      return stopOnConfiguration(run, screenText(Shown::Utf16Configuration), "", run.configFile);
  }
  requireHistoryFolder(run);
  run.board = boardFilesIn(run.config.historyDir);
  refuseBulletinsOverOwnFiles(run);
  for (const ConfigurationNote& note : read.notes) {
    if (noteTextOf(note.kind).runLogs) {
      logNote(run,
              run.configFile + " line " + std::to_string(note.line) + ": " + describeNote(note));
    }
  }
  return Next::GoOn;
}

Next readCallerPhase(Run& run) {
  showScreenText(run.platform.console, screenText(Shown::ConfigRead));
  showScreenText(run.platform.console,
                 screenText(run.options.rebuild ? Shown::Rebuilding : Shown::ReadingCaller));
  run.folderLock = run.platform.fileSystem.lockFile(run.board.lock, run.options.lockWait);
  finishEarlierCommit(run);
  if (run.options.rebuild) return Next::GoOn;  // no caller: the histories as they stand
  run.caller = readCallerLines(*run.dropFileReader, *run.dropFile, run.config);
  run.callerRead = true;
  closeReadFiles(run);
  if (auto reason = checkCallerFilters(run.caller, run.config)) {
    exitUnchanged(run, *reason);
    return Next::Stop;
  }
  return Next::GoOn;
}

// The configuration is read whole before anything is shown, as its DROPFILE= names the drop file
// a run must find first; a failure while it is read goes to the trap once the screen is up. The
// name is taken as typed, else in capitals, as DOS found it.
Next openAndReadConfiguration(Run& run, std::string_view commandTail) {
  run.configFile = configFileOf(run.platform.fileSystem, commandTail);
  TextReader file(run.platform.fileSystem.openSysopFile(run.configFile));
  try {
    run.configRead = readConfiguration(file, run.config, run.options.reading, run.configFile);
  } catch (...) {
    run.configFailure = std::current_exception();
  }
  return Next::GoOn;
}

// The drop file is found and opened before anything is shown: without it the screen stays as it
// was. A rebuild reads none.
Next openDropFileAndSetUpScreen(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  if (!run.options.rebuild) {
    run.dropFile = run.options.dropFile.empty()
                       ? dropFileOf(fileSystem, run.config)
                       : DropFile{run.options.dropFile, formatOf(run.options.dropFile)};
    if (!run.dropFile) {
      fail(FailureNumber::FileNotFound, "no " + dropFileNames() + " in " + fileSystem.fullName(""));
    }
    run.dropFileReader.emplace(openDropFile(fileSystem, *run.dropFile));
  }
  setUpScreen(run.platform.console);
  return Next::GoOn;
}

Next writeAllBulletins(Run& run) {
  writeBulletins(run);
  return Next::Stop;
}

// The run, step by step after its configuration is read, each in the zone that decides the trap's
// route when it fails. The history and bulletin phases have steps of their own inside, each with
// its own zone.
struct RunStep {
  TrapZone zone;
  Next (*step)(Run&);
};

constexpr RunStep kRunSteps[] = {
    {.zone = TrapZone::DropFileMissing, .step = openDropFileAndSetUpScreen},
    {.zone = TrapZone::Logged, .step = configurationPhase},
    {.zone = TrapZone::Logged, .step = readCallerPhase},
    {.zone = TrapZone::Logged, .step = buildWorkingCopies},
    {.zone = TrapZone::Logged, .step = readCallLogPhase},
    {.zone = TrapZone::Logged, .step = readNetworkPhase},
    {.zone = TrapZone::Logged, .step = writeAllBulletins},
};

void runSequence(Run& run, std::string_view commandTail) {
  run.configFileName = configFileNameFrom(commandTail);
  run.configFile = run.configFileName;
  if (runStep(run, TrapZone::ConfigurationMissing,
              [&] { return openAndReadConfiguration(run, commandTail); }) != Next::GoOn) {
    return;
  }
  for (const RunStep& row : kRunSteps) {
    if (runStep(run, row.zone, [&] { return row.step(run); }) != Next::GoOn) return;
  }
}

}  // namespace

std::string configFileNameFrom(std::string_view commandTail) {
  std::string name = trimSpaces(upperAscii(commandTail));
  return name.empty() ? std::string(kDefaultConfigFile) : name;
}

std::string configFileOf(FileSystem& fileSystem, std::string_view commandTail) {
  std::string typed = trimSpaces(commandTail);
  std::string capitals = configFileNameFrom(commandTail);
  if (typed.empty() || capitals == typed) return capitals;
  if (fileSystem.fileExists(typed)) return typed;
  // Where names take their case and neither spelling is there, the one the sysop typed is the
  // one to report missing.
  if (fileSystem.namesTakeTheirCase() && !fileSystem.fileExists(capitals)) return typed;
  return capitals;
}

RunReport runProgram(Run& run, std::string_view commandTail) {
  runSequence(run, commandTail);
  try {
    endRun(run);
  } catch (...) {
    // The files are closed as far as they could be; the run is over either way.
  }
  logOutcome(run);
  return RunReport{run.trapped, run.fatal};
}

RunReport runProgram(const Platform& platform, std::string_view commandTail,
                     const RunOptions& options) {
  Run run(platform);
  run.options = options;
  return runProgram(run, commandTail);
}

RunReport runProgram(const Platform& platform, std::string_view commandTail,
                     std::chrono::milliseconds lockWait) {
  RunOptions options;
  options.lockWait = lockWait;
  return runProgram(platform, commandTail, options);
}

}  // namespace vandrel
