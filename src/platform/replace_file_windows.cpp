// Replacing a file in one step on Windows: the new content is written beside the file under a
// name of its own, made durable and moved over it; a file another program holds open (a board
// showing a bulletin to a caller) is rewritten in place where that is allowed.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "platform/file_calls_windows.hpp"
#include "platform/scratch_names.hpp"

namespace vandrel {

namespace {

// Copies source over target in place, for a target that another program holds open. A read or a
// write that fails fails the copy; source is gone either way.
void rewriteInPlace(const std::wstring& source, const std::wstring& target) {
  struct RemovesSource {
    const std::wstring& source;
    ~RemovesSource() { ::DeleteFileW(source.c_str()); }
  } removesSource{source};
  HANDLE from = openChecked(source, GENERIC_READ, OPEN_EXISTING, kWriting);
  HANDLE to = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    ::CloseHandle(from);
    failWithError(error, kWriting, target);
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
  if (!ok) failWithError(error, kWriting, target);
}

// A name beside target that no other run uses: this process's id, a count and the clock.
std::wstring scratchNameBeside(const std::wstring& target) {
  static unsigned count = 0;
  unsigned number = ++count;
  wchar_t tag[64];
  ::swprintf(tag, 64, L".%lx-%x-%08llx.TMP", ::GetCurrentProcessId(), number,
             static_cast<unsigned long long>((::GetTickCount64() ^ (number * 2654435761u)) &
                                             0xffffffffu));  // eight digits, as a later run expects
  return target + tag;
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
  failWithError(error, kWriting, target);
}

class WindowsReplacement : public FileReplacement {
 public:
  WindowsReplacement(HANDLE file, std::wstring scratch, std::wstring target, InPlace inPlace)
      : file_(file), scratch_(std::move(scratch)), target_(std::move(target)), inPlace_(inPlace) {}
  ~WindowsReplacement() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!done_ && !kept_) ::DeleteFileW(scratch_.c_str());
  }

  void write(std::string_view bytes) override {
    try {
      writeAll(file_, bytes, target_);
    } catch (const Failure& failure) {
      lost_ = failure;
      throw;
    }
  }

  void sync() override {
    if (!::FlushFileBuffers(file_)) failFromLastError(kWriting, target_);
  }

  // Through the run's own handle, never through the scratch file's name.
  std::unique_ptr<ReadableFile> readWritten() override { return readBack(file_, target_); }

  void restart() override {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_)) {
      failFromLastError(kWriting, target_);
    }
    lost_.reset();
  }

  void finish() override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    // Bytes that could not be written leave a text with a gap: it never takes the file's place.
    if (lost_) throw *lost_;
    sync();
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) failFromLastError(kWriting, target_);
  }

  void commit() override {
    finish();
    moveInto(scratch_, target_, inPlace_);
    done_ = true;  // in its place: nothing is left to remove
  }

  std::uint64_t openedLength() const override { return 0; }

  std::optional<FileIdentity> standingAtTarget() override {
    HANDLE standing =
        ::CreateFileW(target_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (standing == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
      failWithError(error, kWriting, target_);
    }
    std::optional<FileIdentity> identity = identityOfHandle(standing);
    ::CloseHandle(standing);
    return identity;
  }

  std::optional<PendingRename> pendingRename() const override {
    if (done_) return std::nullopt;
    return PendingRename{utf8Name(vandrel::fullName(scratch_)),
                         utf8Name(vandrel::fullName(target_))};
  }

  void keepForRecord(bool keep) override { kept_ = keep; }

 private:
  HANDLE file_;
  std::wstring scratch_;
  std::wstring target_;
  InPlace inPlace_;
  bool done_ = false;
  bool kept_ = false;  // named by a commit record: it stays until it has taken its place
  std::optional<Failure> lost_;
};

// A device (NUL, a printer) is written as it is: no file is ever put in its place.
class DeviceReplacement : public FileReplacement {
 public:
  DeviceReplacement(HANDLE file, std::wstring name) : file_(file), name_(std::move(name)) {}
  ~DeviceReplacement() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }
  void write(std::string_view bytes) override { writeAll(file_, bytes, name_); }
  void sync() override {}
  // Written where it is at its turn: there is nothing for the commit to put in place.
  void finish() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE && !::CloseHandle(file)) failFromLastError(kWriting, name_);
  }
  void commit() override { finish(); }
  std::uint64_t openedLength() const override { return 0; }

 private:
  HANDLE file_;
  std::wstring name_;
};

// Removes the scratch files beside target that a run killed outright, or a power cut, left: those
// that have not changed for an hour and that no living writer holds open (its handle shares no
// deletion, so removing its file fails while it lives).
void removeAbandonedScratchFiles(const std::wstring& target) {
  std::size_t slash = target.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((target + L".*.TMP").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr ULONGLONG kHour = 3600ULL * 10000000ULL;  // in the 100 ns of a FILETIME
  do {
    bool file =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (file && isScratchNameOf(std::wstring_view(found.cFileName), std::wstring_view(base)) &&
        ticks(now) - ticks(found.ftLastWriteTime) > kHour) {
      ::DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

std::unique_ptr<FileReplacement> startReplacingWide(const std::wstring& target, InPlace inPlace) {
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    refuse(FailureNumber::PathFileAccess, kWriting, target, "a folder");
  }
  HANDLE existing = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
    ::CloseHandle(existing);
    if (!disk) {
      if (inPlace == InPlace::Never) {
        refuse(FailureNumber::PathFileAccess, kWriting, target, "not a plain file");
      }
      HANDLE device = ::CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) failFromLastError(kWriting, target);
      return std::make_unique<DeviceReplacement>(device, target);
    }
  }
  removeAbandonedScratchFiles(target);
  for (int attempt = 0;; ++attempt) {
    std::wstring scratch = scratchNameBeside(target);
    // Held without delete sharing while it is written: no other run takes it for abandoned.
    HANDLE file =
        createNew(scratch, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (file != INVALID_HANDLE_VALUE) {
      return std::make_unique<WindowsReplacement>(file, scratch, target, inPlace);
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt == 100) {
      // The target's own name says best why nothing can be made beside it.
      if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
      failWithError(error, kWriting, target);
    }
  }
}

}  // namespace vandrel
