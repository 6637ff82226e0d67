#include "run/history_phase.hpp"

#include "history/entries.hpp"
#include "history/history_files.hpp"

namespace vandrel {

namespace {

// Reading the previous history takes the history's own route when it fails; writing the working
// copy is a failure like any other, so a full disk never passes for an unreadable history. Stop
// when the run ended on the way; the trap's answer GivenUp leaves the rest of this history out.
Next copyPreviousHistory(Run& run, HistoryPair pair) {
  run.history.beingRead = pair;
  bool plain = pair == HistoryPair::Plain;
  std::optional<TextReader>& opened = plain ? run.files.history1 : run.files.history2;
  Next open = runStep(run, TrapZone::HistoryMissing, [&] {
    opened.emplace(openPreviousHistory(run.platform.fileSystem, run.board, pair));
  });
  if (open != Next::GoOn) return open == Next::Stop ? Next::Stop : Next::GoOn;
  TextReader& history = *opened;
  TextWriter& copy = plain ? *run.files.workingCopy1 : *run.files.workingCopy2;
  double lines = 1;
  for (;;) {
    // The entries fill the working copy's buffer as they are read; writing the buffer out is a
    // step of its own, once a buffer.
    std::string_view left;  // an entry the full buffer had no room for
    bool more = false;
    Next filled = runStep(run, TrapZone::HistoryMissing, [&] {
      while (std::optional<std::string_view> entry =
                 nextOlderEntry(history, run.config.numKeep, lines)) {
        if (!copy.bufferTextLine(*entry)) {
          left = *entry;
          more = true;
          return;
        }
      }
    });
    if (filled != Next::GoOn) return filled == Next::Stop ? Next::Stop : Next::GoOn;
    if (!more) return Next::GoOn;
    if (runStep(run, TrapZone::Logged, [&] { copy.writeTextLine(left); }) == Next::Stop) {
      return Next::Stop;
    }
  }
}

}  // namespace

Next buildWorkingCopies(Run& run) {
  if (runStep(run, TrapZone::Logged, [&] {
        run.entries = formatHistoryEntries(run.caller, run.platform.clock);
        FileSystem& fileSystem = run.platform.fileSystem;
        // Both are made before either is written.
        run.files.workingCopy1.emplace(
            startWorkingCopy(fileSystem, run.board, HistoryPair::Plain, run.history.plainCopy));
        run.files.workingCopy2.emplace(
            startWorkingCopy(fileSystem, run.board, HistoryPair::Node, run.history.nodeCopy));
        run.files.workingCopy1->writeTextLine(run.entries.plain);
        run.files.workingCopy2->writeTextLine(run.entries.node);
      }) == Next::Stop) {
    return Next::Stop;
  }
  run.history.missing = false;
  if (copyPreviousHistory(run, HistoryPair::Plain) == Next::Stop) return Next::Stop;
  return copyPreviousHistory(run, HistoryPair::Node);
}

}  // namespace vandrel
