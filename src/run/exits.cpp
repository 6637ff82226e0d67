#include "run/exits.hpp"

#include <chrono>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "failure/failure.hpp"
#include "history/history_files.hpp"
#include "run/error_trap.hpp"
#include "run/run_state.hpp"
#include "text/cp437.hpp"

namespace vandrel {

void exitUnchanged(Run& run, std::string_view reason) {
  run.outcome = Outcome{Severity::Info,
                        "left out: " + (reason.empty() ? std::string("the same caller as the "
                                                                     "newest entry of the history")
                                                       : toUtf8(reason))};
  Console& console = run.platform.console;
  showScreenText(console, screenText(Shown::CallerRead));
  int column = (80 - static_cast<int>(reason.size())) / 2;
  showScreenText(console, screenText(Shown::Unchanged));
  console.moveCursor(screenText(Shown::Reason).row, column < 1 ? 1 : column);
  console.setColour(screenText(Shown::Reason).foreground, kBlue);
  console.printLine(reason);
  closeUp(run);  // the working copies are given up
  pauseBeforeExit(run);
}

void commitRun(Run& run, std::string_view writingStatus) {
  Console& console = run.platform.console;
  closeReadFiles(run);
  console.moveCursor(screenText(Shown::FileWritten).row, screenText(Shown::FileWritten).column);
  console.setColour(screenText(Shown::FileWritten).foreground, kBlue);
  console.printLine(writingStatus);
  console.moveCursor(kBelowFrameRow, 1);
  // A lock file removed or replaced while this run held it lets another run work beside it:
  // nothing is committed under a lock that is no longer the board's.
  if (run.folderLock && !run.folderLock->stillHeld()) {
    fail(FailureNumber::DeviceIo,
         "locking " + run.board.lock + ": the lock file was removed or replaced meanwhile");
  }
  // Everything is durable before anything takes its place: the bulletins, written and flushed at
  // their turns, and the histories. The histories go first, so that no caller is ever lost.
  for (History& history : run.histories) {
    if (history.workingCopy && !history.unreadable) history.workingCopy->finish();
  }
  std::string missing;
  for (History& history : run.histories) {
    if (history.pair != HistoryPair::Plain) console.moveCursor(kBelowFrameRow, 1);
    commitWorkingCopy(history.unreadable.has_value(), history.workingCopy);
    if (history.unreadable) {
      missing += (missing.empty() ? "" : "; ") + run.board.history(history.pair) + ": " +
                 *history.unreadable;
    }
  }
  // The caller is in the histories now: a bulletin that fails to take its place says so, and
  // every other still takes its own.
  std::string names;
  for (WrittenBulletin& bulletin : run.bulletins) {
    auto put = [&] { bulletin.file.close(); };
    if (runStep(run, TrapZone::BulletinNotInPlace, put) != Next::GoOn) continue;
    names += (names.empty() ? "" : ", ") + run.platform.fileSystem.fullName(bulletin.name);
  }
  run.bulletins.clear();
  const std::string& notInPlace = run.bulletinsNotInPlace;
  if (missing.empty() && notInPlace.empty()) {
    run.outcome = Outcome{Severity::Info, "recorded; bulletins " + names};
  } else if (missing.empty()) {
    run.outcome = Outcome{Severity::Error, "recorded; not every bulletin in place: " + notInPlace +
                                               "; bulletins " + names};
  } else {
    run.outcome = Outcome{Severity::Error, "recorded in part; not in " + missing +
                                               (notInPlace.empty() ? "" : "; " + notInPlace) +
                                               "; bulletins " + names};
  }
  // Every bulletin and history is in its folder for good before the run says so.
  closeUp(run);
  showScreenText(console, missing.empty() && notInPlace.empty() ? screenText(Shown::AllDone)
                                                                : screenText(Shown::NotAllDone));
  console.moveCursor(kBelowFrameRow, 1);
  pauseBeforeExit(run);
}

void pauseBeforeExit(Run& run) {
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
