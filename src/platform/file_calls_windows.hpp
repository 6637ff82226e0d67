#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "failure/failure.hpp"
#include "files/file_system.hpp"

// What the Windows file system and its replacements share: names, errors and opening.
namespace vandrel {

// Names are UTF-8 inside the program (a configuration in code page 437 has its names turned into
// it as it is read); Windows wants UTF-16. An empty name fails with BadFileNameOrNumber (52).
std::wstring wideName(const std::string& name);

FailureNumber failureFromError(DWORD error);

// A name as the messages of the program give it: UTF-8.
std::string utf8Name(const std::wstring& name);

// What failures say was being done.
inline constexpr std::string_view kReading = "reading";
inline constexpr std::string_view kWriting = "writing";
inline constexpr std::string_view kLocking = "locking";
inline constexpr std::string_view kRemoving = "removing";

// Fails with the number of the error, saying what was being done to the name and the system's
// reason.
[[noreturn]] void failWithError(DWORD error, std::string_view doing, const std::wstring& name);
[[noreturn]] void failFromLastError(std::string_view doing, const std::wstring& name);
// The same for something the program itself refuses, with its own reason.
[[noreturn]] void refuse(FailureNumber number, std::string_view doing, const std::wstring& name,
                         std::string_view reason);

// The full path of a name, as Windows matches it; empty when it has none.
std::wstring fullName(const std::wstring& name);

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a file on a disk: a folder fails with PathFileAccess (75), and so does a device or a pipe,
// which could hold the run for ever. A failure says it was doing that to the name.
HANDLE openChecked(const std::wstring& name, DWORD access, DWORD disposition,
                   std::string_view doing, DWORD share = kShareAll);

// Creates a file that must not be there yet; a name that is taken is never opened. Invalid when
// it cannot, with the error to tell why.
HANDLE createNew(const std::wstring& name, DWORD access = GENERIC_WRITE, DWORD share = kShareAll);

// Writes all of bytes at the file's position, a gigabyte at most a call.
void writeAll(HANDLE file, std::string_view bytes, const std::wstring& name);

// Which file an open handle is: its volume and its number on the volume.
std::optional<FileIdentity> identityOfHandle(HANDLE file);

// Reads a file from the handle's position on.
class WindowsReadableFile : public ReadableFile {
 public:
  WindowsReadableFile(HANDLE file, std::wstring name) : file_(file), name_(std::move(name)) {}
  ~WindowsReadableFile() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }
  std::optional<std::uint64_t> size() const override {
    LARGE_INTEGER bytes;
    if (!::GetFileSizeEx(file_, &bytes)) return std::nullopt;
    return static_cast<std::uint64_t>(bytes.QuadPart);
  }

 private:
  HANDLE file_;
  std::wstring name_;
};

// Reads a file from its start through a handle of its own, at offsets of its own.
class PositionalReader : public ReadableFile {
 public:
  PositionalReader(HANDLE file, std::wstring name) : file_(file), name_(std::move(name)) {}
  ~PositionalReader() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

 private:
  HANDLE file_;
  std::wstring name_;
  std::uint64_t at_ = 0;
};

// A reader of what the handle holds, through a copy of the handle.
std::unique_ptr<ReadableFile> readBack(HANDLE file, const std::wstring& name);

// A file that could not be rewritten is not replaced either.
bool isReadOnly(const std::wstring& name);

// Moves source over target, waiting up to a second for another program (a board showing the
// file to a caller) that holds target open; the error of the last try, or 0.
DWORD moveWaiting(const std::wstring& source, const std::wstring& target);

// Starts replacing the file target names (see FileReplacement).
std::unique_ptr<FileReplacement> startReplacingWide(const std::wstring& target, InPlace inPlace);

}  // namespace vandrel
