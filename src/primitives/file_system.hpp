#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The file system as the program reaches it. Every operation throws a Failure on error; names
// are relative to the current folder unless they hold a path, a backslash counts as a path
// separator, and an existing file whose name differs only in the case of ASCII letters is used.
namespace vandrel {

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to size bytes; returns 0 only at the physical end of the file.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Makes everything written so far durable on the disk.
  virtual void sync() = 0;
  // Closes the file; a later write is a programming error.
  virtual void close() = 0;
  // Length in bytes when the file was opened.
  virtual std::uint64_t openedLength() const = 0;
};

// An exclusive lock held on a file; released when destroyed, and by the system when the process
// dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<ReadableFile> openForReading(const std::string& name) = 0;
  // Creates the file, or empties it when it exists.
  virtual std::unique_ptr<WritableFile> createForWriting(const std::string& name) = 0;
  // Creates the file empty when missing. When a Ctrl-Z byte stands within its last 128 bytes,
  // writing starts at the first such byte, which is overwritten with what follows it.
  virtual std::unique_ptr<WritableFile> openForAppending(const std::string& name) = 0;
  virtual void deleteFile(const std::string& name) = 0;
  virtual bool fileExists(const std::string& name) = 0;
  // Puts source in the place of target in one step, replacing target; source is gone after.
  virtual void moveOver(const std::string& source, const std::string& target) = 0;
  // Where the name puts its file, as the same text for every name that the file system takes for
  // the same file (case, separators, links to its folder); nothing for a name that names no file.
  virtual std::optional<std::string> placeOf(const std::string& name) = 0;
  // Locks the file, created when missing and never deleted, against every other process;
  // waits up to wait for one that holds it, then fails with PathFileAccess.
  virtual std::unique_ptr<FileLock> lockFile(const std::string& name,
                                             std::chrono::milliseconds wait) = 0;
};

// Deletes the file when it is there; a missing file is no failure.
void deleteIfExists(FileSystem& fileSystem, std::string_view name);

// Where appending starts in a file of length fileLength whose last bytes are tail: the first
// Ctrl-Z within the last 128 bytes, or the end.
std::uint64_t appendStart(std::uint64_t fileLength, std::string_view tail);

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> makeRealFileSystem();

}  // namespace vandrel
