#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.hpp"
#include "console/console.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "history/entries.hpp"
#include "history/history_files.hpp"
#include "primitives/clock.hpp"
#include "primitives/failure.hpp"
#include "primitives/file_system.hpp"
#include "run/open_files.hpp"

namespace vandrel {

// Every step of the run belongs to one zone, named by the route the trap takes when it fails.
enum class TrapZone {
  ConfigurationMissing,  // "Input file not found: NAME !!"
  DropFileMissing,       // "You MUST run Vandrel from the directory where DOOR.SYS is located!"
  HistoryMissing,        // quiet for a history that is not there, else shown and logged; goes on
  BadFileName,           // "Bad File Name:  NAME!!", the working copies deleted, nothing logged
  Logged,                // the error line shown and appended to the log
};

// A failure the error trap took, with the zone of the step that failed.
struct TrappedFailure {
  TrapZone zone;
  FailureNumber number;
};

// What the run knows of the histories: what the history phase made and what the error trap
// learned while it read them.
struct HistoryState {
  bool missing = false;  // a previous history could not be read: no repeat-caller check
  // The history being read while the working copies are built.
  HistoryPair beingRead = HistoryPair::Plain;
  // A history that is there but could not be read keeps its content, and so do the bulletins
  // built on it.
  bool unreadable1 = false;
  bool unreadable2 = false;
  // The working copies this run made.
  WorkingCopy plainCopy;
  WorkingCopy nodeCopy;

  bool unreadable(HistoryPair pair) const {
    return pair == HistoryPair::Plain ? unreadable1 : unreadable2;
  }
};

// The outside world as one run reaches it.
struct Platform {
  FileSystem& fileSystem;
  Clock& clock;
  Console& console;
  KeyPress& keyPress;
};

// The values that live for the whole run.
struct Run {
  explicit Run(const Platform& outside) : platform(outside) {}

  Platform platform;
  std::string configFileName;
  // The histories, their working copies, the lock and the log: in the run's own folder until
  // the configuration has been read whole, then in the folder HISTORYDIR= names, if any.
  BoardFiles board = boardFilesIn("");
  std::string writingStatus;
  // The bulletin the bulletin phase is at, as the bad-file-name route names it.
  std::string bulletinName;
  int outputFileIndex = 0;
  Configuration config;
  // The drop file found in the run's folder before the screen is set up.
  std::optional<DropFile> dropFile;
  CallerRecord caller;
  HistoryEntries entries;
  HistoryState history;
  OpenFiles files;
  // A RIP bulletin's whole text, written beside its place, waiting for its scene in front.
  // One run at a time in a folder: held from before the caller is read until the run's end.
  std::unique_ptr<FileLock> folderLock;
  std::chrono::milliseconds lockWait{30000};
  // What the error trap did, for those who watch the run.
  std::vector<TrappedFailure> trapped;
  bool fatal = false;
};

}  // namespace vandrel
