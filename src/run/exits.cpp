#include "run/exits.hpp"

#include <chrono>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/history_files.hpp"

namespace vandrel {

namespace {

// The working copy takes the history file's place in one step, so the history file holds its
// old or its new content at every instant; one that could not be read keeps the old.
void commitHistoryFile(FileSystem& fileSystem, std::string_view copy, std::string_view history,
                       bool keepOld) {
  if (keepOld) {
    fileSystem.deleteFile(std::string(copy));
  } else {
    fileSystem.moveOver(std::string(copy), std::string(history));
  }
}

}  // namespace

void exitUnchanged(Run& run, std::string_view reason) {
  Console& console = run.platform.console;
  showScreenText(console, kCallerRead);
  int column = (80 - static_cast<int>(reason.size())) / 2;
  showScreenText(console, kUnchanged);
  console.moveCursor(kReason.row, column < 1 ? 1 : column);
  console.setColour(kReason.foreground, kBlue);
  console.printLine(reason);
  closeAllFiles(run.files);
  deleteIfExists(run.platform.fileSystem, kWorkingCopy1);
  deleteIfExists(run.platform.fileSystem, kWorkingCopy2);
  run.folderLock.reset();
  pauseBeforeExit(run);
}

void commitRun(Run& run) {
  Console& console = run.platform.console;
  FileSystem& fileSystem = run.platform.fileSystem;
  closeAllFiles(run.files);
  console.moveCursor(kFileWritten.row, kFileWritten.column);
  console.setColour(kFileWritten.foreground, kBlue);
  console.printLine(run.writingStatus);
  console.moveCursor(kBelowFrameRow, 1);
  commitHistoryFile(fileSystem, kWorkingCopy1, kHistoryFile1, run.unreadableHistory1);
  console.moveCursor(kBelowFrameRow, 1);
  commitHistoryFile(fileSystem, kWorkingCopy2, kHistoryFile2, run.unreadableHistory2);
  run.folderLock.reset();
  bool whole = !run.unreadableHistory1 && !run.unreadableHistory2;
  showScreenText(console, whole ? kAllDone : kNotAllDone);
  console.moveCursor(kBelowFrameRow, 1);
  pauseBeforeExit(run);
}

void pauseBeforeExit(Run& run) {
  run.platform.keyPress.waitForKey(std::chrono::seconds(1));
}

void endRun(Run& run) {
  closeAllFiles(run.files);
  run.folderLock.reset();
  run.platform.console.resetAttributes();
}

}  // namespace vandrel
