#include "run/exits.hpp"

#include <chrono>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/history_files.hpp"
#include "primitives/failure.hpp"
#include "run/run_state.hpp"

namespace vandrel {

void exitUnchanged(Run& run, std::string_view reason) {
  Console& console = run.platform.console;
  showScreenText(console, kCallerRead);
  int column = (80 - static_cast<int>(reason.size())) / 2;
  showScreenText(console, kUnchanged);
  console.moveCursor(kReason.row, column < 1 ? 1 : column);
  console.setColour(kReason.foreground, kBlue);
  console.printLine(reason);
  closeUp(run);  // the working copies are given up
  pauseBeforeExit(run);
}

void commitRun(Run& run, std::string_view writingStatus) {
  Console& console = run.platform.console;
  closeReadFiles(run);
  console.moveCursor(kFileWritten.row, kFileWritten.column);
  console.setColour(kFileWritten.foreground, kBlue);
  console.printLine(writingStatus);
  console.moveCursor(kBelowFrameRow, 1);
  // A lock file removed or replaced while this run held it lets another run work beside it:
  // nothing is committed under a lock that is no longer the board's.
  if (run.folderLock && !run.folderLock->stillHeld()) {
    fail(FailureNumber::DeviceIo,
         "locking " + run.board.lock + ": the lock file was removed or replaced meanwhile");
  }
  bool whole = true;
  for (History& history : run.histories) {
    if (history.pair != HistoryPair::Plain) console.moveCursor(kBelowFrameRow, 1);
    commitWorkingCopy(history.unreadable, history.workingCopy);
    whole = whole && !history.unreadable;
  }
  // Every bulletin and history is in its folder for good before the run says so.
  closeUp(run);
  showScreenText(console, whole ? kAllDone : kNotAllDone);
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
