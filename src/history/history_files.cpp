#include "history/history_files.hpp"

#include <string>

namespace vandrel {

void startWorkingCopies(FileSystem& fileSystem, const HistoryEntries& entries, OpenFiles& files) {
  files.workingCopy1.emplace(fileSystem.createForWriting(std::string(kWorkingCopy1)));
  files.workingCopy2.emplace(fileSystem.createForWriting(std::string(kWorkingCopy2)));
  files.workingCopy1->writeTextLine(entries.plain);
  files.workingCopy2->writeTextLine(entries.node);
}

void openPreviousHistory(FileSystem& fileSystem, HistoryPair pair, OpenFiles& files) {
  bool plain = pair == HistoryPair::Plain;
  (plain ? files.history1 : files.history2)
      .emplace(fileSystem.openForReading(std::string(plain ? kHistoryFile1 : kHistoryFile2)));
}

std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines) {
  if (lines == static_cast<double>(numKeep) || history.atEndOfFile()) return std::nullopt;
  lines += 1;
  return history.nextLine();
}

}  // namespace vandrel
