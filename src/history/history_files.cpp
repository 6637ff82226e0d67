#include "history/history_files.hpp"

#include <string>

namespace vandrel {

void startWorkingCopies(FileSystem& fileSystem, const HistoryEntries& entries, OpenFiles& files) {
  files.workingCopy1.emplace(fileSystem.createForWriting(std::string(kWorkingCopy1)));
  files.workingCopy2.emplace(fileSystem.createForWriting(std::string(kWorkingCopy2)));
  files.workingCopy1->writeTextLine(entries.plain);
  files.workingCopy2->writeTextLine(entries.node);
}

void copyOlderEntries(FileSystem& fileSystem, HistoryPair pair, float numKeep, OpenFiles& files) {
  bool plain = pair == HistoryPair::Plain;
  std::optional<TextReader>& history = plain ? files.history1 : files.history2;
  TextWriter& copy = plain ? *files.workingCopy1 : *files.workingCopy2;
  history.emplace(fileSystem.openForReading(std::string(plain ? kHistoryFile1 : kHistoryFile2)));
  double limit = numKeep;
  if (limit == 1) return;
  for (double counter = 1; !history->atEndOfFile();) {
    copy.writeTextLine(history->nextLine());
    counter += 1;
    if (counter == limit) return;
  }
}

}  // namespace vandrel
