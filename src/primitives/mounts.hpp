#pragma once

#include <istream>
#include <string>
#include <string_view>

// The mounts of the machine as /proc/self/mountinfo lists them, one a line: ids, the mount point
// as the fifth field (a blank written \040), options, then " - ", the file system's type and its
// source.
namespace vandrel {

// The type of the file system that holds path, an absolute path without links: the mount whose
// mount point is the longest that path lies within. Empty when none does.
std::string fileSystemTypeIn(std::istream& mountinfo, std::string_view path);

// Whether a file system of that type keeps every lock within the one mount that takes it, so that
// nodes on other machines are never kept out: sshfs, smbnetfs and bindfs grant every lock.
bool keepsLocksToItself(std::string_view type);

}  // namespace vandrel
