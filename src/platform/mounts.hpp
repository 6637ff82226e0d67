#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

// The mounts of the machine as /proc/self/mountinfo lists them, one a line: the mount's number and
// other ids, the mount point, options, then " - ", the file system's type and its source.
namespace vandrel {

// The type of the file system of the mount with that number (the first field of its line). Empty
// when no line has it.
std::string fileSystemTypeOfMount(std::istream& mountinfo, std::uint64_t mount);

// Whether a file system of that type keeps every lock within the one mount that takes it, so that
// nodes on other machines are never kept out: sshfs, smbnetfs and bindfs grant every lock.
bool keepsLocksToItself(std::string_view type);

}  // namespace vandrel
