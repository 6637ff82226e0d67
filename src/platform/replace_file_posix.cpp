// Replacing a file in one step: the new content is written beside the file under a name of its
// own, made durable, given the old file's mode and owner, and renamed over it, all through the
// folder found for it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "platform/file_calls_posix.hpp"
#include "platform/process.hpp"
#include "platform/scratch_names.hpp"

namespace vandrel {

namespace {

// A name beside the target that no other run uses: this process's id, a count and random bits,
// so runs on other machines sharing the folder differ too.
std::string scratchNameFor(const std::string& name) {
  static const unsigned process = static_cast<unsigned>(::getpid());
  static std::mt19937_64 bits{std::random_device{}() ^ process};
  static unsigned count = 0;
  char tag[40];
  std::snprintf(tag, sizeof tag, ".%x-%x-%08llx.TMP", process, ++count,
                static_cast<unsigned long long>(bits() & 0xffffffffu));
  return scratchBaseOf(name) + tag;
}

struct flock wholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

// The writer of a scratch file holds a lock on it for as long as it lives; the system drops the
// lock of a process that dies, on any machine a network file system serves.
void holdWhileWriting(int fd) {
#ifdef F_OFD_SETLK
  struct flock whole = wholeFile(F_WRLCK);
  (void)::fcntl(fd, F_OFD_SETLK, &whole);  // a file system without locks leaves the age to tell
#else
  (void)fd;
#endif
}

// Whether a living process holds the scratch file: its lock cannot be taken.
bool hasLivingWriter(int fd) {
#ifdef F_OFD_GETLK
  struct flock whole = wholeFile(F_RDLCK);
  return ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
#else
  (void)fd;
  return false;
#endif
}

// Removes the scratch files of the target that a run killed outright, or a power cut, left: those
// no living writer holds that have not changed for an hour. A writer on a machine whose clock is
// wrong keeps its file by its lock; the hour is for file systems that keep no locks.
void removeAbandonedScratchFiles(const Folder& folder, const std::string& name) {
  std::string base = scratchBaseOf(name);
  std::time_t anHourAgo = std::time(nullptr) - 3600;
  // The folder as the run first listed it: a scratch file made since is a living run's.
  std::vector<std::string> abandoned;
  for (const FolderEntry& entry : folder.entries()) {
    if (isScratchNameOf(std::string_view(entry.name), std::string_view(base))) {
      abandoned.push_back(entry.name);
    }
  }
  for (const std::string& scratchName : abandoned) {
    int scratch = ::openat(folder.fd, scratchName.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (scratch < 0) continue;  // one that cannot be looked at is left alone
    struct stat info;
    if (::fstat(scratch, &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < anHourAgo &&
        !hasLivingWriter(scratch) && ::unlinkat(folder.fd, scratchName.c_str(), 0) == 0) {
      folder.noteGone(scratchName);
    }
    ::close(scratch);
  }
}

// A file system that keeps no modes (FAT, some shares) refuses to set one; nothing is lost there.
void setMode(int fd, mode_t mode, const std::string& path) {
  if (::fchmod(fd, mode) == 0 || errno == EPERM || errno == EOPNOTSUPP) return;
  failWithErrno(errno, kWriting, path);
}

// Gives the new file what the sysop set on the old one, or what a new file gets in its folder.
void takeAttributes(int fd, const std::optional<struct stat>& old, const Folder& folder,
                    const std::string& path) {
  if (!old) {
    takeFolderOwnership(fd, folder);
    setMode(fd, newFileMode(folder), path);
    return;
  }
  giveOwnership(fd, old->st_uid, old->st_gid);
  // After the owner: a change of owner may clear the set-id bits.
  setMode(fd, old->st_mode & 07777, path);
}

class ScratchReplacement : public FileReplacement {
 public:
  ScratchReplacement(int fd, FolderRef folder, std::string scratch, const Place& target,
                     std::optional<struct stat> old, FolderFlushes& flushes)
      : fd_(fd),
        folder_(std::move(folder)),
        scratch_(std::move(scratch)),
        target_(target.name),
        path_(target.path()),
        old_(old),
        flushes_(flushes),
        noted_(noteScratchFile(folder_->fd, scratch_)) {}
  ~ScratchReplacement() override {
    if (fd_ >= 0) ::close(fd_);
    if (!done_ && !kept_ && ::unlinkat(folder_->fd, scratch_.c_str(), 0) == 0) {
      folder_->noteGone(scratch_);
    }
    forgetScratchFile(noted_);
  }

  void write(std::string_view bytes) override {
    try {
      writeAllAt(fd_, bytes, written_, path_);
    } catch (const Failure& failure) {
      lost_ = failure;
      throw;
    }
    written_ += bytes.size();
    writeBack_.after(fd_, written_);
  }

  void restart() override {
    if (::ftruncate(fd_, 0) != 0) failWithErrno(errno, kWriting, path_);
    written_ = 0;
    writeBack_ = EarlyWriteBack{};
    lost_.reset();
  }

  void sync() override {
    if (::fsync(fd_) != 0) failWithErrno(errno, kWriting, path_);
  }

  void finish() override {
    if (fd_ < 0) return;
    // Bytes that could not be written leave a text with a gap: it never takes the file's place.
    if (lost_) throw *lost_;
    takeAttributes(fd_, old_, *folder_, path_);
    sync();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failWithErrno(errno, kWriting, path_);
  }

  void commit() override {
    finish();
    if (::renameat(folder_->fd, scratch_.c_str(), folder_->fd, target_.c_str()) != 0) {
      failWithErrno(errno, kWriting, path_);
    }
    folder_->noteGone(scratch_);
    folder_->noteMade(target_);
    flushes_.note(folder_);
    done_ = true;  // in its place: nothing is left to remove
    forgetScratchFile(noted_);
    noted_ = -1;
  }

  std::uint64_t openedLength() const override { return 0; }

  std::unique_ptr<ReadableFile> readWritten() override { return readBack(fd_, path_); }

  std::optional<FileIdentity> standingAtTarget() override {
    struct stat info {};
    if (::fstatat(folder_->fd, target_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;
      failWithErrno(errno, kWriting, path_);
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
  }

  std::optional<PendingRename> pendingRename() const override {
    if (done_) return std::nullopt;
    return PendingRename{folder_->pathOf(scratch_), path_};
  }

  void keepForRecord(bool keep) override {
    kept_ = keep;
    // A signal that ends the run leaves it for the next run, too.
    if (keep) {
      forgetScratchFile(noted_);
      noted_ = -1;
    }
  }

 private:
  int fd_;
  FolderRef folder_;
  std::string scratch_;
  std::string target_;
  std::string path_;  // the target's, for what a failure says
  std::optional<struct stat> old_;
  FolderFlushes& flushes_;
  std::uint64_t written_ = 0;
  EarlyWriteBack writeBack_;
  bool done_ = false;
  bool kept_ = false;  // named by a commit record: it stays until it has taken its place
  std::optional<Failure> lost_;
  int noted_;  // the slot that has a signal remove the scratch file
};

// A device or FIFO is written as it is: renaming a file over it would put a file in its place.
class InPlaceReplacement : public FileReplacement {
 public:
  InPlaceReplacement(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~InPlaceReplacement() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) override { writeAll(fd_, bytes, path_); }

  void sync() override {}  // a device or FIFO keeps nothing to flush

  // Written where it is at its turn: there is nothing for the commit to put in place.
  void finish() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) failWithErrno(errno, kWriting, path_);
  }

  void commit() override { finish(); }

  std::uint64_t openedLength() const override { return 0; }

 private:
  int fd_;
  std::string path_;
};

// Opens the device or FIFO at place for writing, as long as it is the one that was looked at.
std::unique_ptr<FileReplacement> openInPlace(const Place& place) {
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!place.systemFollows) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::openat(place.folder->fd, place.name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
  struct stat opened {};
  bool same = ::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode);
  if (same && !place.systemFollows) {
    same = opened.st_dev == place.info.st_dev && opened.st_ino == place.info.st_ino;
  }
  if (!same) {
    ::close(fd);
    refuse(FailureNumber::PathFileAccess, kWriting, place.path(), "it changed while it was opened");
  }
  if (place.owner && opened.st_uid != *place.owner) {
    ::close(fd);
    requireOwner(place, opened.st_uid, kWriting);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<InPlaceReplacement>(fd, place.path());
}

// What replacing the file at place finds there, decided before anything is made: the old file's
// status, or that it is a device or FIFO, written where it is. Fails as replacing it would.
struct Found {
  std::optional<struct stat> old;
  bool inPlace = false;
};

Found lookBeforeReplacing(const Place& place, InPlace inPlace) {
  const Folder& folder = *place.folder;
  Found found;
  if (place.exists) {
    struct stat info = place.info;
    if (place.systemFollows && ::fstatat(folder.fd, place.name.c_str(), &info, 0) != 0) {
      failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
    }
    if (S_ISDIR(info.st_mode))
      refuse(FailureNumber::PathFileAccess, kWriting, place.path(), "a folder");
    requireOwner(place, info.st_uid, kWriting);
    if (!S_ISREG(info.st_mode)) {
      if (inPlace == InPlace::Never) {
        refuse(FailureNumber::PathFileAccess, kWriting, place.path(), "not a plain file");
      }
      found.inPlace = true;
      return found;
    }
    if (place.systemFollows) {
      refuse(FailureNumber::PathFileAccess, kWriting, place.path(),
             "a file behind a link of /proc cannot be replaced");
    }
    // A file that could not be rewritten is not replaced either.
    if (::faccessat(folder.fd, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != ENOENT) {
      failWithErrno(errno, kWriting, place.path());
    }
    found.old = info;
  } else if (place.owner) {
    const struct stat* info = folder.status();
    if (info == nullptr) failWithErrno(errno, kWriting, place.path());
    requireOwner(place, info->st_uid, kWriting);
  }
  return found;
}

}  // namespace

std::string scratchBaseOf(const std::string& name) {
  return name.substr(0, 200);
}

void probeReplacingAt(const Place& place, InPlace inPlace) {
  // A device or FIFO is opened only when it is written: opening a FIFO would reach its reader.
  if (lookBeforeReplacing(place, inPlace).inPlace) return;
  // The new content is made beside the target, in its folder.
  if (::faccessat(place.folder->fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
  }
}

std::unique_ptr<FileReplacement> startReplacingAt(const Place& place, InPlace inPlace,
                                                  FolderFlushes& flushes) {
  const Folder& folder = *place.folder;
  Found found = lookBeforeReplacing(place, inPlace);
  if (found.inPlace) return openInPlace(place);
  std::optional<struct stat> old = found.old;
  removeAbandonedScratchFiles(folder, place.name);
  for (int attempt = 0;; ++attempt) {
    std::string scratch = scratchNameFor(place.name);
    int fd = ::openat(folder.fd, scratch.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      folder.noteMade(scratch);
      holdWhileWriting(fd);
      return std::make_unique<ScratchReplacement>(fd, place.folder, scratch, place, old, flushes);
    }
    if ((errno != EEXIST && errno != EINTR) || attempt == 100) {
      failWithErrno(errno, kWriting, place.path(), FailureNumber::PathNotFound);
    }
  }
}

}  // namespace vandrel
