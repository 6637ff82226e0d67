#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"
#include "files/text_file.hpp"
#include "history/board_files.hpp"
#include "history/entries.hpp"

// The history files and their working copies (history/board_files.hpp). A run starts the working
// copies, reads them back for the bulletins, and then commits or discards them. A working copy is
// the history's replacement, written beside the file the history's name finally stands for under
// a name of this run's own, so that no other run can ever take it for its own.
namespace vandrel {

// Starts the working copy of the pair, empty. It stays open until it is committed or discarded.
TextWriter startWorkingCopy(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair);

// Opens the previous history file of the pair for reading; a missing one fails with FileNotFound
// (53).
TextReader openPreviousHistory(FileSystem& fileSystem, const BoardFiles& files, HistoryPair pair);

// The next entries of the previous history to carry into the working copy, which lists listed
// entries so far, or nothing once it holds numKeep of them (nothing: no limit) or the history is
// at its end. As many at once as the history's buffer holds in a row as
// they are carried (whole lines, each with its CR LF, none cut), or, where the next is not such a
// line, that one entry alone without its line end. The view stays valid until the history is read
// again.
struct OlderEntries {
  std::string_view text;
  std::size_t count;
  bool withLineEnds;
};
std::optional<OlderEntries> nextOlderEntries(TextReader& history,
                                             std::optional<std::size_t> numKeep,
                                             std::size_t listed);

// What the working copy holds, read from its start through the run's own open file, never through
// its name.
TextReader reopenWorkingCopy(TextWriter& copy);

// How many characters of two entries' names must agree for a caller to repeat the one before.
inline constexpr std::size_t kRepeatCharacters = 24;

// Reads the first line of the working copy into firstLine and, when there is one, the second
// into secondLine, the caller before: yes when the first kRepeatCharacters characters of
// secondLine equal those of newEntry, the same caller calling again.
bool isRepeatCaller(TextReader& workingCopy, const std::string& newEntry, std::string& firstLine,
                    std::string& secondLine);

// Closes the working copy, which is made durable and takes its history file's place in one step,
// so the history holds its old or its new content at every instant; a history kept as it was only
// loses its working copy.
void commitWorkingCopy(bool keepHistory, std::optional<TextWriter>& copy);

// Gives up a working copy that is still open: it never takes its history's place, and giving it up
// never fails.
void discardWorkingCopy(std::optional<TextWriter>& copy);

}  // namespace vandrel
