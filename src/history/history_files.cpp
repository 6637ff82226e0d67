#include "history/history_files.hpp"

#include <string>

#include "primitives/text.hpp"

namespace vandrel {

namespace {

std::string historyName(const std::string& folder, HistoryPair pair) {
  return inFolder(folder, pair == HistoryPair::Plain ? kHistoryFile1 : kHistoryFile2);
}

std::string workingCopyName(const std::string& folder, HistoryPair pair) {
  return inFolder(folder, pair == HistoryPair::Plain ? kWorkingCopy1 : kWorkingCopy2);
}

}  // namespace

TextWriter startWorkingCopy(FileSystem& fileSystem, const std::string& folder, HistoryPair pair,
                            std::string_view newEntry) {
  TextWriter copy(fileSystem.createForWriting(workingCopyName(folder, pair)));
  copy.writeTextLine(newEntry);
  return copy;
}

TextReader openPreviousHistory(FileSystem& fileSystem, const std::string& folder,
                               HistoryPair pair) {
  return TextReader(fileSystem.openForReading(historyName(folder, pair)));
}

std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines) {
  if (lines == static_cast<double>(numKeep) || history.atEndOfFile()) return std::nullopt;
  lines += 1;
  return history.nextLine();
}

TextReader reopenWorkingCopy(FileSystem& fileSystem, const std::string& folder, HistoryPair pair) {
  return TextReader(fileSystem.openForReading(workingCopyName(folder, pair)));
}

bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine) {
  firstLine = workingCopy.readTextLine();
  if (workingCopy.atEndOfFile()) return false;
  secondLine = workingCopy.readTextLine();
  return firstCharacters(secondLine, 24) == firstCharacters(newEntry, 24);
}

void commitWorkingCopy(FileSystem& fileSystem, const std::string& folder, HistoryPair pair,
                       bool keepHistory) {
  if (keepHistory) {
    fileSystem.deleteFile(workingCopyName(folder, pair));
  } else {
    fileSystem.moveOver(workingCopyName(folder, pair), historyName(folder, pair));
  }
}

void discardWorkingCopies(FileSystem& fileSystem, const std::string& folder) {
  deleteIfExists(fileSystem, workingCopyName(folder, HistoryPair::Plain));
  deleteIfExists(fileSystem, workingCopyName(folder, HistoryPair::Node));
}

}  // namespace vandrel
