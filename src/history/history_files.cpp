#include "history/history_files.hpp"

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
