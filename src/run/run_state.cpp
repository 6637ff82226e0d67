#include "run/run_state.hpp"

#include "history/history_files.hpp"

namespace vandrel {

void closeReadFiles(Run& run) {
  run.dropFileReader.reset();
  for (History& history : run.histories) {
    history.previous.reset();
    history.readBack.reset();
  }
}

void closeAllFiles(Run& run) {
  closeReadFiles(run);
  // Before the commit's first rename, nothing it wrote is kept: the run ends as it began.
  if (!run.renamesBegun) {
    for (History& history : run.histories) {
      if (history.workingCopy) history.workingCopy->keepForRecord(false);
    }
    for (WrittenBulletin& bulletin : run.bulletins) bulletin.file.keepForRecord(false);
  }
  for (History& history : run.histories) discardWorkingCopy(history.workingCopy);
  run.bulletins.clear();  // never put in place, their scratch files are removed
}

}  // namespace vandrel
