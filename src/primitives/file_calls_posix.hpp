#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/failure.hpp"
#include "primitives/file_system.hpp"

// What the POSIX file system and its replacements share: errors, opening and ownership.
namespace vandrel {

std::string parentOf(const std::string& path);

// How the system's errors are numbered in the error log; any other is 57. A missing file
// (ENOENT) is 53, or 76 where its folder is missing or a link stands there that leads nowhere.
struct ErrnoFailure {
  int error;
  std::string_view name;
  FailureNumber number;
};

inline constexpr ErrnoFailure kErrnoFailures[] = {
    {ENOTDIR, "ENOTDIR", FailureNumber::PathNotFound},
    {ELOOP, "ELOOP", FailureNumber::PathNotFound},
    {EACCES, "EACCES", FailureNumber::PathFileAccess},
    {EPERM, "EPERM", FailureNumber::PathFileAccess},
    {EISDIR, "EISDIR", FailureNumber::PathFileAccess},
    {ETXTBSY, "ETXTBSY", FailureNumber::PathFileAccess},
    {EBUSY, "EBUSY", FailureNumber::PathFileAccess},
    {EROFS, "EROFS", FailureNumber::PermissionDenied},
    {ENOSPC, "ENOSPC", FailureNumber::DiskFull},
    {EDQUOT, "EDQUOT", FailureNumber::DiskFull},
    {EFBIG, "EFBIG", FailureNumber::DiskFull},
    {EMFILE, "EMFILE", FailureNumber::TooManyFiles},
    {ENFILE, "ENFILE", FailureNumber::TooManyFiles},
    {ENAMETOOLONG, "ENAMETOOLONG", FailureNumber::BadFileName},
    {EILSEQ, "EILSEQ", FailureNumber::BadFileName},
    {EINVAL, "EINVAL", FailureNumber::BadFileName},
    {ENOMEM, "ENOMEM", FailureNumber::OutOfMemory},
    {EIO, "EIO", FailureNumber::DeviceIo},
};

// Fails with the number for the error; a missing file is 53 when missingIsNotFound, else 76.
[[noreturn]] void failWithErrno(int error, const std::string& path, bool missingIsNotFound = true);
[[noreturn]] void failFromErrno(const std::string& path, bool missingIsNotFound = true);

// Reads a file from its start through a descriptor of its own, whatever else moves the offset of
// the file it was duplicated from.
class PositionalReader : public ReadableFile {
 public:
  PositionalReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PositionalReader() override;
  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<FileIdentity> identity() const override;

 private:
  int fd_;
  std::string path_;
  std::uint64_t at_ = 0;
};

// A reader of what fd holds, through a copy of the descriptor.
std::unique_ptr<ReadableFile> readBack(int fd, const std::string& path);

// Which file the open file is.
std::optional<FileIdentity> identityOfOpenFile(int fd);

// An open or read on a network file system may fail with ESTALE while the client has not yet
// seen another client's rename; it is tried again a few times over about two seconds.
class StaleRetries {
 public:
  // Whether to try again after error, having waited a little; false for any other error, and
  // once the tries are used up.
  bool again(int error);

 private:
  int tries_ = 0;
};

// Opens a regular file, as root only through links that the link's owner could have followed
// himself (guardLinks). The open does not wait (a FIFO without a writer would hold the run, and
// the lock, for ever): a folder, FIFO, device or socket fails with 75. With O_CREAT, a file made
// by the open goes to its folder's owner and group where the process may set them.
int openChecked(const std::string& path, int flags, bool missingIsNotFound);

// Gives the open file that owner and group, as far as the process may: root may give the file
// away; another user may at least give it a group of its own.
void giveOwnership(int fd, uid_t owner, gid_t group);

// Gives a new file the owner and group of its folder, as far as the process may.
void takeFolderOwnership(int fd, const std::string& path);

// The mode of a new file at path: what the umask gives, and writable for the group in a folder
// shared the group way (the group may write it and passes its group on, set-group-ID), as git's
// core.sharedRepository=group does, so that a run as root never locks the group out.
mode_t newFileMode(const std::string& path);

// Writes all of bytes where the file's offset is (the end of a file opened with O_APPEND), through
// interruptions.
void writeAll(int fd, std::string_view bytes, const std::string& path);

// Writes all of bytes at offset, through interruptions.
void writeAllAt(int fd, std::string_view bytes, std::uint64_t offset, const std::string& path);

// Starts the write-back of what a big file has been given so far, a few MiB at a time, so the
// flush at its end waits only for the tail.
struct EarlyWriteBack {
  std::uint64_t started = 0;
  void after(int fd, std::uint64_t written);
};

// The folders that renames have changed since they were last flushed.
struct FolderFlushes {
  std::vector<std::string> folders;
  void note(const std::string& path);
  // Flushes each folder once; one that cannot be flushed holds its renames all the same.
  void flush();
};

// A path leads through this many links at most; one more is taken for a loop of links.
inline constexpr int kLinkHops = 40;

// What the link at path, which lstat described as info, holds.
std::string linkTarget(const std::string& path, const struct stat& info);

// The file a path finally stands for: a link is followed to its end, where a file that is not
// there yet would be made. A loop of links fails with 76.
std::string followLinks(std::string path);

// Starts replacing the file at path, which resolveName has spelled already.
std::unique_ptr<FileReplacement> startReplacingPath(const std::string& path, InPlace inPlace,
                                                    FolderFlushes& flushes);
// Moves the file at from over the file at to, which resolveName has spelled already.
void moveOverPath(const std::string& from, const std::string& to, FolderFlushes& flushes);

}  // namespace vandrel
