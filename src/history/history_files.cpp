#include "history/history_files.hpp"

#include <string>

namespace vandrel {

namespace {

std::string historyName(const std::string& folder, HistoryPair pair) {
  return inFolder(folder, pair == HistoryPair::Plain ? kHistoryFile1 : kHistoryFile2);
}

std::string workingCopyName(const std::string& folder, HistoryPair pair) {
  return inFolder(folder, pair == HistoryPair::Plain ? kWorkingCopy1 : kWorkingCopy2);
}

}  // namespace

void startWorkingCopies(FileSystem& fileSystem, const std::string& folder,
                        const HistoryEntries& entries, OpenFiles& files) {
  files.workingCopy1.emplace(
      fileSystem.createForWriting(workingCopyName(folder, HistoryPair::Plain)));
  files.workingCopy2.emplace(
      fileSystem.createForWriting(workingCopyName(folder, HistoryPair::Node)));
  files.workingCopy1->writeTextLine(entries.plain);
  files.workingCopy2->writeTextLine(entries.node);
}

void openPreviousHistory(FileSystem& fileSystem, const std::string& folder, HistoryPair pair,
                         OpenFiles& files) {
  (pair == HistoryPair::Plain ? files.history1 : files.history2)
      .emplace(fileSystem.openForReading(historyName(folder, pair)));
}

std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines) {
  if (lines == static_cast<double>(numKeep) || history.atEndOfFile()) return std::nullopt;
  lines += 1;
  return history.nextLine();
}

void reopenWorkingCopies(FileSystem& fileSystem, const std::string& folder, OpenFiles& files) {
  closeAllFiles(files);
  files.readCopy1.emplace(fileSystem.openForReading(workingCopyName(folder, HistoryPair::Plain)));
  files.readCopy2.emplace(fileSystem.openForReading(workingCopyName(folder, HistoryPair::Node)));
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
