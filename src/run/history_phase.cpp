#include "run/history_phase.hpp"

#include "history/entries.hpp"
#include "history/history_files.hpp"

namespace vandrel {

namespace {

// Reading the previous history takes the history's own route when it fails; writing the working
// copy is a failure like any other, so a full disk never passes for an unreadable history. Stop
// when the run ended on the way; the trap's answer GivenUp leaves the rest of this history out.
Next copyPreviousHistory(Run& run, History& history) {
  TrapSubject subject{&history, {}};
  TextReader& previous = *history.previous;
  TextWriter& copy = *history.workingCopy;
  for (;;) {
    // The entries fill the working copy's buffer as they are read; writing the buffer out is a
    // step of its own, once a buffer.
    std::optional<OlderEntries> left;  // entries the full buffer had no room for
    Next filled = runStep(
        run, TrapZone::HistoryMissing,
        [&] {
          while (std::optional<OlderEntries> entries =
                     nextOlderEntries(previous, run.config.numKeep, history.listed)) {
            bool taken = entries->withLineEnds ? copy.bufferBytes(entries->text)
                                               : copy.bufferTextLine(entries->text);
            if (!taken) {
              left = entries;
              return;
            }
            history.listed += entries->count;
          }
        },
        subject);
    if (filled != Next::GoOn) return filled == Next::Stop ? Next::Stop : Next::GoOn;
    if (!left) return Next::GoOn;
    auto write = [&] {
      if (left->withLineEnds) {
        copy.writeBytes(left->text);
      } else {
        copy.writeTextLine(left->text);
      }
    };
    if (runStep(run, TrapZone::Logged, write) == Next::Stop) return Next::Stop;
    history.listed += left->count;
  }
}

}  // namespace

Next buildWorkingCopies(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  // A rebuild adds no caller: the working copies hold the histories as they stand.
  if (!run.options.rebuild && runStep(run, TrapZone::Logged, [&] {
                                HistoryEntries entries =
                                    formatHistoryEntries(run.caller, run.platform.clock);
                                for (History& history : run.histories)
                                  history.entry = entries.of(history.pair);
                              }) == Next::Stop) {
    return Next::Stop;
  }
  // A history that is there but cannot be read gets no working copy: it and its bulletins keep
  // what they hold.
  run.historyMissing = false;
  for (History& history : run.histories) {
    auto open = [&] {
      history.previous.emplace(openPreviousHistory(fileSystem, run.board, history.pair));
      history.readFrom = history.previous->identity();
    };
    if (runStep(run, TrapZone::HistoryMissing, open, TrapSubject{&history, {}}) == Next::Stop) {
      return Next::Stop;
    }
  }
  if (runStep(run, TrapZone::Logged, [&] {
        // Both are made before either is written.
        for (History& history : run.histories) {
          if (!history.unreadable) {
            history.workingCopy.emplace(startWorkingCopy(fileSystem, run.board, history.pair));
          }
        }
        for (History& history : run.histories) {
          if (history.workingCopy && !run.options.rebuild) {
            history.workingCopy->writeTextLine(history.entry);
            history.listed = 1;
          }
        }
      }) == Next::Stop) {
    return Next::Stop;
  }
  for (History& history : run.histories) {
    if (!history.previous || !history.workingCopy) continue;
    if (copyPreviousHistory(run, history) == Next::Stop) return Next::Stop;
  }
  return Next::GoOn;
}

}  // namespace vandrel
