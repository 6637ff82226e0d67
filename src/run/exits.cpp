#include "run/exits.hpp"

#include <chrono>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/history_files.hpp"
#include "primitives/failure.hpp"

namespace vandrel {

void exitUnchanged(Run& run, std::string_view reason) {
  Console& console = run.platform.console;
  showScreenText(console, kCallerRead);
  int column = (80 - static_cast<int>(reason.size())) / 2;
  showScreenText(console, kUnchanged);
  console.moveCursor(kReason.row, column < 1 ? 1 : column);
  console.setColour(kReason.foreground, kBlue);
  console.printLine(reason);
  discardWorkingCopies(run.platform.fileSystem, run.board, run.history.plainCopy,
                       run.history.nodeCopy);
  closeUp(run);
  pauseBeforeExit(run);
}

void commitRun(Run& run) {
  Console& console = run.platform.console;
  FileSystem& fileSystem = run.platform.fileSystem;
  closeReadFiles(run.files);
  console.moveCursor(kFileWritten.row, kFileWritten.column);
  console.setColour(kFileWritten.foreground, kBlue);
  console.printLine(run.writingStatus);
  console.moveCursor(kBelowFrameRow, 1);
  // A lock file removed or replaced while this run held it lets another run work beside it:
  // nothing is committed under a lock that is no longer the board's.
  if (run.folderLock && !run.folderLock->stillHeld()) fail(FailureNumber::DeviceIo);
  const HistoryState& history = run.history;
  commitWorkingCopy(fileSystem, run.board, HistoryPair::Plain, history.unreadable1,
                    run.files.workingCopy1, history.plainCopy);
  console.moveCursor(kBelowFrameRow, 1);
  commitWorkingCopy(fileSystem, run.board, HistoryPair::Node, history.unreadable2,
                    run.files.workingCopy2, history.nodeCopy);
  // Every bulletin and history is in its folder for good before the run says so.
  closeUp(run);
  bool whole = !history.unreadable1 && !history.unreadable2;
  showScreenText(console, whole ? kAllDone : kNotAllDone);
  console.moveCursor(kBelowFrameRow, 1);
  pauseBeforeExit(run);
}

void pauseBeforeExit(Run& run) {
  run.platform.keyPress.waitForKey(std::chrono::seconds(1));
}

void closeUp(Run& run) {
  closeAllFiles(run.files);
  run.platform.fileSystem.flushFolders();
  run.folderLock.reset();
}

void endRun(Run& run) {
  closeUp(run);
  run.platform.console.endScreen();
}

}  // namespace vandrel
