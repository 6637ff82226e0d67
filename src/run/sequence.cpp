#include "run/sequence.hpp"

#include <algorithm>
#include <vector>

#include "bulletin/rip_scene.hpp"
#include "config/configuration.hpp"
#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "history/history_files.hpp"
#include "primitives/cp437.hpp"
#include "primitives/text.hpp"
#include "run/bulletin_phase.hpp"
#include "run/error_trap.hpp"
#include "run/exits.hpp"
#include "run/history_phase.hpp"
#include "run/own_files.hpp"

namespace vandrel {

namespace {

// A bulletin named like one of the run's own files would destroy it.
void refuseBulletinsOverOwnFiles(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  OwnFiles own = ownFiles(fileSystem, run.board, run.config, run.configFileName);
  for (int k = 1; k <= run.config.outputFileCount; ++k) {
    const std::string& name = run.config.outputFiles[static_cast<std::size_t>(k)].fileName;
    if (namesOwnFile(fileSystem, own, name)) {
      showScreenText(run.platform.console, kOwnFileName,
                     fitInFrame(toCp437(name), textEnd(kOwnFileName)));
      fail(FailureNumber::BadFileName);
    }
  }
}

// The folder HISTORYDIR= names must be there before it takes the histories, the lock and the log;
// until then a failure is logged in the run's own folder.
void requireHistoryFolder(Run& run) {
  const std::string& folder = run.config.historyDir;
  if (folder.empty()) return;
  Console& console = run.platform.console;
  std::string shown = toCp437(folder);
  switch (run.platform.fileSystem.folderOf(boardFilesIn(folder).history1)) {
    case FolderState::Missing:
      showScreenText(console, kNoHistoryFolder, fitInFrame(shown, textEnd(kNoHistoryFolder)));
      fail(FailureNumber::PathNotFound);
    case FolderState::ReadOnly:
      showScreenText(console, kHistoryFolderReadOnly,
                     fitInFrame(shown, textEnd(kHistoryFolderReadOnly)));
      fail(FailureNumber::PathFileAccess);
    case FolderState::Writable:
      break;
  }
}

Next readConfigurationPhase(Run& run) {
  ConfigurationRead read = readConfiguration(*run.configFile, run.config);
  switch (read.end) {
    case ConfigurationEnd::Complete:
      requireHistoryFolder(run);
      run.board = boardFilesIn(run.config.historyDir);
      refuseBulletinsOverOwnFiles(run);
      return Next::GoOn;
    case ConfigurationEnd::NoOutputFile:
      showScreenText(run.platform.console, kNoOutputFile);
      return Next::Stop;
    case ConfigurationEnd::UnknownLine:
      showScreenText(run.platform.console, kUnknownLine,
                     fitStartInFrame(toCp437(read.stopLine), textEnd(kUnknownLine)));
      return Next::Stop;
  }
  return Next::Stop;
}

Next readCallerPhase(Run& run) {
  showScreenText(run.platform.console, kConfigRead);
  showScreenText(run.platform.console, kReadingCaller);
  run.folderLock = run.platform.fileSystem.lockFile(run.board.lock, run.lockWait);
  run.caller =
      readDropFile(run.platform.fileSystem, chosenDropFile(run.config, *run.dropFile), run.config);
  closeAllFiles(run);  // the configuration is read
  if (auto reason = checkCallerFilters(run.caller, run.config)) {
    exitUnchanged(run, *reason);
    return Next::Stop;
  }
  return Next::GoOn;
}

Next openConfiguration(Run& run) {
  run.configFile.emplace(run.platform.fileSystem.openForReading(run.configFileName));
  return Next::GoOn;
}

// The drop file DROPFILE= names, read ahead only where the run's folder holds none of its own.
std::optional<DropFile> dropFileNamedInConfiguration(Run& run) {
  TextReader file(run.platform.fileSystem.openForReading(run.configFileName));
  Configuration config;
  readConfiguration(file, config, ReadMode::Check);
  return dropFileOf(run.platform.fileSystem, config);
}

// The drop file can be read before anything is shown: without it the screen stays as it was.
Next checkDropFileAndSetUpScreen(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  run.dropFile = findDropFile(fileSystem);
  if (!run.dropFile) run.dropFile = dropFileNamedInConfiguration(run);
  if (!run.dropFile) fail(FailureNumber::FileNotFound);
  fileSystem.openForReading(run.dropFile->name);
  setUpScreen(run.platform.console);
  return Next::GoOn;
}

Next writeAllBulletins(Run& run) {
  writeBulletins(run);
  return Next::Stop;
}

// The run, step by step, each in the zone that decides the trap's route when it fails. The
// history and bulletin phases have steps of their own inside, each with its own zone.
struct RunStep {
  TrapZone zone;
  Next (*step)(Run&);
};

constexpr RunStep kRunSteps[] = {
    {TrapZone::ConfigurationMissing, openConfiguration},
    {TrapZone::DropFileMissing, checkDropFileAndSetUpScreen},
    {TrapZone::Logged, readConfigurationPhase},
    {TrapZone::Logged, readCallerPhase},
    {TrapZone::Logged, buildWorkingCopies},
    {TrapZone::Logged, writeAllBulletins},
};

void runSequence(Run& run, std::string_view commandTail) {
  run.configFileName = configFileNameFrom(commandTail);
  for (const RunStep& row : kRunSteps) {
    if (runStep(run, row.zone, [&] { return row.step(run); }) != Next::GoOn) return;
  }
}

}  // namespace

std::string configFileNameFrom(std::string_view commandTail) {
  std::string name = trimSpaces(upperAscii(commandTail));
  return name.empty() ? std::string(kDefaultConfigFile) : name;
}

RunReport runProgram(const Platform& platform, std::string_view commandTail,
                     std::chrono::milliseconds lockWait) {
  Run run(platform);
  run.lockWait = lockWait;
  runSequence(run, commandTail);
  try {
    endRun(run);
  } catch (...) {
    // The files are closed as far as they could be; the run is over either way.
  }
  return RunReport{run.trapped, run.fatal};
}

}  // namespace vandrel
