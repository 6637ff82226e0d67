#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/failure.hpp"
#include "primitives/file_system.hpp"

// What the Windows file system and its replacements share: names, errors and opening.
namespace vandrel {

// Names are UTF-8 inside the program (a configuration in code page 437 has its names turned into
// it as it is read); Windows wants UTF-16. An empty name fails with 52.
std::wstring wideName(const std::string& name);

FailureNumber failureFromError(DWORD error);
[[noreturn]] void failFromLastError();

// The full path of a name, as Windows matches it; empty when it has none.
std::wstring fullName(const std::wstring& name);

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a file on a disk: a folder fails with 75, and so does a device or a pipe, which could hold
// the run for ever.
HANDLE openChecked(const std::wstring& name, DWORD access, DWORD disposition,
                   DWORD share = kShareAll);

// Creates a file that must not be there yet; a name that is taken is never opened. Invalid when
// it cannot, with the error to tell why.
HANDLE createNew(const std::wstring& name, DWORD access = GENERIC_WRITE, DWORD share = kShareAll);

// Writes all of bytes at the file's position, a gigabyte at most a call.
void writeAll(HANDLE file, std::string_view bytes);

// Which file an open handle is: its volume and its number on the volume.
std::optional<FileIdentity> identityOfHandle(HANDLE file);

// Reads a file from the handle's position on.
class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE file) : file_(file) {}
  ~WindowsReadableFile() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

 private:
  HANDLE file_;
};

// Reads a file from its start through a handle of its own, at offsets of its own.
class PositionalReader : public ReadableFile {
 public:
  explicit PositionalReader(HANDLE file) : file_(file) {}
  ~PositionalReader() override { ::CloseHandle(file_); }
  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<FileIdentity> identity() const override { return identityOfHandle(file_); }

 private:
  HANDLE file_;
  std::uint64_t at_ = 0;
};

// A file that could not be rewritten is not replaced either.
bool isReadOnly(const std::wstring& name);

// Moves source over target, waiting up to a second for another program (a board showing the
// file to a caller) that holds target open; the error of the last try, or 0.
DWORD moveWaiting(const std::wstring& source, const std::wstring& target);

// Starts replacing the file target names (see FileReplacement).
std::unique_ptr<FileReplacement> startReplacingWide(const std::wstring& target, InPlace inPlace);

}  // namespace vandrel
