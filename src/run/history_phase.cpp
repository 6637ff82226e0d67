#include "run/history_phase.hpp"

#include "history/entries.hpp"
#include "history/history_files.hpp"

namespace vandrel {

namespace {

// Reading the previous history takes the history's own route when it fails; writing the working
// copy is a failure like any other, so a full disk never passes for an unreadable history.
Next copyPreviousHistory(Run& run, HistoryPair pair) {
  run.historyBeingRead = pair;
  std::optional<FailureNumber> failure;
  FileSystem& fileSystem = run.platform.fileSystem;
  if (runStep(
          run, TrapZone::PreviousHistory,
          [&] {
            (pair == HistoryPair::Plain ? run.files.history1 : run.files.history2)
                .emplace(openPreviousHistory(fileSystem, run.historyFolder, pair));
          },
          &failure) == Next::Stop) {
    return Next::Stop;
  }
  if (failure) return Next::GoOn;
  bool plain = pair == HistoryPair::Plain;
  TextReader& history = plain ? *run.files.history1 : *run.files.history2;
  TextWriter& copy = plain ? *run.files.workingCopy1 : *run.files.workingCopy2;
  double lines = 1;
  for (;;) {
    // The entries fill the working copy's buffer as they are read; writing the buffer out is a
    // step of its own, once a buffer.
    std::optional<std::string_view> entry;
    auto fill = [&] {
      while ((entry = nextOlderEntry(history, run.config.numKeep, lines))) {
        if (!copy.bufferTextLine(*entry)) return;
      }
    };
    if (runStep(run, TrapZone::PreviousHistory, fill, &failure) == Next::Stop) return Next::Stop;
    if (failure) return Next::GoOn;
    if (!entry) return Next::GoOn;
    if (runStep(run, TrapZone::General, [&] { copy.writeTextLine(*entry); }) == Next::Stop) {
      return Next::Stop;
    }
  }
}

}  // namespace

Next buildWorkingCopies(Run& run) {
  if (runStep(run, TrapZone::General, [&] {
        run.entries = formatHistoryEntries(run.caller, run.platform.clock);
        FileSystem& fileSystem = run.platform.fileSystem;
        run.files.workingCopy1.emplace(
            startWorkingCopy(fileSystem, run.historyFolder, HistoryPair::Plain, run.entries.plain));
        run.files.workingCopy2.emplace(
            startWorkingCopy(fileSystem, run.historyFolder, HistoryPair::Node, run.entries.node));
      }) == Next::Stop) {
    return Next::Stop;
  }
  run.historyMissing = false;
  if (copyPreviousHistory(run, HistoryPair::Plain) == Next::Stop) return Next::Stop;
  return copyPreviousHistory(run, HistoryPair::Node);
}

}  // namespace vandrel
