/*
 * Carries a history over into its working copy and settles what becomes of that copy. The older
 * entries come in batches from nextOlderEntries, whose running count of lines holds the copy to
 * numKeep. The finished copy is read back to see whether the same caller called twice in a row,
 * and is then committed or discarded.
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

namespace {

// How many more entries the working copy takes: numKeep 0, negative or not whole sets no limit.
std::size_t entriesLeft(float numKeep, double lines) {
  if (numKeep <= 0 || numKeep >= 1e15F || std::floor(numKeep) != numKeep) {
    return std::numeric_limits<std::size_t>::max();
  }
  // With numKeep 5 and the new entry already counted, 4 older ones may follow.
  double left = static_cast<double>(numKeep) - lines;
  return left > 0 ? static_cast<std::size_t>(left) : 0;
}

}  // namespace

std::optional<OlderEntries> nextOlderEntries(TextReader& history, float numKeep, double& lines) {
  std::size_t most = entriesLeft(numKeep, lines);
  // The limit is tested first, so a full copy reads no further in the history.
  if (most == 0 || history.atEndOfFile()) return std::nullopt;
  std::size_t count = 0;
  std::string_view whole = history.nextWholeLines(kHistoryLineLimit, most, count);
  if (count > 0) {
    lines += static_cast<double>(count);
    return OlderEntries{whole, count, true};
  }
  // No whole line could be taken as it stands, so one is read by itself, shortened to
  // kHistoryLineLimit if need be; the caller of this function must add its line end.
  lines += 1;
  bool cut = false;
  return OlderEntries{history.nextLine(kHistoryLineLimit, cut), 1, false};
}

TextReader reopenWorkingCopy(TextWriter& copy) {
  return TextReader(copy.readWritten());
}

bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine) {
  firstLine = workingCopy.readTextLine();
  // A single line means there is no earlier caller to compare with, and secondLine is left as it
  // was.
  if (workingCopy.atEndOfFile()) return false;
  secondLine = workingCopy.readTextLine();
  // Only 24 of the 28 name columns count, so names that differ after that are taken for the same
  // caller.
  return firstCharacters(secondLine, 24) == firstCharacters(newEntry, 24);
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
