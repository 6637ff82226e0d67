#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "primitives/failure.hpp"
#include "primitives/file_system.hpp"
#include "primitives/path_names_posix.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FailureNumber failureFromErrno(int error, const std::string& path, bool missingIsNotFound) {
  switch (error) {
    case ENOENT: {
      struct stat info;
      if (::stat(parentOf(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return FailureNumber::PathNotFound;
      }
      // A link to something that is not there (a share not mounted) is there, not missing.
      if (::lstat(path.c_str(), &info) == 0) return FailureNumber::PathNotFound;
      return missingIsNotFound ? FailureNumber::FileNotFound : FailureNumber::PathNotFound;
    }
    case ENOTDIR:
      return FailureNumber::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return FailureNumber::PathFileAccess;
    case EROFS:
      return FailureNumber::PermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return FailureNumber::DiskFull;
    case EMFILE:
    case ENFILE:
      return FailureNumber::TooManyFiles;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return FailureNumber::BadFileName;
    case ENOMEM:
      return FailureNumber::OutOfMemory;
    default:
      return FailureNumber::DeviceIo;
  }
}

[[noreturn]] void failFromErrno(const std::string& path, bool missingIsNotFound = true) {
  fail(failureFromErrno(errno, path, missingIsNotFound));
}

class PosixReadableFile : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReadableFile() override { ::close(fd_); }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) failFromErrno(path_);
    }
  }

 private:
  int fd_;
  std::string path_;
};

class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string path, std::uint64_t length, std::uint64_t writeAt)
      : fd_(fd),
        path_(std::move(path)),
        length_(length),
        openedLength_(length),
        writeAt_(writeAt) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) override {
    if (writeAt_ < length_) {
      // Appending over a Ctrl-Z: what stood from it on is given up at the first write.
      if (::ftruncate(fd_, static_cast<off_t>(writeAt_)) != 0) failFromErrno(path_);
      length_ = writeAt_;
    }
    while (!bytes.empty()) {
      ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(writeAt_));
      if (put < 0) {
        if (errno == EINTR) continue;
        failFromErrno(path_);
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
      writeAt_ += static_cast<std::uint64_t>(put);
    }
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

 private:
  int fd_;
  std::string path_;
  std::uint64_t length_;
  std::uint64_t openedLength_;
  std::uint64_t writeAt_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }  // closing the file gives up its lock

 private:
  int fd_;
};

// Opens a regular file. The open does not wait (a FIFO without a writer would hold the run, and
// the folder's lock, for ever): a folder, FIFO, device or socket fails with 75.
int openChecked(const std::string& path, int flags, bool missingIsNotFound) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) fail(FailureNumber::PathFileAccess);  // a FIFO with no reader
    failFromErrno(path, missingIsNotFound);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(FailureNumber::PathFileAccess);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Where a name puts its file: the real path of its folder and its name in capitals.
std::optional<std::string> placeOfName(const std::string& name) {
  if (nameProblem(name)) return std::nullopt;
  std::string path = resolveName(name);
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(parentOf(path).c_str(), nullptr);
  std::string folder = real != nullptr ? real : parentOf(path);
  std::free(real);
  return folder + "/" + upperAscii(base);
}

class PosixFileSystem : public FileSystem {
 private:
  // A rename cannot cross file systems: copy beside the target first, then rename there.
  void moveAcrossDevices(const std::string& from, const std::string& to) {
    std::string beside = to + ".vandrel-new";
    auto source = openForReading(from);
    auto copy = createForWriting(beside);
    std::string buffer(64 * 1024, '\0');
    while (std::size_t got = source->read(buffer.data(), buffer.size())) {
      copy->write(std::string_view(buffer.data(), got));
    }
    copy->sync();
    copy->close();
    if (::rename(beside.c_str(), to.c_str()) != 0) {
      int error = errno;
      ::unlink(beside.c_str());
      errno = error;
      failFromErrno(to);
    }
    ::unlink(from.c_str());
  }

 public:
  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    std::string path = resolveName(name);
    return std::make_unique<PosixReadableFile>(openChecked(path, O_RDONLY, true), path);
  }

  std::unique_ptr<WritableFile> createForWriting(const std::string& name) override {
    std::string path = resolveName(name);
    int fd = openChecked(path, O_WRONLY | O_CREAT | O_TRUNC, false);
    return std::make_unique<PosixWritableFile>(fd, path, 0, 0);
  }

  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    std::string path = resolveName(name);
    int fd = openChecked(path, O_RDWR | O_CREAT, false);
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
    return std::make_unique<PosixWritableFile>(fd, path, length, start);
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

  void moveOver(const std::string& source, const std::string& target) override {
    std::string from = resolveName(source);
    std::string to = resolveName(target);
    // A file that could not be rewritten is not replaced either.
    if (::access(to.c_str(), F_OK) == 0 && ::access(to.c_str(), W_OK) != 0) failFromErrno(to);
    if (::rename(from.c_str(), to.c_str()) != 0) {
      if (errno != EXDEV) failFromErrno(from);
      moveAcrossDevices(from, to);
    }
    // The rename is durable only once the folder that holds it is. It has taken effect either
    // way, so a folder that cannot be flushed is no failure of the move.
    int folder = ::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
  }

  std::optional<std::string> placeOf(const std::string& name) override { return placeOfName(name); }

  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    std::string path = resolveName(name);
    int fd = openChecked(path, O_RDWR | O_CREAT, false);
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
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
    return std::make_unique<PosixFileLock>(fd);
  }
};

}  // namespace

std::unique_ptr<FileSystem> makeRealFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace vandrel
