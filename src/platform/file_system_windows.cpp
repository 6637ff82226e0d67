/*
 * Carries out the program's file operations with Win32 calls. WindowsFileSystem turns each name
 * into a wide string, makes the call and turns a Windows error into one of the program's failures.
 * It declares no fields of its own: what must last beyond a call, an open handle or a held lock,
 * lives in the object handed back and ends with it. Appending is split in two: opening reads the
 * tail to find where new text belongs, and the first write acts on it under a lock. Error codes
 * are fetched before a handle is closed, since closing may change them.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "platform/file_calls_windows.hpp"
#include "platform/scratch_names.hpp"
#include "text/cp437.hpp"

namespace vandrel {

namespace {

// A file opened for appending only, written at its end: each write lands whole after what
// another process appended at the same moment.
class WindowsAppendedFile : public WritableFile {
 public:
  // Takes over an open handle. The length is the file's size at opening and writeAt the place
  // where new text belongs; the two differ only when something at the end is to be written over.
  WindowsAppendedFile(HANDLE file, std::uint64_t length, std::uint64_t writeAt, bool startsALine,
                      std::wstring name)
      : file_(file),
        length_(length),
        openedLength_(length),
        writeAt_(writeAt),
        startsALine_(startsALine),
        name_(std::move(name)) {}
  ~WindowsAppendedFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  // Suppose the file had 6 bytes at opening and writing starts at 5. If it still has 6, it is cut
  // to 5 and the bytes follow. If another node has made it 10 meanwhile, nothing is cut and the
  // bytes go after the tenth.
  void write(std::string_view bytes) override {
    // Appenders take turns: not every Windows file system (nor wine) makes an appending write
    // one step. The lock is on a byte far past any end, so readers never wait for it.
    OVERLAPPED turn{};
    turn.Offset = 0;
    turn.OffsetHigh = 0x7FFFFFFF;
    // Without the fail-immediately flag this call waits for its turn. The size check, the cut and
    // the write must all happen under this one lock, or another appender's line could come between
    // them and be cut off.
    if (!::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn)) {
      failFromLastError(kWriting, name_);
    }
    // Gives the turn back on every way out, also when the cut or the write fails. It must name the
    // same byte range that was locked.
    struct Unlocks {
      HANDLE file;
      OVERLAPPED& turn;
      ~Unlocks() { ::UnlockFileEx(file, 0, 1, 0, &turn); }
    } unlocks{file_, turn};
    // Over a Ctrl-Z, the cut is made only while the file still ends as it did when it was opened:
    // another node that appended since keeps its line.
    LARGE_INTEGER size;
    if (writeAt_ < length_ && ::GetFileSizeEx(file_, &size) &&
        static_cast<std::uint64_t>(size.QuadPart) == length_) {
      cutAt(writeAt_);
    }
    writeAll(file_, bytes, name_);
    // From here on both values are equal, so no later write through this object cuts again. They
    // are not the file's real size once another node has appended; the write itself goes to the
    // end regardless.
    writeAt_ += bytes.size();
    length_ = writeAt_;
  }

  void sync() override {
    if (!::FlushFileBuffers(file_)) failFromLastError(kWriting, name_);
  }

  void close() override {
    HANDLE file = file_;
    // Cleared before closing, so that neither a second close nor the destructor closes the handle
    // again, even when closing fails. The destructor drops such an error, so a caller who must
    // know of it calls close first.
    file_ = INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE && !::CloseHandle(file)) failFromLastError(kWriting, name_);
  }

  std::uint64_t openedLength() const override { return openedLength_; }
  bool startsALine() const override { return startsALine_; }
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

  std::unique_ptr<ReadableFile> readWritten() override { return readBack(file_, name_); }

 private:
  // Appending over a Ctrl-Z: what stood from it on is given up at the first write, through a
  // handle that may cut the file, which the appending one may not.
  void cutAt(std::uint64_t length) {
    HANDLE cutter = ::CreateFileW(name_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (cutter == INVALID_HANDLE_VALUE) failFromLastError(kWriting, name_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    // SetEndOfFile cuts at the handle's current position, so the position has to be set first.
    bool cut = ::SetFilePointerEx(cutter, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(cutter);
    DWORD error = ::GetLastError();
    ::CloseHandle(cutter);
    if (!cut) failWithError(error, kWriting, name_);
  }

  HANDLE file_;
  std::uint64_t length_;
  // Keeps the size found at opening, including what a first write may cut off, while length_ moves
  // on with the writes.
  std::uint64_t openedLength_;
  std::uint64_t writeAt_;
  bool startsALine_;
  std::wstring name_;
};

// Owns a handle whose lock was already taken. The lock lasts as long as this object, so dropping
// the pointer gives it up.
class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE file) : file_(file) {}
  ~WindowsFileLock() override { ::CloseHandle(file_); }  // closing the file gives up its lock
  // Held open without delete sharing, the lock file can be neither removed nor replaced.
  bool stillHeld() override { return true; }

 private:
  HANDLE file_;
};

// Fails where the folder a name puts its file in is not there, as making the file would.
void probeFolderOf(const std::wstring& name) {
  std::wstring full = vandrel::fullName(name);
  // The full name lets a bare name be checked against the current folder. The slash stays on the
  // folder: for C:\BULL1.TXT it asks about C:\, because C: alone would mean the current folder of
  // that drive.
  std::size_t slash = full.find_last_of(L"\\/");
  DWORD attributes = slash == std::wstring::npos
                         ? INVALID_FILE_ATTRIBUTES
                         : ::GetFileAttributesW(full.substr(0, slash + 1).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    failWithError(ERROR_PATH_NOT_FOUND, kWriting, name);
  }
}

class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    std::wstring wide = wideName(name);
    return std::make_unique<WindowsReadableFile>(
        openChecked(wide, GENERIC_READ, OPEN_EXISTING, kReading), wide);
  }

  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override {
    return startReplacingWide(wideName(name), inPlace);
  }

  // Tells beforehand whether a replacement would be refused, without making or changing a file. A
  // name that does not exist yet is no failure as long as its folder is there.
  void probeReplacing(const std::string& name, InPlace inPlace) override {
    std::wstring wide = wideName(name);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      refuse(FailureNumber::PathFileAccess, kWriting, wide, "a folder");
    }
    // A read-only file is refused here only when writing in place is ruled out; with the other
    // choices this check lets it pass.
    if (attributes != INVALID_FILE_ATTRIBUTES && inPlace == InPlace::Never && isReadOnly(wide)) {
      failWithError(ERROR_ACCESS_DENIED, kWriting, wide);
    }
    probeFolderOf(wide);
  }

  void probeAppending(const std::string& name) override { probeFolderOf(wideName(name)); }

  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    // The file is made when missing. Read access is needed for the tail below.
    std::wstring wide = wideName(name);
    // Without FILE_WRITE_DATA every write goes to the end, whoever else appends.
    HANDLE file =
        openChecked(wide, GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, kWriting);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(file);
      failWithError(error, kWriting, wide);
    }
    auto length = static_cast<std::uint64_t>(size.QuadPart);
    // At most the last 128 bytes are read: a file of 300 bytes is read from 172, one of 5 bytes
    // from 0. An empty file gives an empty tail.
    std::uint64_t tailStart = length > 128 ? length - 128 : 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(tailStart);
    char tail[128];
    DWORD got = 0;
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !::ReadFile(file, tail, static_cast<DWORD>(length - tailStart), &got, nullptr)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(file);
      failWithError(error, kWriting, wide);
    }
    std::string_view last(tail, got);
    std::uint64_t start = appendStart(length, last);
    // From here the returned object owns the handle; the failing paths above have to close it
    // themselves.
    return std::make_unique<WindowsAppendedFile>(file, length, start,
                                                 startsALine(length, last, start), wide);
  }

  // CREATE_NEW checks and makes the file in one step, so of several processes asking at once just
  // one gets true. An existing file gives false; other errors are failures.
  bool createFlag(const std::string& name) override {
    std::wstring wide = wideName(name);
    HANDLE made = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) return false;
      failFromLastError(kWriting, wide);
    }
    ::CloseHandle(made);
    return true;
  }

  void deleteFile(const std::string& name) override {
    std::wstring wide = wideName(name);
    if (!::DeleteFileW(wide.c_str())) failFromLastError(kRemoving, wide);
  }

  // Gives one spelling for a file however its name was typed: full path, in upper case, as UTF-8.
  // Names that are empty, hold a NUL or cannot be resolved have no place.
  std::optional<std::string> placeOf(const std::string& name) override {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::wstring full = vandrel::fullName(wideName(name));
    if (full.empty()) return std::nullopt;
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    // The first call only measures, the second fills the string. With the length passed in, no
    // closing NUL is counted.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()),
                                       nullptr, 0, nullptr, nullptr);
    std::string place(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()), place.data(),
                          length, nullptr, nullptr);
    return place;
  }

  // Unlike placeOf, this keeps the case and always returns something: an empty name means the
  // current folder, and a name that cannot be resolved comes back as given.
  std::string fullName(const std::string& name) override {
    if (name.find('\0') != std::string::npos) return name;
    std::wstring full = vandrel::fullName(name.empty() ? std::wstring(L".") : wideName(name));
    if (full.empty()) return name;
    int length = ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()),
                                       nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, full.data(), static_cast<int>(full.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
  }

  // Fits placeOf, which folds case before names are compared.
  bool namesTakeTheirCase() const override { return false; }

  // A folder does not count as a file, and a name whose attributes cannot be read counts as
  // absent.
  bool fileExists(const std::string& name) override {
    DWORD attributes = ::GetFileAttributesW(wideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // Gives bare names without the folder, in the order Windows finds them. A folder that is missing
  // or has no match gives an empty list, not a failure.
  std::vector<std::string> filesIn(const std::string& folder) override {
    std::vector<std::string> names;
    std::wstring pattern = folder.empty() ? L"*" : wideName(folder) + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      // In a do-while loop, continue still runs the condition, so the search moves on to the next
      // entry.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      int length =
          ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
      // Passing -1 makes the length include the closing NUL: a.txt measures 6 and the string gets
      // 5.
      std::string name(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name.data(), length, nullptr, nullptr);
      names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  std::optional<FileIdentity> identityOf(const std::string& name) override {
    // Asks only for attributes and shares everything, so it does not get in the way of others
    // using the file. A link is identified as itself, not as what it points to, and the backup
    // flag is what allows a folder to be opened.
    HANDLE file = ::CreateFileW(wideName(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = identityOfHandle(file);
    ::CloseHandle(file);
    return identity;
  }

  // Windows writes a folder's renames back on its own.
  void flushFolders() override {}

  std::string fileSystemTypeOf(const std::string&) override { return {}; }

  // The file itself need not exist; only the folder part of its full name is looked at.
  FolderState folderOf(const std::string& name) override {
    if (name.empty() || name.find('\0') != std::string::npos) return FolderState::Missing;
    std::wstring full = vandrel::fullName(wideName(name));
    std::size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return FolderState::Missing;
    DWORD attributes = ::GetFileAttributesW(full.substr(0, slash + 1).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return FolderState::Missing;
    }
    return FolderState::Writable;  // Windows tells who may write only when it is tried
  }                                // every move is written through already

  // Completes a replacement that was recorded but perhaps not carried out. It can be repeated:
  // once the scratch file has been moved, the next call finds it gone and returns false.
  bool finishRename(const PendingRename& rename) override {
    std::wstring scratch = vandrel::fullName(wideName(rename.scratch));
    std::wstring target = vandrel::fullName(wideName(rename.target));
    std::size_t slash = target.find_last_of(L"\\/");
    // Only a scratch file of the target, beside it: a record names nothing else.
    if (slash == std::wstring::npos || scratch.size() <= slash ||
        scratch.compare(0, slash + 1, target, 0, slash + 1) != 0 ||
        !isScratchNameOf(std::wstring_view(scratch).substr(slash + 1),
                         std::wstring_view(target).substr(slash + 1))) {
      refuse(FailureNumber::PathFileAccess, kWriting, target,
             "the commit record names no new content of it");
    }
    DWORD attributes = ::GetFileAttributesW(scratch.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = ::GetLastError();
      // Only a missing file in an existing folder counts as done. A missing folder gives another
      // error code and is a failure.
      if (error == ERROR_FILE_NOT_FOUND) return false;  // put in place already, or given up
      failWithError(error, kWriting, scratch);
    }
    // A folder or a link under the scratch name is refused, so neither can end up in the target's
    // place.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      refuse(FailureNumber::PathFileAccess, kWriting, target,
             "the new content the commit record names is not a file a run made");
    }
    // Replaces an existing target, and write-through makes the call return only after the move has
    // reached the disk.
    if (!::MoveFileExW(scratch.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      failFromLastError(kWriting, target);
    }
    return true;
  }

  // Makes a single attempt and returns null when another holder has the lock. The file must exist
  // already, whereas lockFile makes it when missing.
  std::unique_ptr<FileLock> tryLockFile(const std::string& name) override {
    std::wstring wide = wideName(name);
    HANDLE file = openChecked(wide, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kLocking,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
    OVERLAPPED whole{};
    // The range covers every possible byte, so it also works on an empty file. Both lock methods
    // use the same range and so keep each other out.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(file);
      if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return nullptr;
      failWithError(error, kLocking, wide);
    }
    return std::make_unique<WindowsFileLock>(file);
  }

  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    // Without delete sharing: nobody removes or replaces the lock file while it is open.
    std::wstring wide = wideName(name);
    HANDLE file = openChecked(wide, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, kLocking,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
    ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
    // Windows has no lock call with a time limit, so this tries, sleeps briefly and tries again.
    // The deadline is looked at only after a failed attempt, so a wait of 0 still gets one try.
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
        failWithError(error, kLocking, wide);
      }
      if (::GetTickCount64() >= deadline) {
        ::CloseHandle(file);
        refuse(FailureNumber::PathFileAccess, kLocking, wide, "another run held it too long");
      }
      ::Sleep(10);
    }
  }
};

}  // namespace

// The result is UTF-8, the same encoding in which fullName and filesIn give their names.
std::string fileNameFromCp437(std::string_view name) {
  return cp437ToUtf8(name);
}

std::unique_ptr<FileSystem> makeRealFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace vandrel
