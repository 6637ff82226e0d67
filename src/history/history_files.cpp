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

std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines) {
  if (lines == static_cast<double>(numKeep) || history.atEndOfFile()) return std::nullopt;
  lines += 1;
  bool cut = false;
  return history.nextLine(kHistoryLineLimit, cut);
}

std::optional<OlderEntries> nextOlderEntries(TextReader& history, float numKeep, double& lines) {
  // How many more the working copy takes: numKeep 0, negative or not whole sets no limit.
  std::size_t most = std::numeric_limits<std::size_t>::max();
  if (numKeep > 0 && numKeep < 1e15F && std::floor(numKeep) == numKeep) {
    if (lines >= static_cast<double>(numKeep)) return std::nullopt;
    most = static_cast<std::size_t>(static_cast<double>(numKeep) - lines);
  }
  std::size_t count = 0;
  std::string_view whole = history.nextWholeLines(kHistoryLineLimit, most, count);
  if (count > 0) {
    lines += static_cast<double>(count);
    return OlderEntries{whole, count, true};
  }
  std::optional<std::string_view> one = nextOlderEntry(history, numKeep, lines);
  if (!one) return std::nullopt;
  return OlderEntries{*one, 1, false};
}

TextReader reopenWorkingCopy(TextWriter& copy) {
  return TextReader(copy.readWritten());
}

bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine) {
  firstLine = workingCopy.readTextLine();
  if (workingCopy.atEndOfFile()) return false;
  secondLine = workingCopy.readTextLine();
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
