#include "run/exits.hpp"

#include <chrono>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "failure/failure.hpp"
#include "history/commit_record.hpp"
#include "history/history_files.hpp"
#include "run/call_log_phase.hpp"
#include "run/error_trap.hpp"
#include "run/network_phase.hpp"
#include "run/run_log.hpp"
#include "run/run_state.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

void exitUnchanged(Run& run, std::string_view reason, std::string why) {
  std::vector<std::string> said = {std::string(screenText(Shown::Unchanged).text)};
  if (!reason.empty()) said.push_back(toUtf8(reason));
  run.outcome = Outcome{Outcome::Kind::LeftOut, Severity::Info,
                        "left out: " + (reason.empty() ? std::string("the same caller as the "
                                                                     "newest entry of the history")
                                                       : toUtf8(reason)),
                        said, std::move(why)};
  Console& console = run.platform.console;
  showScreenText(console, screenText(Shown::CallerRead));
  int column = (80 - static_cast<int>(reason.size())) / 2;
  showScreenText(console, screenText(Shown::Unchanged));
  console.moveCursor(screenText(Shown::Reason).row, column < 1 ? 1 : column);
  console.setColour(screenText(Shown::Reason).foreground, kBlue);
  console.printLine(reason);
  // A caller who repeats the newest is a call all the same: the call log counts it.
  if (reason.empty()) logTheCall(run, CallKind::Repeat);
  closeUp(run);  // the working copies are given up
  pauseBeforeExit(run);
}

namespace {

// The histories this run puts in place: all but one that is there and could not be read, and
// none in a rebuild, which leaves them as they stand.
template <typename Each>
void forEachCommitted(Run& run, Each&& each) {
  if (run.options.rebuild) return;
  for (History& history : run.histories) {
    if (history.workingCopy && !history.unreadable) each(history);
  }
}

// The renames of the commit, the histories first, written down and made durable before the first
// of them, so that a run killed among them is finished by the next.
void recordTheRenames(Run& run) {
  std::vector<PendingRename> renames;
  forEachCommitted(run, [&](History& history) {
    if (auto rename = history.workingCopy->pendingRename()) renames.push_back(*rename);
  });
  for (WrittenBulletin& bulletin : run.bulletins) {
    if (auto rename = bulletin.file.pendingRename()) renames.push_back(*rename);
  }
  writeCommitRecord(run.platform.fileSystem, run.board, renames);
}

// The commit is a compare and swap: right before its renames, the lock is still the board's and
// each history is still the very file this run read (or still not there). A run whose lock file
// was removed under it (a cleanup script's rm *.LCK) may have had another run beside it: it puts
// nothing in place, and that run's callers stay. Its record then names what it gives up.
void requireNothingChangedMeanwhile(Run& run) {
  if (run.folderLock && !run.folderLock->stillHeld()) {
    fail(FailureNumber::DeviceIo,
         "locking " + run.board.lock + ": the lock file was removed or replaced meanwhile");
  }
  forEachCommitted(run, [&](History& history) {
    if (history.workingCopy->standingAtTarget() != history.readFrom) {
      fail(FailureNumber::DeviceIo,
           "replacing " + run.board.history(history.pair) + ": another run replaced it meanwhile");
    }
  });
}

// Puts a history in place once the other holds the caller already: the two must never part, so a
// rename that fails is tried once more as the next run would make it, and where it fails again it
// is left to the next run.
void putInPlaceAfterTheOther(FileSystem& fileSystem, History& history) {
  std::optional<PendingRename> pending = history.workingCopy->pendingRename();
  try {
    commitWorkingCopy(false, history.workingCopy);
  } catch (const Failure&) {
    bool made = false;
    try {
      made = pending && fileSystem.finishRename(*pending);
    } catch (const Failure&) {
      // The first failure says best what went wrong.
    }
    if (!made) throw;
  }
}

}  // namespace

void commitRun(Run& run, std::string_view writingStatus) {
  Console& console = run.platform.console;
  FileSystem& fileSystem = run.platform.fileSystem;
  closeReadFiles(run);
  console.moveCursor(screenText(Shown::FileWritten).row, screenText(Shown::FileWritten).column);
  console.setColour(screenText(Shown::FileWritten).foreground, kBlue);
  console.printLine(writingStatus);
  console.moveCursor(kBelowFrameRow, 1);
  // Everything is durable before anything takes its place: the bulletins, written and flushed at
  // their turns, and the histories.
  forEachCommitted(run, [](History& history) { history.workingCopy->finish(); });
  recordTheRenames(run);
  requireNothingChangedMeanwhile(run);
  forEachCommitted(run, [](History& history) { history.workingCopy->keepForRecord(true); });
  for (WrittenBulletin& bulletin : run.bulletins) bulletin.file.keepForRecord(true);
  // The histories go first, so that no caller is ever lost.
  std::string missing;
  for (History& history : run.histories) {
    if (history.pair != HistoryPair::Plain) console.moveCursor(kBelowFrameRow, 1);
    if (history.unreadable) {
      discardWorkingCopy(history.workingCopy);
      addToList(missing, run.board.history(history.pair) + ": " + *history.unreadable, "; ");
    } else if (run.options.rebuild) {
      discardWorkingCopy(history.workingCopy);
    } else if (!run.renamesBegun) {
      // Kept open until it is in place: a failure gives it up with everything else.
      history.workingCopy->close();
      history.workingCopy.reset();
      run.renamesBegun = true;
    } else {
      putInPlaceAfterTheOther(fileSystem, history);
    }
  }
  // The caller is in the histories now: a bulletin that fails to take its place says so and keeps
  // its old list until the next run, and every other still takes its own.
  run.renamesBegun = true;
  std::string names, notInPlace;
  for (WrittenBulletin& bulletin : run.bulletins) {
    auto put = [&] { bulletin.file.close(); };
    if (runStep(run, TrapZone::LoggedGoesOn, put) != Next::GoOn) {
      bulletin.file.keepForRecord(false);
      addToList(notInPlace, run.lastGivenUp, "; ");
      continue;
    }
    addToList(names, fileSystem.fullName(bulletin.name), ", ");
  }
  run.bulletins.clear();
  fileSystem.flushFolders();
  removeCommitRecord(fileSystem, run.board);
  if (!logTheCall(run, CallKind::Recorded)) {
    addToList(notInPlace, "the call not in the call log: " + run.lastGivenUp, "; ");
  }
  if (runStep(run, TrapZone::LoggedGoesOn, [&] { writeNetworkFeed(run); }) != Next::GoOn) {
    addToList(notInPlace, "the network feed: " + run.lastGivenUp, "; ");
  }
  if (missing.empty() && notInPlace.empty()) {
    bool rebuilt = run.options.rebuild;
    run.outcome = Outcome{rebuilt ? Outcome::Kind::Rebuilt : Outcome::Kind::Recorded,
                          Severity::Info,
                          (rebuilt ? "rebuilt; bulletins " : "recorded; bulletins ") + names,
                          {std::string(screenText(Shown::AllDone).text)}};
  } else if (missing.empty()) {
    run.outcome =
        Outcome{Outcome::Kind::RecordedInPart,
                Severity::Error,
                "recorded; not every bulletin in place: " + notInPlace + "; bulletins " + names,
                {std::string(screenText(Shown::NotAllDone).text)},
                notInPlace};
  } else {
    std::string why = missing + (notInPlace.empty() ? "" : "; " + notInPlace);
    run.outcome = Outcome{Outcome::Kind::RecordedInPart,
                          Severity::Error,
                          "recorded in part; not in " + why + "; bulletins " + names,
                          {std::string(screenText(Shown::NotAllDone).text)},
                          why};
  }
  // Every bulletin and history is in its folder for good before the run says so.
  closeUp(run);
  showScreenText(console, missing.empty() && notInPlace.empty() ? screenText(Shown::AllDone)
                                                                : screenText(Shown::NotAllDone));
  console.moveCursor(kBelowFrameRow, 1);
  pauseBeforeExit(run);
}

void finishEarlierCommit(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  if (!fileSystem.fileExists(run.board.record)) return;
  std::size_t made = 0;
  if (std::optional<std::vector<PendingRename>> renames = readCommitRecord(fileSystem, run.board)) {
    for (const PendingRename& rename : *renames) {
      bool done = false;
      auto finish = [&] { done = fileSystem.finishRename(rename); };
      if (runStep(run, TrapZone::LoggedGoesOn, finish) == Next::GoOn && done) ++made;
    }
    fileSystem.flushFolders();
  }
  removeCommitRecord(fileSystem, run.board);
  if (made > 0) {
    logNote(run, "an earlier run ended among the renames of its commit; " + std::to_string(made) +
                     (made == 1 ? " file" : " files") +
                     " put in place now, as that run would have");
  }
}

void pauseBeforeExit(Run& run) {
  // The screen's last bytes go out first: a board that relays the program's output only while
  // it runs would lose what comes after the pause.
  run.platform.console.endScreen();
  run.platform.keyPress.waitForKey(std::chrono::seconds(1));
}

void closeUp(Run& run) {
  closeAllFiles(run);
  run.platform.fileSystem.flushFolders();
  run.folderLock.reset();
}

void endRun(Run& run) {
  closeUp(run);
  run.platform.console.endScreen();
}

}  // namespace vandrel
