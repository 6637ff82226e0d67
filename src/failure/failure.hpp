#pragma once

#include <string>
#include <utility>

namespace vandrel {

// The failure numbers of the error log. Every failing operation throws a Failure carrying one.
enum class FailureNumber : int {
  BadArgument = 5,           // an argument out of range, such as a negative count of blanks
  OutOfMemory = 7,           // not enough memory
  IndexOutOfRange = 9,       // a 100th entry in a table of 99 slots
  BadFileNameOrNumber = 52,  // an empty file name
  FileNotFound = 53,         // opening a missing file for reading, or deleting one
  DeviceIo = 57,             // device input/output error, and anything unrecognised
  DiskFull = 61,
  ReadPastEnd = 62,  // reading past the end of a file
  BadFileName = 64,  // a name the system refuses, or one too long
  TooManyFiles = 67,
  PermissionDenied = 70,  // a write-protected disk
  DiskNotReady = 71,
  DiskMedia = 72,
  PathFileAccess = 75,  // access to an existing file or folder refused
  PathNotFound = 76,
};

// The one exception type of the program. The error trap catches it; the few other places that
// do are listed, each with its reason, in ARCHITECTURE.md.
struct Failure {
  FailureNumber number;
  // What failed and why, in the words the error log's second line gives it ("writing
  // /srv/bbs/text/bull1.txt: No space left on device"); empty where there is nothing to add.
  std::string detail;
};

[[noreturn]] inline void fail(FailureNumber number) {
  throw Failure{number, {}};
}

[[noreturn]] inline void fail(FailureNumber number, std::string detail) {
  throw Failure{number, std::move(detail)};
}

inline int failureCode(FailureNumber number) {
  return static_cast<int>(number);
}

}  // namespace vandrel
