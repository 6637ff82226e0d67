#pragma once

#include <string_view>

#include "history/entries.hpp"
#include "primitives/file_system.hpp"
#include "primitives/open_files.hpp"

namespace vandrel {

inline constexpr std::string_view kHistoryFile1 = "KELVORIN.1";  // plain entries, newest first
inline constexpr std::string_view kHistoryFile2 = "KELVORIN.2";  // node entries, newest first
inline constexpr std::string_view kWorkingCopy1 = "KELVORIN.TP1";
inline constexpr std::string_view kWorkingCopy2 = "KELVORIN.TP2";

// Creates both working copies, each holding its new entry as the first line; both stay open.
void startWorkingCopies(FileSystem& fileSystem, const HistoryEntries& entries, OpenFiles& files);

// Which of the two history files: 1 for the plain entries, 2 for the node entries.
enum class HistoryPair { Plain = 1, Node = 2 };

// Opens the history file of the pair and copies its entries after the new one, up to numKeep
// lines in the working copy; numKeep 0, negative or not whole sets no limit.
void copyOlderEntries(FileSystem& fileSystem, HistoryPair pair, float numKeep, OpenFiles& files);

}  // namespace vandrel
