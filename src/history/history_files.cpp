/*
 * Carries a history through one run: a working copy is started, older entries are taken from the
 * previous file in runs, the copy is read back, and at the end it replaces the history or is
 * dropped. The optional writer handed to the last step owns the copy, and emptying it without
 * closing is what gives the copy up.
 */
#include "history/history_files.hpp"

#include <cmath>
#include <limits>

#include <string>

#include "failure/failure.hpp"
#include "text/text.hpp"

namespace vandrel {

TextWriter startWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair) {
  return TextWriter(fileSystem.startReplacing(files.history(pair), InPlace::Never));
}

TextReader openPreviousHistory(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair) {
  return TextReader(fileSystem.openForReading(files.history(pair)));
}

std::optional<OlderEntries> nextOlderEntries(TextReader& history,
                                             std::optional<std::size_t> numKeep,
                                             std::size_t listed) {
  // With 100 to keep and 40 listed, 60 more may come. The comparison comes first because the
  // subtraction is unsigned and would wrap to a huge number once listed exceeds the limit.
  std::size_t most = !numKeep            ? std::numeric_limits<std::size_t>::max()
                     : *numKeep > listed ? *numKeep - listed
                                         : 0;
  if (most == 0 || history.atEndOfFile()) return std::nullopt;
  std::size_t count = 0;
  std::string_view whole = history.nextWholeLines(kHistoryLineLimit, most, count);
  if (count > 0) return OlderEntries{whole, count, true};
  bool cut = false;
  // Reached when no whole line could be handed out in a run. This entry has no line end, which
  // withLineEnds tells whoever writes it, and it is kept to kHistoryLineLimit bytes whether or not
  // it was cut.
  return OlderEntries{history.nextLine(kHistoryLineLimit, cut), 1, false};
}

TextReader reopenWorkingCopy(TextWriter& copy) {
  return TextReader(copy.readWritten());
}

bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine) {
  firstLine = workingCopy.readTextLine();
  // A copy with a single line has no caller before this one, so nothing is compared and secondLine
  // stays as it was passed in.
  if (workingCopy.atEndOfFile()) return false;
  secondLine = workingCopy.readTextLine();
  return firstCharacters(secondLine, kRepeatCharacters) ==
         firstCharacters(newEntry, kRepeatCharacters);
}

void commitWorkingCopy(bool keepHistory, std::optional<TextWriter>& copy) {
  if (keepHistory) {
    discardWorkingCopy(copy);
  } else {
    closeFile(copy);
  }
}

void discardWorkingCopy(std::optional<TextWriter>& copy) {
  copy.reset();  // unwritten and uncommitted, its scratch file is removed
}

}  // namespace vandrel
