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
  for (History& history : run.histories) discardWorkingCopy(history.workingCopy);
  run.bulletins.clear();  // never put in place, their scratch files are removed
}

}  // namespace vandrel
