/*
 * Turns descriptor calls into whole operations that either finish or fail with a numbered failure.
 * Opening runs from the link guard through the create-or-open loop to a check that the file is
 * regular, and only a file made on the way is given its folder's ownership and a mode. Errors pass
 * through one translation from errno, so errno must be untouched between the failing call and
 * failFromErrno. EarlyWriteBack and FolderFlushes keep state between calls: how far write-back has
 * been started, and which folders await a flush.
 */
#include "primitives/file_calls_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "primitives/failure.hpp"
#include "primitives/link_guard_posix.hpp"

namespace vandrel {

namespace {

// ENOENT alone does not say what is missing, so the folder is looked at first, then the name
// itself without following a link. Only when the folder stands and the name is free does
// missingIsNotFound decide.
FailureNumber failureFromErrno(int error, const std::string& path, bool missingIsNotFound) {
  if (error == ENOENT) {
    struct stat info;
    if (::stat(parentOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return FailureNumber::PathNotFound;
    }
    // A link to something that is not there (a share not mounted) is there, not missing.
    if (::lstat(path.c_str(), &info) == 0) return FailureNumber::PathNotFound;
    return missingIsNotFound ? FailureNumber::FileNotFound : FailureNumber::PathNotFound;
  }
  for (const ErrnoFailure& row : kErrnoFailures) {
    if (row.error == error) return row.number;
  }
  return FailureNumber::DeviceIo;
}

bool isLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Opens the file, creating it when missing and telling whether it did. A link to a file that is
// not there yet (a log kept elsewhere) makes that file. Every path through here ends: a name
// that keeps changing under the open fails after a hundred tries.
int openOrCreate(const std::string& path, int flags, bool& created) {
  // The first open never creates, and the second creates with O_EXCL, so success there proves that
  // this call made the file. Both opens draw on the same stale retries.
  created = false;
  std::string at = path;
  StaleRetries stale;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(at.c_str(), flags & ~(O_CREAT | O_EXCL), 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR || stale.again(errno)) continue;
    if (errno != ENOENT || !(flags & O_CREAT)) return -1;
    fd = ::open(at.c_str(), flags | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    // Kept aside because the lstat in isLink may overwrite errno. O_EXCL does not follow a link,
    // so a link that leads nowhere shows up here as EEXIST.
    int error = errno;
    if (error == EEXIST && isLink(at)) {
      at = followLinks(at);  // the file the link leads to is made where it leads
      continue;
    }
    // Another process made it meanwhile, or the open was interrupted: open what is there.
    if (error != EEXIST && error != EINTR && !stale.again(error)) {
      errno = error;
      return -1;
    }
  }
  // The error table turns EBUSY into PathFileAccess.
  errno = EBUSY;
  return -1;
}

}  // namespace

PositionalReader::~PositionalReader() {
  ::close(fd_);
}

std::size_t PositionalReader::read(char* buffer, std::size_t size) {
  StaleRetries stale;
  for (;;) {
    // pread leaves the shared offset alone, so reading here never moves the place where the
    // original descriptor writes next.
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(at_));
    if (got >= 0) {
      at_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR && !stale.again(errno)) failFromErrno(path_);
  }
}

std::optional<FileIdentity> PositionalReader::identity() const {
  return identityOfOpenFile(fd_);
}

std::unique_ptr<ReadableFile> readBack(int fd, const std::string& path) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) failFromErrno(path);
  return std::make_unique<PositionalReader>(copy, path);
}

std::optional<FileIdentity> identityOfOpenFile(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // An inode number is unique only within its device, so both are needed to tell files apart.
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// The count is never reset: one object allows ten waits of 200 ms, two seconds in all, however
// many calls share it.
bool StaleRetries::again(int error) {
  constexpr int kTries = 10;
  if (error != ESTALE || tries_ == kTries) return false;
  ++tries_;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

// Works on the text alone: "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string linkTarget(const std::string& path, const struct stat& info) {
  // The spare 256 bytes leave room for a link whose reported size is too small, as under /proc.
  // readlink adds no terminator, so its result sets the length.
  std::string target(static_cast<std::size_t>(info.st_size) + 256, '\0');
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length < 0) failFromErrno(path, false);
  target.resize(static_cast<std::size_t>(length));
  return target;
}

void failWithErrno(int error, const std::string& path, bool missingIsNotFound) {
  fail(failureFromErrno(error, path, missingIsNotFound));
}

void failFromErrno(const std::string& path, bool missingIsNotFound) {
  failWithErrno(errno, path, missingIsNotFound);
}

int openChecked(const std::string& path, int flags, bool missingIsNotFound) {
  guardLinks(path, (flags & O_ACCMODE) == O_RDONLY ? LinkUse::Read : LinkUse::Write);
  bool created = false;
  int fd = openOrCreate(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, created);
  if (fd < 0) {
    if (errno == ENXIO) fail(FailureNumber::PathFileAccess);  // a FIFO with no reader
    failFromErrno(path, missingIsNotFound);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(FailureNumber::PathFileAccess);
  }
  // O_NONBLOCK means nothing to a regular file, so it may stay.
  if (created) {
    takeFolderOwnership(fd, path);
    mode_t mode = newFileMode(path);
    if ((info.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
  }
  return fd;
}

void giveOwnership(int fd, uid_t owner, gid_t group) {
  struct stat file;
  if (::fstat(fd, &file) != 0) return;
  if (file.st_uid == owner && file.st_gid == group) return;
  if (::fchown(fd, owner, group) == 0) return;
  // An owner of -1 leaves the owner as it is, so a process that may not give the file away can
  // still change its group.
  if (file.st_gid != group) (void)::fchown(fd, static_cast<uid_t>(-1), group);
}

mode_t newFileMode(const std::string& path) {
  // Reading the umask means setting it: it is read once.
  static const mode_t mask = [] {
    mode_t now = ::umask(0);
    ::umask(now);
    return now;
  }();
  // With a umask of 022 this gives 0644, and a shared folder raises it to 0664.
  mode_t mode = 0666 & ~mask;
  struct stat folder;
  if (::stat(parentOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) &&
      (folder.st_mode & S_IWGRP)) {
    mode |= 0060;
  }
  return mode;
}

void takeFolderOwnership(int fd, const std::string& path) {
  struct stat folder;
  if (::stat(parentOf(path).c_str(), &folder) == 0) giveOwnership(fd, folder.st_uid, folder.st_gid);
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      failFromErrno(path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A short write moves the offset along: 4 of 10 bytes put at 100 leave 6 for 104. On Linux a
// descriptor opened with O_APPEND ignores the offset, so appending needs writeAll.
void writeAllAt(int fd, std::string_view bytes, std::uint64_t offset, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      failFromErrno(path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
}

void EarlyWriteBack::after(int fd, std::uint64_t written) {
#if defined(__linux__)
  constexpr std::uint64_t kStep = 4u << 20;
  // The difference is unsigned, so written must never fall below started. Totals of 3 and then 5
  // MiB start nothing at first, then the whole 5 MiB.
  if (written - started < kStep) return;
  // Only a hint to start writing: a failure shows again at the flush that ends the file.
  (void)::sync_file_range(fd, static_cast<off_t>(started), static_cast<off_t>(written - started),
                          SYNC_FILE_RANGE_WRITE);
  started = written;
#else
  (void)fd;
  (void)written;
#endif
}

void FolderFlushes::note(const std::string& path) {
  std::string folder = parentOf(path);
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    folders.push_back(folder);
  }
}

void FolderFlushes::flush() {
  for (const std::string& folder : folders) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
  // The list is emptied even of folders that could not be opened, so they are not tried again
  // until another rename notes them.
  folders.clear();
}

}  // namespace vandrel
