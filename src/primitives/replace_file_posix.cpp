// Replacing a file in one step: the new content is written beside the file under a name of its
// own, made durable, given the old file's mode and owner, and renamed over it.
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

#include "primitives/failure.hpp"
#include "primitives/file_calls_posix.hpp"
#include "primitives/file_system.hpp"
#include "primitives/link_guard_posix.hpp"
#include "primitives/process.hpp"
#include "primitives/scratch_names.hpp"

namespace vandrel {

namespace {

struct ClosesOnExit {
  int fd;
  ~ClosesOnExit() { ::close(fd); }
};

// Where the scratch files of path go, and how each of their names begins: with path's own name,
// cut to 200 bytes so that the tag after it still fits.
struct ScratchPlace {
  std::string folder;  // with its slash; empty for the current folder
  std::string base;
};

ScratchPlace scratchPlaceOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return ScratchPlace{path.substr(0, name), path.substr(name, 200)};
}

// A name beside path that no other run uses: this process's id, a count and random bits, so
// runs on other machines sharing the folder differ too.
std::string scratchNameBeside(const std::string& path) {
  static const unsigned process = static_cast<unsigned>(::getpid());
  static std::mt19937_64 bits{std::random_device{}() ^ process};
  static unsigned count = 0;
  ScratchPlace place = scratchPlaceOf(path);
  char tag[40];
  std::snprintf(tag, sizeof tag, ".%x-%x-%08llx.TMP", process, ++count,
                static_cast<unsigned long long>(bits() & 0xffffffffu));
  return place.folder + place.base + tag;
}

// Removes the scratch files beside path that a run killed outright, or a power cut, left: those
// that have not changed for an hour, which no live run on any machine is still writing.
void removeAbandonedScratchFiles(const std::string& path) {
  ScratchPlace place = scratchPlaceOf(path);
  DIR* dir = ::opendir(place.folder.empty() ? "." : place.folder.c_str());
  if (dir == nullptr) return;
  std::time_t anHourAgo = std::time(nullptr) - 3600;
  while (dirent* entry = ::readdir(dir)) {
    if (!isScratchNameOf(std::string_view(entry->d_name), std::string_view(place.base))) continue;
    struct stat info;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_mtime < anHourAgo) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Creates a scratch file beside path, exclusively: a name that is taken, by a file or a link,
// is never opened.
int createScratchBeside(const std::string& path, mode_t mode, std::string& scratch) {
  removeAbandonedScratchFiles(path);
  for (int attempt = 0;; ++attempt) {
    scratch = scratchNameBeside(path);
    int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    mode);
    if (fd >= 0) return fd;
    if ((errno != EEXIST && errno != EINTR) || attempt == 100) failFromErrno(path, false);
  }
}

// A file system that keeps no modes (FAT, some shares) refuses to set one; nothing is lost there.
void setMode(int fd, mode_t mode, const std::string& path) {
  if (::fchmod(fd, mode) == 0 || errno == EPERM || errno == EOPNOTSUPP) return;
  failFromErrno(path, false);
}

// Gives the new file what the sysop set on the old one, or what a new file gets in its folder.
void takeAttributes(int fd, const std::string& path, const std::string& target) {
  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    takeFolderOwnership(fd, target);
    setMode(fd, newFileMode(target), path);
    return;
  }
  giveOwnership(fd, old.st_uid, old.st_gid);
  // After the owner: a change of owner may clear the set-id bits.
  setMode(fd, old.st_mode & 07777, path);
}

// A file that could not be rewritten is not replaced either.
void refuseUnwritable(const std::string& target) {
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    failFromErrno(target);
  }
}

// Puts the closed scratch file in the target's place.
void renameInto(const std::string& scratch, const std::string& target, FolderFlushes& flushes) {
  if (::rename(scratch.c_str(), target.c_str()) != 0) failFromErrno(target);
  flushes.note(target);
}

class ScratchReplacement : public FileReplacement {
 public:
  ScratchReplacement(int fd, std::string scratch, std::string target, FolderFlushes& flushes)
      : fd_(fd),
        scratch_(std::move(scratch)),
        target_(std::move(target)),
        flushes_(flushes),
        noted_(noteScratchFile(scratch_)) {}
  ~ScratchReplacement() override {
    if (fd_ >= 0) ::close(fd_);
    if (!done_) ::unlink(scratch_.c_str());
    forgetScratchFile(noted_);
  }

  void write(std::string_view bytes) override {
    try {
      writeAllAt(fd_, bytes, written_, scratch_);
    } catch (const Failure& failure) {
      lost_ = failure.number;
      throw;
    }
    written_ += bytes.size();
    writeBack_.after(fd_, written_);
  }

  void restart() override {
    if (::ftruncate(fd_, 0) != 0) failFromErrno(scratch_);
    written_ = 0;
    writeBack_ = EarlyWriteBack{};
    lost_.reset();
  }

  void sync() override {
    if (::fsync(fd_) != 0) failFromErrno(scratch_);
  }

  void commit() override {
    // Bytes that could not be written leave a text with a gap: it never takes the file's place.
    if (lost_) fail(*lost_);
    takeAttributes(fd_, scratch_, target_);
    sync();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failFromErrno(scratch_);
    renameInto(scratch_, target_, flushes_);
    done_ = true;  // in its place: nothing is left to remove
    forgetScratchFile(noted_);
    noted_ = -1;
  }

  std::uint64_t openedLength() const override { return 0; }

  std::unique_ptr<ReadableFile> readWritten() override { return readBack(fd_, scratch_); }

 private:
  int fd_;
  std::string scratch_;
  std::string target_;
  FolderFlushes& flushes_;
  std::uint64_t written_ = 0;
  EarlyWriteBack writeBack_;
  bool done_ = false;
  std::optional<FailureNumber> lost_;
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

  void commit() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failFromErrno(path_);
  }

  std::uint64_t openedLength() const override { return 0; }

 private:
  int fd_;
  std::string path_;
};

std::unique_ptr<FileReplacement> openInPlace(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) fail(FailureNumber::PathFileAccess);  // a FIFO with no reader
    failFromErrno(path, false);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<InPlaceReplacement>(fd, path);
}

// A regular file or nothing yet at the target; a folder is refused, and so is anything else
// unless it may be written in place.
bool isReplaceable(const std::string& target, InPlace inPlace) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return true;
  if (S_ISREG(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode) || inPlace == InPlace::Never) fail(FailureNumber::PathFileAccess);
  return false;
}

}  // namespace

std::string followLinks(std::string path) {
  for (int hops = 0; hops < kLinkHops; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target = linkTarget(path, info);
    path = target.front() == '/' ? target : parentOf(path) + "/" + target;
  }
  fail(FailureNumber::PathNotFound);  // a loop of links
}

std::unique_ptr<FileReplacement> startReplacingPath(const std::string& path, InPlace inPlace,
                                                    FolderFlushes& flushes) {
  guardLinks(path, LinkUse::Write);
  std::string target = followLinks(path);
  if (!isReplaceable(target, inPlace)) return openInPlace(target);
  refuseUnwritable(target);
  std::string scratch;
  int fd = createScratchBeside(target, 0600, scratch);
  return std::make_unique<ScratchReplacement>(fd, scratch, target, flushes);
}

void moveOverPath(const std::string& from, const std::string& to, FolderFlushes& flushes) {
  guardLinks(to, LinkUse::Write);
  std::string target = followLinks(to);
  isReplaceable(target, InPlace::Never);
  refuseUnwritable(target);
  int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) failFromErrno(from);
  ClosesOnExit closer{fd};
  takeAttributes(fd, from, target);
  // Durable before it takes the old one's place; written long before, it is mostly on the disk.
  if (::fsync(fd) != 0) failFromErrno(from);
  if (::rename(from.c_str(), target.c_str()) == 0) {
    flushes.note(target);
    return;
  }
  if (errno != EXDEV) failFromErrno(from);
  // A rename cannot cross file systems: copy beside the target first, then rename there.
  {
    std::unique_ptr<FileReplacement> copy = startReplacingPath(target, InPlace::Never, flushes);
    int source = openChecked(from, O_RDONLY, true);
    ClosesOnExit closesSource{source};
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      ssize_t got = ::read(source, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failFromErrno(from);
      if (got == 0) break;
      copy->write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    copy->commit();
  }
  ::unlink(from.c_str());
}

}  // namespace vandrel
