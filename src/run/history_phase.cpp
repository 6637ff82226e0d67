#include "run/history_phase.hpp"

#include "history/entries.hpp"
#include "history/history_files.hpp"

namespace vandrel {

namespace {

// How a step that reads the previous history ended: read, given up on (the trap took its
// failure and the run goes on without the rest of that history), or the run ended.
enum class Read { Done, GivenUp, RunEnded };

template <typename Step>
Read readingStep(Run& run, Step&& step) {
  std::size_t trappedBefore = run.trapped.size();
  if (runStep(run, TrapZone::HistoryMissing, step) == Next::Stop) return Read::RunEnded;
  return run.trapped.size() == trappedBefore ? Read::Done : Read::GivenUp;
}

// Reading the previous history takes the history's own route when it fails; writing the working
// copy is a failure like any other, so a full disk never passes for an unreadable history.
Next copyPreviousHistory(Run& run, HistoryPair pair) {
  run.historyBeingRead = pair;
  bool plain = pair == HistoryPair::Plain;
  Read opened = readingStep(run, [&] {
    (plain ? run.files.history1 : run.files.history2)
        .emplace(openPreviousHistory(run.platform.fileSystem, run.historyFolder, pair));
  });
  if (opened != Read::Done) return opened == Read::RunEnded ? Next::Stop : Next::GoOn;
  TextReader& history = plain ? *run.files.history1 : *run.files.history2;
  TextWriter& copy = plain ? *run.files.workingCopy1 : *run.files.workingCopy2;
  double lines = 1;
  for (;;) {
    // The entries fill the working copy's buffer as they are read; writing the buffer out is a
    // step of its own, once a buffer.
    std::string_view left;  // an entry the full buffer had no room for
    bool more = false;
    Read filled = readingStep(run, [&] {
      while (std::optional<std::string_view> entry =
                 nextOlderEntry(history, run.config.numKeep, lines)) {
        if (!copy.bufferTextLine(*entry)) {
          left = *entry;
          more = true;
          return;
        }
      }
    });
    if (filled != Read::Done) return filled == Read::RunEnded ? Next::Stop : Next::GoOn;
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
            startWorkingCopy(fileSystem, run.historyFolder, HistoryPair::Plain, run.plainCopy));
        run.files.workingCopy2.emplace(
            startWorkingCopy(fileSystem, run.historyFolder, HistoryPair::Node, run.nodeCopy));
        run.files.workingCopy1->writeTextLine(run.entries.plain);
        run.files.workingCopy2->writeTextLine(run.entries.node);
      }) == Next::Stop) {
    return Next::Stop;
  }
  run.historyMissing = false;
  if (copyPreviousHistory(run, HistoryPair::Plain) == Next::Stop) return Next::Stop;
  return copyPreviousHistory(run, HistoryPair::Node);
}

}  // namespace vandrel
