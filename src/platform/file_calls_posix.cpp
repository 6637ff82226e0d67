/*
 * Opens, makes, writes and flushes files through the folder descriptors their places hold, and
 * turns system errors into numbered failures. openAt does the central work: it judges what the
 * lookup saw, opens the name, then has checkOpened judge the descriptor itself, so a file swapped
 * in between is still examined. A file it makes also passes through takeFolderOwnership and
 * newFileMode. Checks that refuse an open descriptor close it before they throw, so their callers
 * must not close it again.
 */
#include "platform/file_calls_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "failure/failure.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kNotAFile = "not a plain file";
constexpr std::string_view kAFolder = "a folder";

std::string_view whatItIs(mode_t mode) {
  return S_ISDIR(mode) ? kAFolder : kNotAFile;
}

[[noreturn]] void closeAndRefuse(int fd, FailureNumber number, std::string_view doing,
                                 const Place& place, std::string_view reason) {
  ::close(fd);
  refuse(number, doing, place.path(), reason);
}

constexpr std::string_view kRootsAlone =
    ", and a run as root takes what steers it from root's own files alone";

// Whether another user may put a name in the folder, or take one away.
bool othersMayWriteIn(const Folder& folder) {
  const struct stat* info = folder.status();
  // A folder whose status cannot be had counts as writable by others, so the checks built on this
  // refuse when in doubt.
  return info == nullptr || othersMayWrite(*info);
}

// The open file must be a plain file, and, past a link of another user's, that user's. As root, a
// file with a second name in a folder another user may write is refused: that user may have
// linked it there to one of root's own files.
void checkOpened(int fd, const Place& place, std::string_view doing) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    closeAndRefuse(fd, FailureNumber::PathFileAccess, doing, place, kNotAFile);
  if (!S_ISREG(info.st_mode)) {
    closeAndRefuse(fd, FailureNumber::PathFileAccess, doing, place, whatItIs(info.st_mode));
  }
  if (runsAsRoot() && info.st_nlink > 1 && othersMayWriteIn(*place.folder)) {
    closeAndRefuse(fd, FailureNumber::PathFileAccess, doing, place,
                   "it has more than one name, in a folder another user may write, and a run as "
                   "root does not use such a file");
  }
  // requireOwner knows nothing of fd, so it is closed first; the condition here is the one
  // requireOwner tests, so that call does not return.
  if (place.owner && info.st_uid != *place.owner) {
    ::close(fd);
    requireOwner(place, info.st_uid, doing);
  }
}

}  // namespace

// ENOENT is settled before the table, as its number depends on the caller. ENOSPC finds its row
// and gives DiskFull; an error with no row, such as EPIPE, gives DeviceIo.
FailureNumber failureOfErrno(int error, FailureNumber missing) {
  if (error == ENOENT) return missing;
  for (const ErrnoFailure& row : kErrnoFailures) {
    if (row.error == error) return row.number;
  }
  return FailureNumber::DeviceIo;
}

void failWithErrno(int error, std::string_view doing, const std::string& name,
                   FailureNumber missing) {
  refuse(failureOfErrno(error, missing), doing, name, std::strerror(error));
}

void refuse(FailureNumber number, std::string_view doing, const std::string& name,
            std::string_view reason) {
  fail(number, std::string(doing) + " " + name + ": " + std::string(reason));
}

// Another owner counts whatever the mode says, since an owner can change the mode. Root's file
// with mode 0664 gives false in group 0 and true in group 100.
bool othersMayWrite(const struct stat& info) {
  return info.st_uid != 0 || (info.st_mode & S_IWOTH) != 0 ||
         ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
}

void requireRootsOwn(int fd, const Place& place, std::string_view doing) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    closeAndRefuse(fd, FailureNumber::PathFileAccess, doing, place, std::strerror(errno));
  }
  std::string_view why = info.st_uid != 0       ? "it belongs to another user"
                         : othersMayWrite(info) ? "another user may write it"
                         : othersMayWriteIn(*place.folder)
                             ? "it lies in a folder another user may write"
                             : std::string_view{};
  if (!why.empty()) {
    closeAndRefuse(fd, FailureNumber::PathFileAccess, doing, place,
                   std::string(why) + std::string(kRootsAlone));
  }
}

void requireOwner(const Place& place, uid_t found, std::string_view doing) {
  if (!place.owner || found == *place.owner) return;
  refuse(FailureNumber::PathFileAccess, doing, place.path(),
         "a link there belongs to a user who does not own what it leads to, and a run as root "
         "does not follow it");
}

PositionalReader::~PositionalReader() {
  ::close(fd_);
}

std::size_t PositionalReader::read(char* buffer, std::size_t size) {
  StaleRetries stale;
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(at_));
    if (got >= 0) {
      at_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    // again returns false before it sleeps, so errno still holds the read's own error when
    // failWithErrno takes it. An interruption uses up no try.
    if (errno != EINTR && !stale.again(errno)) failWithErrno(errno, kReading, path_);
  }
}

std::optional<FileIdentity> PositionalReader::identity() const {
  return identityOfOpenFile(fd_);
}

std::unique_ptr<ReadableFile> readBack(int fd, const std::string& path) {
  // The copy shares its file offset with fd, which is why the reader keeps its own position. The
  // reader closes the copy; fd stays the caller's.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) failWithErrno(errno, kReading, path);
  return std::make_unique<PositionalReader>(copy, path);
}

std::optional<FileIdentity> identityOfOpenFile(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

bool StaleRetries::again(int error) {
  constexpr int kTries = 10;
  // Ten waits of 200 ms make the two seconds; the eleventh ESTALE returns false at once. The count
  // is not reset, so each operation needs its own object.
  if (error != ESTALE || tries_ == kTries) return false;
  ++tries_;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

int openAt(const Place& place, int flags, std::string_view doing, FailureNumber missing) {
  const int dir = place.folder->fd;
  const char* name = place.name.c_str();
  if (place.throughLink) missing = FailureNumber::PathNotFound;  // a link to nothing: a share gone
  // The first open never creates, even when asked to, so a file made further down is known to be
  // new, and just that one is given an owner and a mode.
  int base = (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!place.systemFollows) base |= O_NOFOLLOW;
  // What was there when the name was looked up is refused before it is ever opened.
  if (place.exists && !place.systemFollows) {
    // A link passes this test: the open with O_NOFOLLOW then fails with ELOOP, which is reported
    // below as a link in the file's place.
    if (!S_ISREG(place.info.st_mode) && !S_ISLNK(place.info.st_mode)) {
      refuse(FailureNumber::PathFileAccess, doing, place.path(), whatItIs(place.info.st_mode));
    }
    requireOwner(place, place.info.st_uid, doing);
  }
  StaleRetries stale;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::openat(dir, name, base, 0666);
    if (fd >= 0) {
      checkOpened(fd, place, doing);  // decided on what was opened
      return fd;
    }
    int error = errno;
    if (error == EINTR || stale.again(error)) continue;
    if (error == ELOOP && !place.systemFollows) {
      refuse(failureOfErrno(error), doing, place.path(), "a link took the file's place");
    }
    if (error != ENOENT || !(flags & O_CREAT)) failWithErrno(error, doing, place.path(), missing);
    // A file not there yet is made in its folder, which a link of another user's asks him to own.
    if (place.owner) {
      const struct stat* folder = place.folder->status();
      if (folder == nullptr) failWithErrno(errno, doing, place.path());
      requireOwner(place, folder->st_uid, doing);
    }
    fd = ::openat(dir, name, base | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      place.folder->noteMade(name);
      checkOpened(fd, place, doing);
      takeFolderOwnership(fd, *place.folder);
      mode_t mode = newFileMode(*place.folder);
      struct stat made {};
      if (::fstat(fd, &made) == 0 && (made.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
      return fd;
    }
    error = errno;
    // Another process made it meanwhile, or the open was interrupted: open what is there.
    if (error != EEXIST && error != EINTR && !stale.again(error)) {
      failWithErrno(error, doing, place.path(), FailureNumber::PathNotFound);
    }
  }
  // Reached after 100 rounds without an open, as when the file keeps appearing and vanishing
  // between the two opens. EBUSY has its row in the table, so this ends as PathFileAccess.
  failWithErrno(EBUSY, doing, place.path());
}

void giveOwnership(int fd, uid_t owner, gid_t group) {
  struct stat file;
  if (::fstat(fd, &file) != 0) return;
  if (file.st_uid == owner && file.st_gid == group) return;
  if (::fchown(fd, owner, group) == 0) return;
  // An owner of -1 leaves the owner as it is, so a process that may not give files away can still
  // pass on the group.
  if (file.st_gid != group) (void)::fchown(fd, static_cast<uid_t>(-1), group);
}

mode_t newFileMode(const Folder& folder) {
  // Reading the umask means setting it: it is read once.
  static const mode_t mask = [] {
    mode_t now = ::umask(0);
    ::umask(now);
    return now;
  }();
  mode_t mode = 0666 & ~mask;
  const struct stat* info = folder.status();
  // With a umask of 022 the base is 0644; a set-group-ID folder that its group may write raises it
  // to 0664. Without the folder's status the base stands.
  if (info != nullptr && (info->st_mode & S_ISGID) && (info->st_mode & S_IWGRP)) mode |= 0060;
  return mode;
}

void takeFolderOwnership(int fd, const Folder& folder) {
  if (const struct stat* info = folder.status()) giveOwnership(fd, info->st_uid, info->st_gid);
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      failWithErrno(errno, kWriting, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void writeAllAt(int fd, std::string_view bytes, std::uint64_t offset, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      failWithErrno(errno, kWriting, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    // The offset keeps step with the bytes left: if 4 of 10 bytes go in at 100, the next call
    // writes 6 at 104.
    offset += static_cast<std::uint64_t>(put);
  }
}

void EarlyWriteBack::after(int fd, std::uint64_t written) {
#if defined(__linux__)
  constexpr std::uint64_t kStep = 4u << 20;
  // The step is 4 MiB: at 3 MiB nothing happens, at 5 MiB the range from 0 is started, and the
  // next start waits for 9 MiB. written must not fall below started, or the unsigned difference
  // wraps.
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

void FolderFlushes::note(const FolderRef& folder) {
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    folders.push_back(folder);
  }
}

void FolderFlushes::flush() {
  for (const FolderRef& folder : folders) {
    // Opening "." through the held descriptor reaches the same folder even if its path has been
    // renamed since.
    int fd = ::openat(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
  folders.clear();
}

}  // namespace vandrel
