#include "history/history_files.hpp"

#include <string>

#include "primitives/failure.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

// Whether the file is this run's working copy, as far as the file system can tell.
bool isOwn(const WorkingCopy& made, const std::optional<FileIdentity>& found) {
  return !made.identity || found == made.identity;
}

}  // namespace

TextWriter startWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair,
                            WorkingCopy& made) {
  TextWriter copy(fileSystem.createForWriting(files.workingCopy(pair)));
  made = WorkingCopy{true, copy.identity()};
  return copy;
}

TextReader openPreviousHistory(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair) {
  return TextReader(fileSystem.openForReading(files.history(pair)));
}

std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines) {
  if (lines == static_cast<double>(numKeep) || history.atEndOfFile()) return std::nullopt;
  lines += 1;
  return history.nextLine();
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

void commitWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair,
                       bool keepHistory, std::optional<TextWriter>& copy, const WorkingCopy& made) {
  const std::string& name = files.workingCopy(pair);
  // Still open, the run's own file cannot have been replaced by another with the same number.
  if (!isOwn(made, fileSystem.identityOf(name))) fail(FailureNumber::FileNotFound);
  closeFile(copy);
  if (keepHistory) {
    fileSystem.deleteFile(name);
  } else {
    fileSystem.moveOver(name, files.history(pair));
  }
}

void discardWorkingCopies(FileSystem& fileSystem, const BoardFiles& files, const WorkingCopy& plain,
                          const WorkingCopy& node) {
  for (auto [pair, made] : {std::pair{HistoryPair::Plain, &plain}, {HistoryPair::Node, &node}}) {
    const std::string& copy = files.workingCopy(pair);
    if (made->made && !isOwn(*made, fileSystem.identityOf(copy))) continue;  // another run's
    deleteIfExists(fileSystem, copy);
  }
}

}  // namespace vandrel
