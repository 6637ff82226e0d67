#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.hpp"
#include "console/console.hpp"
#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "files/text_file.hpp"
#include "history/board_files.hpp"
#include "history/call_log.hpp"
#include "history/caller.hpp"
#include "history/drop_file.hpp"
#include "history/network_feed.hpp"
#include "platform/clock.hpp"
#include "platform/system_log.hpp"

namespace vandrel {

// Every step of the run belongs to one zone, named by the route the trap takes when it fails.
enum class TrapZone {
  ConfigurationMissing,  // "Input file not found: NAME !!"
  DropFileMissing,       // "You MUST run Vandrel from the directory where DOOR.SYS is located!"
  HistoryMissing,        // quiet for a history that is not there, else shown and logged; goes on
  BadFileName,           // "Bad File Name:  NAME!!", the working copies given up
  Logged,                // the error line shown and appended to the log
  // The error line shown and logged, and the run goes on without what the step was doing (a
  // bulletin that cannot take its place once the histories hold the caller).
  LoggedGoesOn,
};

// A failure the error trap took, with the zone of the step that failed.
struct TrappedFailure {
  TrapZone zone;
  FailureNumber number;
};

// One of the two histories as a run handles it: its new entry, its working copy, the history
// file being read into it and the working copy read back for a bulletin.
struct History {
  HistoryPair pair;
  std::string entry;  // the caller's entry, without or with the node column
  std::optional<TextWriter> workingCopy = {};
  std::optional<TextReader> previous = {};
  std::optional<TextReader> readBack = {};
  // There but unreadable, and why: the history keeps its content, and so do the bulletins built
  // on it.
  std::optional<std::string> unreadable = {};
  std::size_t listed = 0;  // the entries of the working copy: how many callers it lists
  // The file the previous history was read from; nothing where there was none. The commit
  // replaces only that very file.
  std::optional<FileIdentity> readFrom = {};
};

// A bulletin written whole, waiting for the commit to take its place.
struct WrittenBulletin {
  std::string name;  // as the configuration writes it
  TextWriter file;
};

// The outside world as one run reaches it.
struct Platform {
  FileSystem& fileSystem;
  Clock& clock;
  Console& console;
  KeyPress& keyPress;
  SystemLog& systemLog;
};

// How the run ended: what a check calls it, what the screen said of it and why, and the words of
// its line in the system log.
struct Outcome {
  enum class Kind { Recorded, RecordedInPart, Rebuilt, LeftOut, Stopped, Failed, Count };
  Kind kind = Kind::Failed;
  Severity severity = Severity::Error;
  std::string text;               // the system log's words
  std::vector<std::string> said;  // the texts of the screen that tell it, UTF-8
  std::string why = {};           // what the screen does not say: the file and the reason
};

// How a run is made: as the board starts it after a call, or as a person asks.
struct RunOptions {
  // Read as a run reads the configuration, or, as --check reads it, on to its end with every
  // note; the run still ends where a run would.
  ReadMode reading = ReadMode::Run;
  std::string dropFile = {};  // the drop file to read in the place of the one a run would find
  // The bulletins made again from the histories as they stand: no drop file, no caller.
  bool rebuild = false;
  std::chrono::milliseconds lockWait{30000};  // how long a run waits for another's lock
};

// The values that live for the whole run.
struct Run {
  explicit Run(const Platform& outside) : platform(outside) {}

  Platform platform;
  std::string configFileName;  // as the screen and the log show it: in capitals
  std::string configFile;      // the name the configuration is read by, as it stands on the disk
  // The histories, the lock and the log: in the run's own folder until the configuration has
  // been read whole, then in the folder HISTORYDIR= names, if any.
  BoardFiles board = boardFilesIn("");
  Configuration config;
  ConfigurationRead configRead;
  // A failure while the configuration was read, before the screen was up to show it.
  std::exception_ptr configFailure;
  // The drop file found for the run, open from before the screen is set up to the caller's intake.
  std::optional<DropFile> dropFile;
  std::optional<TextReader> dropFileReader;
  CallerRecord caller;
  bool callerRead = false;
  // A previous history could not be read: no repeat-caller check.
  bool historyMissing = false;
  PerHistory<History> histories{History{.pair = HistoryPair::Plain, .entry = {}},
                                History{.pair = HistoryPair::Node, .entry = {}}};
  // Every bulletin is written before any takes its place, together with the histories.
  std::vector<WrittenBulletin> bulletins;
  // The call log, where the run keeps one: as read, with the run's own call counted in, and that
  // call as the log takes it.
  bool keepsCalls = false;
  std::optional<CallLog> callLog;
  LoggedCall call;
  // The other boards' feeds as read, and the network's list of the /NETWORK bulletins.
  std::vector<NetworkFeed> networkFeeds;
  std::vector<LoggedCall> networkList;
  // The last failure the run went on without, in the words of the system log.
  std::string lastGivenUp;
  // The first rename of the commit is made: from then on what the commit's record names stays,
  // and the next run finishes what this one does not.
  bool renamesBegun = false;
  // The name each bulletin's place is written under: the first line's that names it, so that two
  // lines naming one file in two cases write one file, whose content is the later line's.
  std::map<std::string, std::string> bulletinNames;
  // One run at a time in a folder: held from before the caller is read until the run's end.
  std::unique_ptr<FileLock> folderLock;
  RunOptions options;
  Outcome outcome;
  // What the error trap did, for those who watch the run.
  std::vector<TrappedFailure> trapped;
  bool fatal = false;

  // The history a bulletin with or without the node column is built on.
  History& historyFor(bool nodeColumn) { return histories[indexOf(pairFor(nodeColumn))]; }
};

// Closes every file the run reads.
void closeReadFiles(Run& run);

// Closes every file the run reads and gives up every working copy and bulletin still waiting for
// the commit, which never take a file's place; it never fails.
void closeAllFiles(Run& run);

}  // namespace vandrel
