#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "primitives/cp437.hpp"
#include "primitives/failure.hpp"
#include "primitives/file_system.hpp"

namespace vandrel {

namespace {

// Names are UTF-8 inside the program (a configuration in code page 437 has its names turned into
// it as it is read); Windows wants UTF-16.
std::wstring wideName(const std::string& name) {
  if (name.empty()) fail(FailureNumber::BadFileNameOrNumber);
  if (name.find('\0') != std::string::npos) fail(FailureNumber::BadFileName);
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
  return wide;
}

FailureNumber failureFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FailureNumber::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FailureNumber::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DIRECTORY:
      return FailureNumber::PathFileAccess;
    case ERROR_WRITE_PROTECT:
      return FailureNumber::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureNumber::DiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FailureNumber::TooManyFiles;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
      return FailureNumber::BadFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureNumber::OutOfMemory;
    case ERROR_NOT_READY:
      return FailureNumber::DiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return FailureNumber::DiskMedia;
    default:
      return FailureNumber::DeviceIo;
  }
}

// The full path of a name, as Windows matches it; empty when it has none.
std::wstring fullName(const std::wstring& name) {
  DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return full;
}

[[noreturn]] void failFromLastError() {
  fail(failureFromError(::GetLastError()));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openChecked(const std::wstring& name, DWORD access, DWORD disposition,
                   DWORD share = kShareAll) {
  HANDLE file = ::CreateFileW(name.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A folder where a file is wanted.
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      fail(FailureNumber::PathFileAccess);
    }
    // A link to something that is not there (a share not mounted) is there, not missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && error == ERROR_FILE_NOT_FOUND) {
      fail(FailureNumber::PathNotFound);
    }
    fail(failureFromError(error));
  }
  // Only files on a disk: a device (NUL, CON, COM1) or a pipe could hold the run for ever.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    fail(FailureNumber::PathFileAccess);
  }
  return file;
}

// Writes all of bytes at the file's position, a gigabyte at most a call.
void writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), chunk, &put, nullptr)) failFromLastError();
    bytes.remove_prefix(put);
  }
}

// Which file an open handle is: its volume and its number on the volume.
std::optional<FileIdentity> identityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE file) : file_(file) {}
  ~WindowsReadableFile() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!::ReadFile(file_, buffer, static_cast<DWORD>(size), &got, nullptr)) failFromLastError();
    return got;
  }
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

 private:
  HANDLE file_;
};

// Reads a file from its start through a handle of its own, at offsets of its own.
class PositionalReader : public ReadableFile {
 public:
  explicit PositionalReader(HANDLE file) : file_(file) {}
  ~PositionalReader() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(at_);
    at.OffsetHigh = static_cast<DWORD>(at_ >> 32);
    DWORD got = 0;
    if (!::ReadFile(file_, buffer, static_cast<DWORD>(size), &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      failFromLastError();
    }
    at_ += got;
    return got;
  }
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

 private:
  HANDLE file_;
  std::uint64_t at_ = 0;
};

// A file written from its start, or, opened for appending only, at its end: each write of an
// appended file lands whole after what another process appended at the same moment.
class WindowsWritableFile : public WritableFile {
 public:
  WindowsWritableFile(HANDLE file, std::uint64_t length, std::uint64_t writeAt,
                      std::wstring appendTo = {})
      : file_(file),
        length_(length),
        openedLength_(length),
        writeAt_(writeAt),
        appendTo_(std::move(appendTo)) {}
  ~WindowsWritableFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  void write(std::string_view bytes) override {
    if (!appendTo_.empty()) {
      // Appenders take turns: not every Windows file system (nor wine) makes an appending write
      // one step. The lock is on a byte far past any end, so readers never wait for it.
      OVERLAPPED turn{};
      turn.Offset = 0;
      turn.OffsetHigh = 0x7FFFFFFF;
      if (!::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn)) failFromLastError();
      struct Unlocks {
        HANDLE file;
        OVERLAPPED& turn;
        ~Unlocks() { ::UnlockFileEx(file, 0, 1, 0, &turn); }
      } unlocks{file_, turn};
      if (writeAt_ < length_) cutAt(writeAt_);
      length_ = writeAt_;
      writeAll(file_, bytes);
      writeAt_ += bytes.size();
      return;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(writeAt_);
    if (!::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) failFromLastError();
    writeAll(file_, bytes);
    writeAt_ += bytes.size();
  }

  void sync() override {
    if (!::FlushFileBuffers(file_)) failFromLastError();
  }

  void close() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE && !::CloseHandle(file)) failFromLastError();
  }

  std::uint64_t openedLength() const override { return openedLength_; }
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

  std::unique_ptr<ReadableFile> readWritten() override {
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, file_, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      failFromLastError();
    }
    return std::make_unique<PositionalReader>(copy);
  }

 private:
  // Appending over a Ctrl-Z: what stood from it on is given up at the first write, through a
  // handle that may cut the file, which the appending one may not.
  void cutAt(std::uint64_t length) {
    HANDLE cutter = ::CreateFileW(appendTo_.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (cutter == INVALID_HANDLE_VALUE) failFromLastError();
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    bool cut = ::SetFilePointerEx(cutter, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(cutter);
    DWORD error = ::GetLastError();
    ::CloseHandle(cutter);
    if (!cut) fail(failureFromError(error));
  }

  HANDLE file_;
  std::uint64_t length_;
  std::uint64_t openedLength_;
  std::uint64_t writeAt_;
  std::wstring appendTo_;  // the name of a file opened for appending only
};

class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE file) : file_(file) {}
  ~WindowsFileLock() override { ::CloseHandle(file_); }  // closing the file gives up its lock
  // Held open without delete sharing, the lock file can be neither removed nor replaced.
  bool stillHeld() override { return true; }

 private:
  HANDLE file_;
};

// Copies source over target in place, for a target that another program holds open. A read or a
// write that fails fails the copy; source is gone either way.
void rewriteInPlace(const std::wstring& source, const std::wstring& target) {
  struct RemovesSource {
    const std::wstring& source;
    ~RemovesSource() { ::DeleteFileW(source.c_str()); }
  } removesSource{source};
  HANDLE from = openChecked(source, GENERIC_READ, OPEN_EXISTING);
  HANDLE to = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    ::CloseHandle(from);
    fail(failureFromError(error));
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = ::SetEndOfFile(to);
  while (ok) {
    DWORD got = 0;
    ok = ::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    if (!ok || got == 0) break;
    DWORD put = 0;
    ok = ::WriteFile(to, buffer.data(), got, &put, nullptr) && put == got;
  }
  ok = ok && ::FlushFileBuffers(to);
  DWORD error = ::GetLastError();
  ::CloseHandle(from);
  ::CloseHandle(to);
  if (!ok) fail(failureFromError(error));
}

// A name beside target that no other run uses: this process's id, a count and the clock.
std::wstring scratchNameBeside(const std::wstring& target) {
  static unsigned count = 0;
  unsigned number = ++count;
  wchar_t tag[64];
  ::swprintf(tag, 64, L".%lx-%x-%08llx.TMP", ::GetCurrentProcessId(), number,
             static_cast<unsigned long long>(::GetTickCount64() ^ (number * 2654435761u)));
  return target + tag;
}

// Moves source over target, waiting up to a second for another program (a board showing the
// file to a caller) that holds target open; the error of the last try, or 0.
DWORD moveWaiting(const std::wstring& source, const std::wstring& target) {
  DWORD error = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
    ::Sleep(50);
  }
  return error;
}

// A file that could not be rewritten is not replaced either.
bool isReadOnly(const std::wstring& name) {
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Puts source in target's place; a target still held open is rewritten in place where that is
// allowed. Source is gone either way.
void moveInto(const std::wstring& source, const std::wstring& target, InPlace inPlace) {
  DWORD error = isReadOnly(target) ? ERROR_ACCESS_DENIED : moveWaiting(source, target);
  if (error == 0) return;
  bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
  if (inPlace == InPlace::WhenNeeded && held && !isReadOnly(target)) {
    rewriteInPlace(source, target);
    return;
  }
  ::DeleteFileW(source.c_str());
  fail(failureFromError(error));
}

class WindowsReplacement : public FileReplacement {
 public:
  WindowsReplacement(HANDLE file, std::wstring scratch, std::wstring target, InPlace inPlace)
      : file_(file), scratch_(std::move(scratch)), target_(std::move(target)), inPlace_(inPlace) {}
  ~WindowsReplacement() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!done_) ::DeleteFileW(scratch_.c_str());
  }

  void write(std::string_view bytes) override {
    try {
      writeAll(file_, bytes);
    } catch (const Failure& failure) {
      lost_ = failure.number;
      throw;
    }
  }

  void sync() override {
    if (!::FlushFileBuffers(file_)) failFromLastError();
  }

  std::unique_ptr<ReadableFile> readWritten() override {
    return std::make_unique<WindowsReadableFile>(
        openChecked(scratch_, GENERIC_READ, OPEN_EXISTING));
  }

  void close() override {
    // Bytes that could not be written leave a text with a gap: it never takes the file's place.
    if (lost_) fail(*lost_);
    sync();
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) failFromLastError();
    done_ = true;
    moveInto(scratch_, target_, inPlace_);
  }

  std::uint64_t openedLength() const override { return 0; }

 private:
  HANDLE file_;
  std::wstring scratch_;
  std::wstring target_;
  InPlace inPlace_;
  bool done_ = false;
  std::optional<FailureNumber> lost_;
};

// A device (NUL, a printer) is written as it is: no file is ever put in its place.
class DeviceReplacement : public FileReplacement {
 public:
  explicit DeviceReplacement(HANDLE file) : file_(file) {}
  ~DeviceReplacement() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }
  void write(std::string_view bytes) override { writeAll(file_, bytes); }
  void sync() override {}
  void close() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) failFromLastError();
  }
  std::uint64_t openedLength() const override { return 0; }

 private:
  HANDLE file_;
};

// Creates a file that must not be there yet; a name that is taken is never opened.
HANDLE createNew(const std::wstring& name, DWORD access = GENERIC_WRITE) {
  HANDLE file = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    fail(FailureNumber::PathFileAccess);
  }
  return file;
}

class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    return std::make_unique<WindowsReadableFile>(
        openChecked(wideName(name), GENERIC_READ, OPEN_EXISTING));
  }

  std::unique_ptr<WritableFile> createForWriting(const std::string& name) override {
    std::wstring wide = wideName(name);
    // Removing what stands there first means no link is ever written through.
    for (int attempt = 0;; ++attempt) {
      if (!::DeleteFileW(wide.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        openChecked(wide, GENERIC_WRITE, OPEN_EXISTING);  // names the reason: a folder, a device
        failFromLastError();
      }
      HANDLE file = createNew(wide, GENERIC_READ | GENERIC_WRITE);
      if (file != INVALID_HANDLE_VALUE) return std::make_unique<WindowsWritableFile>(file, 0, 0);
      if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
        openChecked(wide, GENERIC_WRITE, CREATE_NEW);
        failFromLastError();
      }
    }
  }

  // Windows writes back on its own; the hint is for systems that are told.
  std::unique_ptr<FileReplacement> startReplacing(const std::string& name, InPlace inPlace,
                                                  WriteBack) override {
    std::wstring target = wideName(name);
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      fail(FailureNumber::PathFileAccess);
    }
    HANDLE existing = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
      bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
      ::CloseHandle(existing);
      if (!disk) {
        if (inPlace == InPlace::Never) fail(FailureNumber::PathFileAccess);
        HANDLE device = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE) failFromLastError();
        return std::make_unique<DeviceReplacement>(device);
      }
    }
    for (int attempt = 0;; ++attempt) {
      std::wstring scratch = scratchNameBeside(target);
      HANDLE file = createNew(scratch);
      if (file != INVALID_HANDLE_VALUE) {
        return std::make_unique<WindowsReplacement>(file, scratch, target, inPlace);
      }
      DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt == 100) {
        // The target's own name says best why nothing can be made beside it.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
          fail(FailureNumber::PathNotFound);
        }
        fail(failureFromError(error));
      }
    }
  }

  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    std::wstring wide = wideName(name);
    // Without FILE_WRITE_DATA every write goes to the end, whoever else appends.
    HANDLE file = openChecked(wide, GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size)) {
      ::CloseHandle(file);
      failFromLastError();
    }
    auto length = static_cast<std::uint64_t>(size.QuadPart);
    std::uint64_t tailStart = length > 128 ? length - 128 : 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(tailStart);
    char tail[128];
    DWORD got = 0;
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !::ReadFile(file, tail, static_cast<DWORD>(length - tailStart), &got, nullptr)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(file);
      fail(failureFromError(error));
    }
    return std::make_unique<WindowsWritableFile>(
        file, length, appendStart(length, std::string_view(tail, got)), wide);
  }

  void deleteFile(const std::string& name) override {
    if (!::DeleteFileW(wideName(name).c_str())) failFromLastError();
  }

  std::optional<std::string> placeOf(const std::string& name) override {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::wstring full = fullName(wideName(name));
    if (full.empty()) return std::nullopt;
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    int length = ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()),
                                       nullptr, 0, nullptr, nullptr);
    std::string place(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()), place.data(),
                          length, nullptr, nullptr);
    return place;
  }

  bool fileExists(const std::string& name) override {
    DWORD attributes = ::GetFileAttributesW(wideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::optional<FileIdentity> identityOf(const std::string& name) override {
    HANDLE file = ::CreateFileW(wideName(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = identityOfHandle(file);
    ::CloseHandle(file);
    return identity;
  }

  void moveOver(const std::string& source, const std::string& target) override {
    std::wstring from = wideName(source), to = wideName(target);
    if (isReadOnly(to)) fail(FailureNumber::PathFileAccess);
    // Durable before it takes the old one's place.
    HANDLE file = openChecked(from, GENERIC_WRITE, OPEN_EXISTING);
    bool flushed = ::FlushFileBuffers(file);
    DWORD flushError = ::GetLastError();
    ::CloseHandle(file);
    if (!flushed) fail(failureFromError(flushError));
    // Never in place: a history holds its old content unless the new one takes its place whole.
    DWORD error = moveWaiting(from, to);
    if (error != 0) fail(failureFromError(error));
  }

  void flushFolders() override {}

  std::string fileSystemTypeOf(const std::string&) override { return {}; }

  FolderState folderOf(const std::string& name) override {
    if (name.empty() || name.find('\0') != std::string::npos) return FolderState::Missing;
    std::wstring full = fullName(wideName(name));
    std::size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return FolderState::Missing;
    DWORD attributes = ::GetFileAttributesW(full.substr(0, slash + 1).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return FolderState::Missing;
    }
    return FolderState::Writable;  // Windows tells who may write only when it is tried
  }                                // every move is written through already

  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    // Without delete sharing: nobody removes or replaces the lock file while it is open.
    HANDLE file = openChecked(wideName(name), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
    ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
    for (;;) {
      OVERLAPPED whole{};
      if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole)) {
        return std::make_unique<WindowsFileLock>(file);
      }
      DWORD error = ::GetLastError();
      // Another process holds it: wait. A file system that refuses locks fails at once.
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_SHARING_VIOLATION) {
        ::CloseHandle(file);
        fail(failureFromError(error));
      }
      if (::GetTickCount64() >= deadline) {
        ::CloseHandle(file);
        fail(FailureNumber::PathFileAccess);
      }
      ::Sleep(10);
    }
  }
};

}  // namespace

std::string fileNameFromCp437(std::string_view name) {
  return cp437ToUtf8(name);
}

std::unique_ptr<FileSystem> makeRealFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace vandrel
