#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "primitives/failure.hpp"
#include "primitives/file_calls_posix.hpp"
#include "primitives/file_system.hpp"
#include "primitives/link_guard_posix.hpp"
#include "primitives/mounts.hpp"
#include "primitives/path_names_posix.hpp"
#include "primitives/text.hpp"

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
      if (errno != EINTR && !stale.again(errno)) failFromErrno(path_);
    }
  }

  std::optional<FileIdentity> identity() const override { return identityOfOpenFile(fd_); }

 private:
  int fd_;
  std::string path_;
};

// A file written from its start, or, opened with O_APPEND, at its end: each write of an appended
// file lands whole after what another process appended at the same moment.
class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string path, std::uint64_t length, std::uint64_t writeAt,
                    bool append = false)
      : fd_(fd),
        path_(std::move(path)),
        length_(length),
        openedLength_(length),
        writeAt_(writeAt),
        append_(append) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) override {
    if (writeAt_ < length_) {
      // Appending over a Ctrl-Z: what stood from it on is given up at the first write.
      if (::ftruncate(fd_, static_cast<off_t>(writeAt_)) != 0) failFromErrno(path_);
      length_ = writeAt_;
    }
    if (append_) {
      writeAll(fd_, bytes, path_);
    } else {
      writeAllAt(fd_, bytes, writeAt_, path_);
    }
    writeAt_ += bytes.size();
    writeBack_.after(fd_, writeAt_);
  }

  void sync() override {
    if (::fsync(fd_) != 0) failFromErrno(path_);
  }

  void close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) failFromErrno(path_);
  }

  std::uint64_t openedLength() const override { return openedLength_; }

  std::optional<FileIdentity> identity() const override { return identityOfOpenFile(fd_); }

  std::unique_ptr<ReadableFile> readWritten() override { return readBack(fd_, path_); }

 private:
  int fd_;
  std::string path_;
  std::uint64_t length_;
  std::uint64_t openedLength_;
  std::uint64_t writeAt_;
  bool append_;
  EarlyWriteBack writeBack_;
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

// Whether the name at path still leads to the open file: not removed (it has a link) and not
// replaced by another file.
bool isFileAtName(int fd, const std::string& path) {
  struct stat open, named;
  if (::fstat(fd, &open) != 0 || open.st_nlink == 0) return false;
  if (::stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileLock() override { ::close(fd_); }  // closing the file gives up its lock
  bool stillHeld() override { return isFileAtName(fd_, path_); }

 private:
  int fd_;
  std::string path_;
};

// Waits until the lock on fd is taken; closes fd and fails when the file system refuses locks
// or the deadline passes.
void waitForLock(int fd, const std::string& path, std::chrono::steady_clock::time_point deadline) {
  while (!lockWholeFile(fd)) {
    int error = errno;
    if (error != EAGAIN && error != EACCES && error != EINTR) {
      ::close(fd);
      errno = error;
      failFromErrno(path);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      fail(FailureNumber::PathFileAccess);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Where a name puts its file: the real path of its folder and its name in capitals, for the file
// a link finally leads to, as that is the file a replacement replaces.
std::optional<std::string> placeOfName(const std::string& name) {
  if (nameProblem(name)) return std::nullopt;
  std::string path;
  try {
    path = followLinks(resolveName(name));
  } catch (const Failure&) {
    return std::nullopt;  // a loop of links names no file
  }
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(parentOf(path).c_str(), nullptr);
  std::string folder = real != nullptr ? real : parentOf(path);
  std::free(real);
  return folder + "/" + upperAscii(base);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    std::string path = resolveName(name);
    return std::make_unique<PosixReadableFile>(openChecked(path, O_RDONLY, true), path);
  }

  std::unique_ptr<WritableFile> createForWriting(const std::string& name) override {
    std::string path = resolveName(name);
    guardLinks(path, LinkUse::Create);
    // Removing what stands there first means no link or second name of another file is ever
    // written through; the exclusive create then makes sure the file is this run's own.
    for (int attempt = 0;; ++attempt) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) failFromErrno(path, false);
      int fd =
          ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      if (fd >= 0) {
        takeFolderOwnership(fd, path);
        return std::make_unique<PosixWritableFile>(fd, path, 0, 0);
      }
      if ((errno != EEXIST && errno != EINTR) || attempt == 100) failFromErrno(path, false);
    }
  }

  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override {
    return startReplacingPath(resolveName(name), inPlace, flushes_);
  }

  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    std::string path = resolveName(name);
    int fd = openChecked(path, O_RDWR | O_APPEND | O_CREAT, false);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      failFromErrno(path);
    }
    auto length = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t tailStart = length > 128 ? length - 128 : 0;
    char tail[128];
    ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(length - tailStart),
                          static_cast<off_t>(tailStart));
    if (got < 0) {
      ::close(fd);
      failFromErrno(path);
    }
    std::uint64_t start =
        appendStart(length, std::string_view(tail, static_cast<std::size_t>(got)));
    return std::make_unique<PosixWritableFile>(fd, path, length, start, true);
  }

  void deleteFile(const std::string& name) override {
    std::string path = resolveName(name);
    if (::unlink(path.c_str()) != 0) failFromErrno(path);
  }

  bool fileExists(const std::string& name) override {
    std::string path = resolveName(name);
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  std::vector<std::string> filesIn(const std::string& folder) override {
    std::vector<std::string> names;
    std::string path = folder.empty() ? "." : resolveName(folder);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = ::readdir(dir)) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
        names.emplace_back(entry->d_name);
      }
    }
    ::closedir(dir);
    return names;
  }

  std::optional<FileIdentity> identityOf(const std::string& name) override {
    struct stat info;
    if (::lstat(resolveName(name).c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
  }

  void moveOver(const std::string& source, const std::string& target) override {
    moveOverPath(resolveName(source), resolveName(target), flushes_);
  }

  void flushFolders() override { flushes_.flush(); }

  FolderState folderOf(const std::string& name) override {
    if (nameProblem(name)) return FolderState::Missing;
    std::string folder = parentOf(resolveName(name));
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return FolderState::Missing;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? FolderState::Writable
                                                      : FolderState::ReadOnly;
  }

  std::string fileSystemTypeOf(const std::string& name) override {
    if (nameProblem(name)) return {};
    char* real = ::realpath(parentOf(resolveName(name)).c_str(), nullptr);
    if (real == nullptr) return {};
    std::string folder = real;
    std::free(real);
    std::ifstream mountinfo("/proc/self/mountinfo");
    return fileSystemTypeIn(mountinfo, folder);
  }

  std::optional<std::string> placeOf(const std::string& name) override { return placeOfName(name); }

  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    std::string path = resolveName(name);
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      int fd = openChecked(path, O_RDWR | O_CREAT, false);
      waitForLock(fd, path, deadline);
      if (isFileAtName(fd, path)) return std::make_unique<PosixFileLock>(fd, path);
      // Removed or replaced while it was awaited: the lock that counts is on the file there now.
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline) fail(FailureNumber::PathFileAccess);
    }
  }

 private:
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
