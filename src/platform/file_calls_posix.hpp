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

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "platform/path_walk_posix.hpp"

// What the POSIX file system and its replacements share: errors, opening and ownership. Every
// file is opened, made, renamed and removed through the folder its place holds open.
namespace vandrel {

// How the system's errors are numbered in the error log; any other is 57. A missing file
// (ENOENT) is numbered by what was asked: 53 for a file to read, 76 for a folder on the way.
struct ErrnoFailure {
  int error;
  std::string_view name;
  FailureNumber number;
};

inline constexpr ErrnoFailure kErrnoFailures[] = {
    {.error = ENOTDIR, .name = "ENOTDIR", .number = FailureNumber::PathNotFound},
    {.error = ELOOP, .name = "ELOOP", .number = FailureNumber::PathNotFound},
    {.error = EACCES, .name = "EACCES", .number = FailureNumber::PathFileAccess},
    {.error = EPERM, .name = "EPERM", .number = FailureNumber::PathFileAccess},
    {.error = EISDIR, .name = "EISDIR", .number = FailureNumber::PathFileAccess},
    {.error = ETXTBSY, .name = "ETXTBSY", .number = FailureNumber::PathFileAccess},
    {.error = EBUSY, .name = "EBUSY", .number = FailureNumber::PathFileAccess},
    {.error = ENXIO, .name = "ENXIO", .number = FailureNumber::PathFileAccess},
    {.error = EROFS, .name = "EROFS", .number = FailureNumber::PermissionDenied},
    {.error = ENOSPC, .name = "ENOSPC", .number = FailureNumber::DiskFull},
    {.error = EDQUOT, .name = "EDQUOT", .number = FailureNumber::DiskFull},
    {.error = EFBIG, .name = "EFBIG", .number = FailureNumber::DiskFull},
    {.error = EMFILE, .name = "EMFILE", .number = FailureNumber::TooManyFiles},
    {.error = ENFILE, .name = "ENFILE", .number = FailureNumber::TooManyFiles},
    {.error = ENAMETOOLONG, .name = "ENAMETOOLONG", .number = FailureNumber::BadFileName},
    {.error = EILSEQ, .name = "EILSEQ", .number = FailureNumber::BadFileName},
    {.error = EINVAL, .name = "EINVAL", .number = FailureNumber::BadFileName},
    {.error = ENOMEM, .name = "ENOMEM", .number = FailureNumber::OutOfMemory},
    {.error = EIO, .name = "EIO", .number = FailureNumber::DeviceIo},
};

// The number of a system error; a missing file is missing.
FailureNumber failureOfErrno(int error, FailureNumber missing = FailureNumber::FileNotFound);

// Fails with the number of the error, saying what was being done to the name and the system's
// reason: "writing /srv/bbs/text/bull1.txt: No space left on device".
[[noreturn]] void failWithErrno(int error, std::string_view doing, const std::string& name,
                                FailureNumber missing = FailureNumber::FileNotFound);

// The same for something the run itself refuses, with its own reason.
[[noreturn]] void refuse(FailureNumber number, std::string_view doing, const std::string& name,
                         std::string_view reason);

// What the failures of each kind of operation say was being done.
inline constexpr std::string_view kReading = "reading";
inline constexpr std::string_view kWriting = "writing";
inline constexpr std::string_view kLocking = "locking";
inline constexpr std::string_view kRemoving = "removing";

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

// Opens the regular file at place without following a link there and without waiting (a FIFO
// without a writer would hold the run, and the lock, for ever): a folder, FIFO, device or socket
// fails with PathFileAccess (75), and so does, as root past a link of another user's, a file that
// user does not own. With O_CREAT a missing file is made, in a folder that user owns, and given the
// folder's owner and group where the process may set them. A missing file is missing (76 past a
// link).
int openAt(const Place& place, int flags, std::string_view doing,
           FailureNumber missing = FailureNumber::FileNotFound);

// Whether a user other than root may change what info describes: another user's, or writable by
// everyone or by a group other than root's.
bool othersMayWrite(const struct stat& info);

// As root, the file open at fd must be root's alone, in a folder of root's alone: else it is
// closed and refused with PathFileAccess (75).
void requireRootsOwn(int fd, const Place& place, std::string_view doing);

// Fails with PathFileAccess (75) where a link of another user's asks for an owner that found is
// not.
void requireOwner(const Place& place, uid_t found, std::string_view doing);

// Gives the open file that owner and group, as far as the process may: root may give the file
// away; another user may at least give it a group of its own.
void giveOwnership(int fd, uid_t owner, gid_t group);

// Gives a new file the owner and group of its folder, as far as the process may.
void takeFolderOwnership(int fd, const Folder& folder);

// The mode of a new file in folder: what the umask gives, and writable for the group in a folder
// shared the group way (the group may write it and passes its group on, set-group-ID), as git's
// core.sharedRepository=group does, so that a run as root never locks the group out.
mode_t newFileMode(const Folder& folder);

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
  std::vector<FolderRef> folders;
  void note(const FolderRef& folder);
  // Flushes each folder once; one that cannot be flushed holds its renames all the same.
  void flush();
};

// How the scratch files of a name begin: with the name itself, cut to 200 bytes so that the tag
// after it still fits.
std::string scratchBaseOf(const std::string& name);

// Fails as starting to replace the file at place would, and makes nothing (see
// FileSystem::probeReplacing).
void probeReplacingAt(const Place& place, InPlace inPlace);

// Starts replacing the file at place (see FileReplacement).
std::unique_ptr<FileReplacement> startReplacingAt(const Place& place, InPlace inPlace,
                                                  FolderFlushes& flushes);

}  // namespace vandrel
