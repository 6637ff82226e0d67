#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/configuration.hpp"
#include "config/drop_file_formats.hpp"
#include "files/file_system.hpp"
#include "files/text_file.hpp"
#include "history/caller.hpp"
#include "history/entries.hpp"

// Reading the caller from the drop file the board left (config/drop_file_formats.hpp).
namespace vandrel {

// A drop file's line is kept to what a history entry carries of it, in characters: the entry's
// columns before the location take 50. A line is read up to as many bytes as that many
// characters of UTF-8 can take.
inline constexpr std::size_t kDropFileFieldLimit = kHistoryLineLimit - 50;
inline constexpr std::size_t kDropFileLineBytes = kDropFileFieldLimit * 4;

// A drop file a run reads: its name as it stands on the disk, and its format.
struct DropFile {
  std::string name;
  const DropFileFormat* format;
};

// The drop file in the run's folder: DOOR.SYS when it is there, else the first of the other
// formats found; nothing when there is none.
std::optional<DropFile> findDropFile(FileSystem& fileSystem);

// The drop file of the run: the one DROPFILE= names, else the one found in the run's folder.
std::optional<DropFile> dropFileOf(FileSystem& fileSystem, const Configuration& config);

// The drop file as the check and the help name it: its name, and its format where that differs.
std::string dropFileText(const DropFile& dropFile);

// Opens the drop file for reading its caller: one saved as UTF-16 (Windows PowerShell writes text
// so) is read as its text.
TextReader openDropFile(FileSystem& fileSystem, const DropFile& dropFile);

// Reads the caller from the drop file and closes it again: the handle or the real name as
// CALLERNAME= chooses (where the format has both; a blank one gives the other, but for DOOR.SYS's
// real name), and the node NODE= gives where the file has none (or 1). A password on its line is
// read past and never kept. A file of fewer lines than its format has fails with ReadPastEnd.
CallerRecord readDropFile(FileSystem& fileSystem, const DropFile& dropFile,
                          const Configuration& config);

// The same from an open drop file of that name. A file of fewer lines than its format has fails
// with ReadPastEnd, saying how many it has.
CallerRecord readCallerLines(TextReader& file, const DropFile& dropFile,
                             const Configuration& config);

}  // namespace vandrel
