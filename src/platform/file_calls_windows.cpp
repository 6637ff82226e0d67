/*
 * Turns UTF-8 names into the wide strings Windows takes and back, and wraps the handle calls for
 * opening, creating, reading, writing and moving files. A system error gets its number from
 * failureFromError and its words from systemMessage, and ends in fail. openChecked and createNew
 * hand out handles of disk files only, which the caller then owns; where openChecked fails,
 * createNew returns an invalid handle. readBack gives PositionalReader a duplicate handle, and the
 * reader keeps the offset itself.
 */
#include "platform/file_calls_windows.hpp"

#include <algorithm>

namespace vandrel {

std::wstring wideName(const std::string& name) {
  if (name.empty()) fail(FailureNumber::BadFileNameOrNumber, "an empty name is no file's");
  // Calls that take c_str() stop at the first NUL, so a name of a, NUL, b would open the file a.
  if (name.find('\0') != std::string::npos) {
    fail(FailureNumber::BadFileName, "a name with a NUL byte is no file's");
  }
  // The first call only measures. As the size is passed in, no terminating NUL is counted or
  // written.
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
  return wide;
}

// Several system errors share one number, so failWithError adds the system's words to tell them
// apart. Codes without a case become DeviceIo.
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

std::wstring fullName(const std::wstring& name) {
  // Without a buffer the call counts the terminating NUL; the second call does not, so the resize
  // drops it: C:\a gives 5, then 4.
  DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return full;
}

std::string utf8Name(const std::wstring& name) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

namespace {

// The system's own words for the error, without the line end it puts after them.
std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the cast
  // and the LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are given.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) ::LocalFree(text);
  // "Access is denied." loses its full stop as well as its line end; a message left empty falls
  // back to the error's number.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(error) : utf8Name(message);
}

}  // namespace

void failWithError(DWORD error, std::string_view doing, const std::wstring& name) {
  fail(failureFromError(error),
       std::string(doing) + " " + utf8Name(fullName(name)) + ": " + systemMessage(error));
}

// Must come straight after the failing call, since a later system call may replace the last error.
void failFromLastError(std::string_view doing, const std::wstring& name) {
  failWithError(::GetLastError(), doing, name);
}

void refuse(FailureNumber number, std::string_view doing, const std::wstring& name,
            std::string_view reason) {
  fail(number, std::string(doing) + " " + utf8Name(fullName(name)) + ": " + std::string(reason));
}

HANDLE openChecked(const std::wstring& name, DWORD access, DWORD disposition,
                   std::string_view doing, DWORD share) {
  HANDLE file = ::CreateFileW(name.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Kept before GetFileAttributesW, which can overwrite the last error.
    DWORD error = ::GetLastError();
    // A folder where a file is wanted.
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      refuse(FailureNumber::PathFileAccess, doing, name, "a folder");
    }
    // A link to something that is not there (a share not mounted) is there, not missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && error == ERROR_FILE_NOT_FOUND) {
      refuse(FailureNumber::PathNotFound, doing, name, "a link to something that is not there");
    }
    failWithError(error, doing, name);
  }
  // Only files on a disk: a device (NUL, CON, COM1) or a pipe could hold the run for ever.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    refuse(FailureNumber::PathFileAccess, doing, name, "not a plain file");
  }
  return file;
}

void writeAll(HANDLE file, std::string_view bytes, const std::wstring& name) {
  while (!bytes.empty()) {
    DWORD put = 0;
    // WriteFile takes a 32-bit count, so the size is capped before the cast: 2.5 GiB goes out as
    // 1, 1 and 0.5 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), chunk, &put, nullptr)) failFromLastError(kWriting, name);
    bytes.remove_prefix(put);
  }
}

std::unique_ptr<ReadableFile> readBack(HANDLE file, const std::wstring& name) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE self = ::GetCurrentProcess();
  // The copy has the same access but its own lifetime: the caller may close file while the reader
  // lives on.
  if (!::DuplicateHandle(self, file, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    failFromLastError(kReading, name);
  }
  return std::make_unique<PositionalReader>(copy, name);
}

std::optional<FileIdentity> identityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  // The two halves make one 64-bit number: high 1 and low 5 give 4294967301.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::size_t WindowsReadableFile::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!::ReadFile(file_, buffer, static_cast<DWORD>(size), &got, nullptr)) {
    failFromLastError(kReading, name_);
  }
  return got;
}

std::size_t PositionalReader::read(char* buffer, std::size_t size) {
  OVERLAPPED at{};
  // The offset is passed in two halves: 5 GiB is high 1 and low 1073741824.
  at.Offset = static_cast<DWORD>(at_);
  at.OffsetHigh = static_cast<DWORD>(at_ >> 32);
  DWORD got = 0;
  if (!::ReadFile(file_, buffer, static_cast<DWORD>(size), &got, &at)) {
    // With an offset given, a read at the end of the file is reported as an error, not as 0 bytes.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    failFromLastError(kReading, name_);
  }
  at_ += got;
  return got;
}
HANDLE createNew(const std::wstring& name, DWORD access, DWORD share) {
  HANDLE file = ::CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // Nothing is called in between, so the caller can still ask GetLastError why, for instance that
  // the name is taken.
  if (file == INVALID_HANDLE_VALUE) return file;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    refuse(FailureNumber::PathFileAccess, kWriting, name, "not a plain file");
  }
  return file;
}

bool isReadOnly(const std::wstring& name) {
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
  // count as read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

DWORD moveWaiting(const std::wstring& source, const std::wstring& target) {
  DWORD error = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    error = ::GetLastError();
    // These two errors can come from another program holding the target, so they are waited on, 20
    // times 50 ms; any other is returned at once.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
    ::Sleep(50);
  }
  return error;
}

}  // namespace vandrel
