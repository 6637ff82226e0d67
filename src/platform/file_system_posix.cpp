#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "platform/file_calls_posix.hpp"
#include "platform/mounts.hpp"
#include "platform/path_walk_posix.hpp"
#include "platform/scratch_names.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

class PosixReadableFile : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReadableFile() override { ::close(fd_); }

  std::size_t read(char* buffer, std::size_t size) override {
    StaleRetries stale;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR && !stale.again(errno)) failWithErrno(errno, kReading, path_);
    }
  }

  std::optional<FileIdentity> identity() const override { return identityOfOpenFile(fd_); }

  std::optional<std::uint64_t> size() const override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

 private:
  int fd_;
  std::string path_;
};

// Appenders of one file take turns, so that what one finds at the file's end is still there when
// it writes: a lock on a byte far past any end, which no reader ever waits for. A file system
// without locks gives no turn, and the write goes on without it.
class AppendersTurn {
 public:
  explicit AppendersTurn(int fd) : fd_(fd) {
#ifdef F_OFD_SETLKW
    struct flock turn = byteOfTurns(F_WRLCK);
    int got;
    do {
      got = ::fcntl(fd_, F_OFD_SETLKW, &turn);
    } while (got != 0 && errno == EINTR);
    held_ = got == 0;
#endif
  }
  ~AppendersTurn() {
#ifdef F_OFD_SETLK
    if (!held_) return;
    struct flock turn = byteOfTurns(F_UNLCK);
    (void)::fcntl(fd_, F_OFD_SETLK, &turn);
#endif
  }
  AppendersTurn(const AppendersTurn&) = delete;
  AppendersTurn& operator=(const AppendersTurn&) = delete;

 private:
  static struct flock byteOfTurns(short type) {
    struct flock turn {};
    turn.l_type = type;
    turn.l_whence = SEEK_SET;
    turn.l_start = static_cast<off_t>(0x7FFFFFFF00000000LL);
    turn.l_len = 1;
    return turn;
  }
  int fd_;
  bool held_ = false;
};

// A file written at its end, opened with O_APPEND: each write lands whole after what another
// process appended at the same moment.
class PosixAppendedFile : public WritableFile {
 public:
  PosixAppendedFile(int fd, std::string path, std::uint64_t length, std::uint64_t writeAt,
                    bool startsALine)
      : fd_(fd),
        path_(std::move(path)),
        length_(length),
        openedLength_(length),
        writeAt_(writeAt),
        startsALine_(startsALine) {}
  ~PosixAppendedFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) override {
    AppendersTurn turn(fd_);
    if (writeAt_ < length_) {
      // Appending over a Ctrl-Z: what stood from it on is given up at the first write, but only
      // while the file still ends as it did when it was opened; another node that appended since
      // keeps its line.
      struct stat now {};
      if (::fstat(fd_, &now) != 0) failWithErrno(errno, kWriting, path_);
      if (static_cast<std::uint64_t>(now.st_size) == length_ &&
          ::ftruncate(fd_, static_cast<off_t>(writeAt_)) != 0) {
        failWithErrno(errno, kWriting, path_);
      }
      length_ = writeAt_;
    }
    writeAll(fd_, bytes, path_);
    writeAt_ += bytes.size();
    length_ = writeAt_;
  }

  void sync() override {
    if (::fsync(fd_) != 0) failWithErrno(errno, kWriting, path_);
  }

  void close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) failWithErrno(errno, kWriting, path_);
  }

  std::uint64_t openedLength() const override { return openedLength_; }
  bool startsALine() const override { return startsALine_; }

  std::optional<FileIdentity> identity() const override { return identityOfOpenFile(fd_); }

  std::unique_ptr<ReadableFile> readWritten() override { return readBack(fd_, path_); }

 private:
  int fd_;
  std::string path_;
  std::uint64_t length_;
  std::uint64_t openedLength_;
  std::uint64_t writeAt_;
  bool startsALine_;
};

// A byte-range lock, which NFS and SMB clients carry to the server, so that nodes on several
// machines take turns too. The open-file-description form belongs to the open file, not to the
// process, like the lock of a file on Windows. A file system that refuses locks is a failure.
bool lockWholeFile(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
#ifdef F_OFD_SETLK
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
  return ::fcntl(fd, F_SETLK, &whole) == 0;
#endif
}

// Whether the name still leads to the open file: not removed (it has a link) and not replaced by
// another file, looked up afresh.
bool isFileAtName(int fd, PathWalker& walker, const std::string& name) {
  struct stat open;
  if (::fstat(fd, &open) != 0 || open.st_nlink == 0) return false;
  try {
    Place place = walker.placeAfresh(name, kLocking);
    return place.exists && open.st_dev == place.info.st_dev && open.st_ino == place.info.st_ino;
  } catch (const Failure&) {
    return false;  // a name that no longer leads anywhere leads to no lock
  }
}

class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, PathWalker& walker, std::string name)
      : fd_(fd), walker_(walker), name_(std::move(name)) {}
  ~PosixFileLock() override { ::close(fd_); }  // closing the file gives up its lock
  bool stillHeld() override { return isFileAtName(fd_, walker_, name_); }

 private:
  int fd_;
  PathWalker& walker_;
  std::string name_;
};

// Waits until the lock on fd is taken; closes fd and fails when the file system refuses locks
// or the deadline passes.
void waitForLock(int fd, const std::string& path, std::chrono::steady_clock::time_point deadline) {
  while (!lockWholeFile(fd)) {
    int error = errno;
    if (error != EAGAIN && error != EACCES && error != EINTR) {
      ::close(fd);
      failWithErrno(error, kLocking, path);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      refuse(FailureNumber::PathFileAccess, kLocking, path, "another run held it too long");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Which file system holds the open folder, by its mount's number.
std::string fileSystemTypeOfFolder(const Folder& folder) {
  struct statx about {};
  if (::statx(folder.fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &about) != 0 ||
      !(about.stx_mask & STATX_MNT_ID)) {
    return {};
  }
  std::ifstream mountinfo("/proc/self/mountinfo");
  return fileSystemTypeOfMount(mountinfo, about.stx_mnt_id);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kReading);
    return std::make_unique<PosixReadableFile>(openAt(place, O_RDONLY, kReading), place.path());
  }

  std::unique_ptr<ReadableFile> openSysopFile(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kReading);
    int fd = openAt(place, O_RDONLY, kReading);
    if (runsAsRoot()) requireRootsOwn(fd, place, kReading);
    return std::make_unique<PosixReadableFile>(fd, place.path());
  }

  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override {
    return startReplacingAt(walker_.placeOf(name, true, kWriting), inPlace, flushes_);
  }

  void probeReplacing(const std::string& name, InPlace inPlace) override {
    probeReplacingAt(walker_.placeOf(name, true, kWriting), inPlace);
  }

  void probeAppending(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kWriting);
    if (place.exists && !place.systemFollows) {
      if (!S_ISREG(place.info.st_mode)) {
        refuse(FailureNumber::PathFileAccess, kWriting, place.path(), "not a plain file");
      }
      requireOwner(place, place.info.st_uid, kWriting);
    }
    int access = place.exists ? ::faccessat(place.folder->fd, place.name.c_str(), W_OK,
                                            AT_EACCESS | AT_SYMLINK_NOFOLLOW)
                              : ::faccessat(place.folder->fd, ".", W_OK | X_OK, AT_EACCESS);
    if (access != 0) failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
  }

  std::optional<Room> roomFor(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kWriting);
    struct statvfs disk {};
    const struct stat* folder = place.folder->status();
    if (folder == nullptr || ::fstatvfs(place.folder->fd, &disk) != 0) return std::nullopt;
    return Room{static_cast<std::uint64_t>(folder->st_dev),
                static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize};
  }

  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kWriting);
    int fd = openAt(place, O_RDWR | O_APPEND | O_CREAT, kWriting, FailureNumber::PathNotFound);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      int error = errno;
      ::close(fd);
      failWithErrno(error, kWriting, place.path());
    }
    auto length = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t tailStart = length > 128 ? length - 128 : 0;
    char tail[128];
    ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(length - tailStart),
                          static_cast<off_t>(tailStart));
    if (got < 0) {
      int error = errno;
      ::close(fd);
      failWithErrno(error, kWriting, place.path());
    }
    std::string_view last(tail, static_cast<std::size_t>(got));
    std::uint64_t start = appendStart(length, last);
    return std::make_unique<PosixAppendedFile>(fd, place.path(), length, start,
                                               startsALine(length, last, start));
  }

  bool createFlag(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kWriting);
    if (place.exists) return false;
    // A folder reached through another user's link asks him to own what is made there.
    if (place.owner) {
      const struct stat* folder = place.folder->status();
      if (folder == nullptr) failWithErrno(errno, kWriting, place.path());
      requireOwner(place, folder->st_uid, kWriting);
    }
    int fd = ::openat(place.folder->fd, place.name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) return false;
      failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
    }
    place.folder->noteMade(place.name);
    ::close(fd);
    return true;
  }

  void deleteFile(const std::string& name) override {
    Place place = walker_.placeOf(name, false, kRemoving);
    if (::unlinkat(place.folder->fd, place.name.c_str(), 0) != 0) {
      failWithErrno(errno, kRemoving, place.path());
    }
    place.folder->noteGone(place.name);
  }

  bool fileExists(const std::string& name) override {
    if (auto problem = nameProblem(name)) fail(*problem);
    std::optional<struct stat> found = whatIsAt(name);
    return found && !S_ISDIR(found->st_mode);
  }

  std::vector<std::string> filesIn(const std::string& folderName) override {
    std::vector<std::string> names;
    FolderRef folder;
    try {
      folder = walker_.folderNamed(folderName, kReading);
    } catch (const Failure&) {
      return names;  // no such folder holds no files
    }
    for (const FolderEntry& entry : folder->entries()) {
      bool file = entry.type == DT_REG;
      if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
        // A link as every name is followed: a run as root lists none it would not open.
        std::optional<struct stat> found = whatIsAt(inFolder(folderName, entry.name));
        file = found && S_ISREG(found->st_mode);
      }
      if (file) names.push_back(entry.name);
    }
    return names;
  }

  std::optional<FileIdentity> identityOf(const std::string& name) override {
    try {
      Place place = walker_.placeOf(name, false, kReading);
      if (!place.exists) return std::nullopt;
      return FileIdentity{static_cast<std::uint64_t>(place.info.st_dev),
                          static_cast<std::uint64_t>(place.info.st_ino)};
    } catch (const Failure&) {
      return std::nullopt;
    }
  }

  void flushFolders() override { flushes_.flush(); }

  FolderState folderOf(const std::string& name) override {
    if (nameProblem(name)) return FolderState::Missing;
    try {
      Place place = walker_.placeOf(name, false, kWriting);
      return ::faccessat(place.folder->fd, ".", W_OK | X_OK, AT_EACCESS) == 0
                 ? FolderState::Writable
                 : FolderState::ReadOnly;
    } catch (const Failure& failure) {
      // A folder that is there but that the run may not reach (a link root does not follow) is
      // no missing folder: its refusal is the answer.
      if (failure.number == FailureNumber::PathFileAccess) throw;
      return FolderState::Missing;
    }
  }

  std::string fileSystemTypeOf(const std::string& name) override {
    if (nameProblem(name)) return {};
    try {
      return fileSystemTypeOfFolder(*walker_.placeOf(name, false, kReading).folder);
    } catch (const Failure&) {
      return {};
    }
  }

  // The folder as the file system knows it and the name in capitals, for the file a link
  // finally leads to, as that is the file a replacement replaces.
  std::optional<std::string> placeOf(const std::string& name) override {
    if (nameProblem(name)) return std::nullopt;
    try {
      Place place = walker_.placeOf(name, true, kReading);
      const struct stat* folder = place.folder->status();
      if (folder == nullptr) return std::nullopt;
      return std::to_string(folder->st_dev) + ":" + std::to_string(folder->st_ino) + "/" +
             upperAscii(place.name);
    } catch (const Failure&) {
      return std::nullopt;  // a loop of links, a folder not there: no file's place
    }
  }

  std::string fullName(const std::string& name) override { return walker_.fullName(name); }

  bool namesTakeTheirCase() const override { return true; }

  bool finishRename(const PendingRename& rename) override {
    Place target = walker_.placeOf(rename.target, false, kWriting);
    Place scratch = walker_.placeOf(rename.scratch, false, kWriting);
    // Only a scratch file of the target, beside it: a record names nothing else.
    if (scratch.folder != target.folder ||
        !isScratchNameOf(std::string_view(scratch.name),
                         std::string_view(scratchBaseOf(target.name)))) {
      refuse(FailureNumber::PathFileAccess, kWriting, target.path(),
             "the commit record names no new content of it");
    }
    int fd = ::openat(scratch.folder->fd, scratch.name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT) return false;  // put in place already, or given up
      failWithErrno(errno, kWriting, scratch.path());
    }
    // Decided on what was opened: a plain file with no other name, and, in a folder whose entries
    // only their owners may take away (sticky, as /tmp), one the system would let this user put
    // in the target's place.
    struct stat info {};
    bool fits = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    ::close(fd);
    const struct stat* folder = target.folder->status();
    bool sticky = folder == nullptr || (folder->st_mode & S_ISVTX) != 0;
    bool mayTake = !sticky || info.st_uid == ::geteuid() ||
                   (folder != nullptr && info.st_uid == folder->st_uid) ||
                   (target.exists && info.st_uid == target.info.st_uid);
    if (!fits || !mayTake) {
      refuse(FailureNumber::PathFileAccess, kWriting, target.path(),
             "the new content the commit record names is not a file a run made");
    }
    if (::renameat(target.folder->fd, scratch.name.c_str(), target.folder->fd,
                   target.name.c_str()) != 0) {
      failWithErrno(errno, kWriting, target.path());
    }
    target.folder->noteGone(scratch.name);
    target.folder->noteMade(target.name);
    flushes_.note(target.folder);
    return true;
  }

  std::unique_ptr<FileLock> tryLockFile(const std::string& name) override {
    Place place = walker_.placeOf(name, true, kLocking);
    int fd = openAt(place, O_RDWR, kLocking);
    if (!lockWholeFile(fd)) {
      int error = errno;
      ::close(fd);
      if (error == EAGAIN || error == EACCES) return nullptr;  // another run holds it
      failWithErrno(error, kLocking, place.path());
    }
    return std::make_unique<PosixFileLock>(fd, walker_, name);
  }

  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      Place place = walker_.placeOf(name, true, kLocking);
      int fd = openAt(place, O_RDWR | O_CREAT, kLocking, FailureNumber::PathNotFound);
      waitForLock(fd, place.path(), deadline);
      if (isFileAtName(fd, walker_, name)) {
        return std::make_unique<PosixFileLock>(fd, walker_, name);
      }
      // Removed or replaced while it was awaited: the lock that counts is on the file there now.
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline) {
        refuse(FailureNumber::PathFileAccess, kLocking, place.path(), "it kept being replaced");
      }
    }
  }

 private:
  // What a name leads to, its links followed as every name's are; nothing where it leads nowhere
  // (a folder on the way not there, a loop of links, as root a link it does not follow).
  std::optional<struct stat> whatIsAt(const std::string& name) {
    try {
      Place place = walker_.placeOf(name, true, kReading);
      if (!place.exists) return std::nullopt;
      if (!place.systemFollows) return place.info;
      struct stat info;  // a link of /proc, which only the system can follow
      if (::fstatat(place.folder->fd, place.name.c_str(), &info, 0) != 0) return std::nullopt;
      return info;
    } catch (const Failure&) {
      return std::nullopt;
    }
  }

  PathWalker walker_;
  FolderFlushes flushes_;
};

}  // namespace

std::string fileNameFromCp437(std::string_view name) {
  return std::string(name);
}

std::unique_ptr<FileSystem> makeRealFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace vandrel
