#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/screen_grid.hpp"
#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "files/file_system_wrapper.hpp"
#include "platform/clock.hpp"
#include "platform/system_log.hpp"
#include "support/memory_files.hpp"

namespace vandrel::testing {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
bool pathExists(const std::string& path);
// Every file below the folder but the lock file, by its path relative to it, with its bytes.
std::map<std::string, std::string> folderContents(const std::string& folder);
// The scratch files of replacements below the folder (names ending in ".TMP"), by path.
std::vector<std::string> scratchFiles(const std::string& folder);
bool contains(const std::string& text, const std::string& part);
// The text with every from in it made to.
std::string replaced(std::string text, const std::string& from, const std::string& to);
// Lines joined with CR LF, each line ended by one.
std::string crlf(const std::vector<std::string>& lines);

// A fresh folder that is removed again, with the process's current folder inside it meanwhile.
class TempFolder {
 public:
  // In the system's temporary folder, or below base when one is given.
  explicit TempFolder(const std::string& base = "");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // The system's temporary folder.
  static std::string systemTemporary();
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

struct FixedClock : Clock {
  LocalTime time{2026, 3, 7, 9, 5, 0, 0};
  LocalTime now() override { return time; }
};

// Ends every pause at once, as a byte on standard input would.
struct InstantKeyPress : KeyPress {
  int waits = 0;
  bool waitForKey(std::chrono::milliseconds) override {
    ++waits;
    return true;
  }
};

// The system log as a test reads it: every line a run wrote there, while it takes them.
struct RecordingSystemLog : SystemLog {
  struct Line {
    Severity severity;
    std::string text;
  };
  std::vector<Line> lines;
  bool takes = true;
  void write(Severity severity, std::string_view text) override {
    if (takes) lines.push_back(Line{severity, std::string(text)});
  }
  bool reachable() override { return takes; }
};

// What follows the name of a file being replaced in the operations on its new content.
inline constexpr const char* kReplacementMark = " (new)";

// One operation of the file system, as a fault rule sees it.
struct FileOperation {
  enum Kind {
    OpenForReading,
    OpenForAppending,
    Delete,
    StartReplacing,
    Read,
    Write,
    Sync,
    Close,
    Lock,
    Restart
  } kind;
  // The file's name as the program gave it; for a move, the source; for the writes of a
  // replacement, the name of the file it replaces followed by kReplacementMark.
  std::string name;
  int index;  // 1 for the first operation counted
};

// Owns the real file system of a test double that wraps it.
struct OwnsRealFileSystem {
  std::unique_ptr<FileSystem> real = makeRealFileSystem();
};

// The real file system with faults: the rule gives a failure for an operation, or nothing. Only
// the operations that can fail are its own; the rest go to the real one as they are.
class FaultyFileSystem : private OwnsRealFileSystem, public FileSystemWrapper {
 public:
  using Rule = std::function<std::optional<FailureNumber>(const FileOperation&)>;
  explicit FaultyFileSystem(Rule rule = {});

  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override;
  std::unique_ptr<ReadableFile> openSysopFile(const std::string& name) override;
  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override;
  void deleteFile(const std::string& name) override;
  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override;
  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override;

  // Counts the operation and fails it when the rule says so.
  void check(FileOperation::Kind kind, const std::string& name);
  int operations() const { return count_; }
  Rule rule;

 private:
  int count_ = 0;
};

// Expects step to fail with number.
void expectFailure(FailureNumber number, const std::function<void()>& step);

// A rule that fails the n-th operation with the given failure.
FaultyFileSystem::Rule failNth(int n, FailureNumber number);
// A rule that fails one kind of operation on one file name.
FaultyFileSystem::Rule failOn(FileOperation::Kind kind, const std::string& name,
                              FailureNumber number);

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
  long peakKiB = 0;    // the most memory the command held at once (its resident set)
};

// Runs a command in folder, its standard input holding input, with a fake time ("2026-03-07
// 09:05:00") when one is given; the first word is looked up on the PATH.
ProcessResult runCommand(const std::string& folder, const std::vector<std::string>& command,
                         const std::string& input = "x", const std::string& fakeTime = "",
                         const std::vector<std::string>& environment = {});

// Starts the real binary in folder with a byte waiting on its standard input and its output
// thrown away, or written to the file output names, with the configuration's name as its
// argument when one is given; returns its process id.
int startVandrel(const std::string& folder, const std::string& configuration = "",
                 const std::string& output = "");
// Waits for the process; its exit code, or 128 plus the signal that ended it.
int waitForExit(int pid);

// Takes the lock a run takes, from another open file, as another node would: the descriptor that
// holds it, or -1 on failure.
int holdLock(const std::string& path);

// libfaketime, preloaded into the binary for a fixed time; empty when it is not installed.
std::string faketimeLibrary();
bool haveFaketime();
// Removes the shared-memory entries that libfaketime left behind for processes that are gone: a
// new process that gets such a process's id would fail on them.
void clearStaleFaketimeEntries();
bool haveTmux();
// Whether the program under test is vandrel.exe run through wine.
bool underWine();
// Whether the program under test is built with the sanitizers, which use memory of their own.
bool sanitized();
bool haveStrace();

// A path as the program under test says it in its messages: as it is, or, for vandrel.exe under
// wine, as Windows spells it (Z:\tmp\...).
std::string shownPath(const std::string& path);
// A bulletin's name as the program under test shows it on its screen: as the configuration spells
// it, or, for vandrel.exe under wine, in capitals.
std::string shownName(const std::string& spelled);
// What the system under the program says of a file that is not there, and of one whose folder
// is not there.
std::string noSuchFile();
std::string noSuchPath();

// A test name for the index-th case of a table, readable from its text: letters and digits kept,
// everything else an underscore ("3_20_days" for "20 days").
std::string caseName(std::size_t index, std::string_view text);

}  // namespace vandrel::testing

// Skips a test of what only a Linux program meets (signals, owners and modes, POSIX links, FIFOs
// and devices, system calls under strace, its own terminal) when the program under test is
// vandrel.exe under wine, saying what the test needs.
#define VANDREL_SKIP_UNDER_WINE(needs) \
  if (::vandrel::testing::underWine()) GTEST_SKIP() << "for a Linux program: " << (needs)
