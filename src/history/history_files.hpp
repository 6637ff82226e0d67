#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/entries.hpp"
#include "primitives/file_system.hpp"
#include "primitives/open_files.hpp"

// The history files and their working copies, all in one folder: the run's own, or the folder
// that HISTORYDIR= names for every node. A run starts the working copies, reopens them for the
// bulletins, and then commits or discards them.
namespace vandrel {

inline constexpr std::string_view kHistoryFile1 = "KELVORIN.1";  // plain entries, newest first
inline constexpr std::string_view kHistoryFile2 = "KELVORIN.2";  // node entries, newest first
inline constexpr std::string_view kWorkingCopy1 = "KELVORIN.TP1";
inline constexpr std::string_view kWorkingCopy2 = "KELVORIN.TP2";

// Which of the two history files: 1 for the plain entries, 2 for the node entries.
enum class HistoryPair { Plain = 1, Node = 2 };

// Creates both working copies, each holding its new entry as the first line; both stay open.
void startWorkingCopies(FileSystem& fileSystem, const std::string& folder,
                        const HistoryEntries& entries, OpenFiles& files);

// Opens the previous history file of the pair for reading; a missing one fails with 53.
void openPreviousHistory(FileSystem& fileSystem, const std::string& folder, HistoryPair pair,
                         OpenFiles& files);

// The next entry of the previous history to carry into the working copy, which holds lines
// lines so far, or nothing once it holds numKeep lines or the history is at its end; numKeep 0,
// negative or not whole sets no limit. The view stays valid until the history is read again.
std::optional<std::string_view> nextOlderEntry(TextReader& history, float numKeep, double& lines);

// Closes every open file and opens both working copies for reading.
void reopenWorkingCopies(FileSystem& fileSystem, const std::string& folder, OpenFiles& files);

// The working copy is made durable and takes its history file's place in one step, so the
// history holds its old or its new content at every instant; a history kept as it was only
// loses its working copy.
void commitWorkingCopy(FileSystem& fileSystem, const std::string& folder, HistoryPair pair,
                       bool keepHistory);

// Deletes the working copies that are there.
void discardWorkingCopies(FileSystem& fileSystem, const std::string& folder);

}  // namespace vandrel
