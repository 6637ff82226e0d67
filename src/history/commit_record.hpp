#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "files/file_system.hpp"
#include "history/board_files.hpp"

// The record of a commit under way, beside the histories (BoardFiles::record): the renames that
// put the histories and the bulletins in place, in their order. It is written and made durable
// before the first of them and removed after the last, so that a run killed among them (a power
// cut, SIGKILL) is finished by the next run, which finds the record under the board's lock before
// it reads anything: the two histories never part, and the bulletins list what they hold.
//
// The file is text: a first line "VANDREL COMMIT", then for each rename a line "S " and the new
// content's name and a line "T " and the target's, and a last line "END"; a byte below a blank,
// DEL and "%" in a name are written "%" and two hexadecimal digits. A record without its last
// line is no record.
namespace vandrel {

// A record holds at most this many renames: both histories and 99 bulletins.
inline constexpr std::size_t kRecordRenames = 2 + 99;

// Writes the record of the renames, replacing any, and makes it durable in its folder.
void writeCommitRecord(FileSystem& fileSystem, const BoardFiles& board,
                       const std::vector<PendingRename>& renames);

// The renames the board's record names; nothing where there is no record, or none whole.
std::optional<std::vector<PendingRename>> readCommitRecord(FileSystem& fileSystem,
                                                           const BoardFiles& board);

// Removes the board's record, if there is one. It never fails: a record that cannot be removed
// names only renames made already, which the next run finds nothing left of.
void removeCommitRecord(FileSystem& fileSystem, const BoardFiles& board);

}  // namespace vandrel
