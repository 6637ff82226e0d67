#pragma once

#include <string_view>

#include "history/caller.hpp"
#include "primitives/file_system.hpp"
#include "primitives/text_file.hpp"

// The drop file the BBS leaves for the run: DOOR.SYS, of which four lines are taken.
namespace vandrel {

inline constexpr std::string_view kDropFileName = "DOOR.SYS";

// Reads lines 1 to 15 of DOOR.SYS and closes it again. Line 14, the caller's password, is read
// past and never kept. Fewer than 15 lines fail with ReadPastEnd.
CallerRecord readDropFile(FileSystem& fileSystem);

// The same from an open drop file.
CallerRecord readCallerLines(TextReader& dropFile);

}  // namespace vandrel
