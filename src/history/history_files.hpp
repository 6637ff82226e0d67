#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/board_files.hpp"
#include "history/entries.hpp"
#include "primitives/file_system.hpp"
#include "primitives/text_file.hpp"

// The history files and their working copies (history/board_files.hpp). A run starts the working
// copies, reads them back for the bulletins, and then commits or discards them.
namespace vandrel {

// A working copy this run has made, and which file it is: a run reads back, commits and deletes
// only the file it wrote itself, never whatever another run put at the name.
struct WorkingCopy {
  bool made = false;
  std::optional<FileIdentity> identity;  // nothing where the file system cannot tell
};

// Creates the working copy of the pair, empty; made tells which file it is. It stays open until it
// is committed or discarded, so that its file is never taken for another.
TextWriter startWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair,
                            WorkingCopy& made);

// Opens the previous history file of the pair for reading; a missing one fails with 53.
TextReader openPreviousHistory(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair);

// The next entry of the previous history to carry into the working copy, which holds lines
// lines so far, or nothing once it holds numKeep lines or the history is at its end; numKeep 0,
// negative or not whole sets no limit. The view stays valid until the history is read again.
std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines);

// What the working copy holds, read from its start through the run's own open file, never through
// its name.
TextReader reopenWorkingCopy(TextWriter& copy);

// Reads the first line of the working copy into firstLine and, when there is one, the second
// into secondLine, the caller before: yes when the first 24 characters of secondLine equal those
// of newEntry, the same caller calling again.
bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine);

// Closes the working copy, which is made durable and takes its history file's place in one step,
// so the history holds its old or its new content at every instant; a history kept as it was only
// loses its working copy. A file at its name that is not the one this run made fails with 53.
void commitWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair,
                       bool keepHistory, std::optional<TextWriter>& copy, const WorkingCopy& made);

// Deletes the working copies that are there, before they are closed: the ones this run made, or,
// before it made any, those an earlier run left.
void discardWorkingCopies(FileSystem& fileSystem, const BoardFiles& files, const WorkingCopy& plain,
                          const WorkingCopy& node);

}  // namespace vandrel
