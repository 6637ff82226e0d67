/*
 * Gives the tests their tools: whole-file reads and writes, scratch folders, a real file system
 * that fails on request, and runs of programs as child processes. Faults pass through one counter:
 * a counted operation calls check before the real file system is reached, and the file objects
 * handed out keep a reference to their FaultyFileSystem, which must outlive them. runBinary builds
 * a command line for runCommand, which forks, feeds standard input, gathers the output to its end
 * and then reaps the child. A TempFolder moves the whole process's current folder, so nested ones
 * must end in reverse order.
 */
#include "support/test_support.hpp"

#include "support/binary_test.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vandrel::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just as an empty file does; a test that
// must tell the two apart asks pathExists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Missing parent folders are made first; a bare name has no parent and skips that step. Binary
// mode keeps CR LF as given.
void writeFile(const std::string& path, std::string_view bytes) {
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The link itself is looked at, not its target, so a symbolic link that points nowhere still
// counts as existing.
bool pathExists(const std::string& path) {
  return fs::exists(fs::symlink_status(path));
}

std::map<std::string, std::string> folderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The lock file stays once made and holds nothing; the lock tests look at it themselves.
    if (entry.path().filename() == "KELVORIN.LCK") continue;
    // Folders get no entry of their own, so an empty folder does not show in the result.
    if (entry.is_regular_file()) {
      contents[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
    }
  }
  return contents;
}

// The match is on capitals, and something must stand before the ending: a file named just ".TMP"
// is not listed. The order is that of the directory walk, which is not sorted.
std::vector<std::string> scratchFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP") {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that holds the searched text is
  // not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TempFolder::TempFolder(const std::string& base) {
  fs::path root = base.empty() ? fs::temp_directory_path() : fs::path(base);
  // mkdtemp overwrites the six X's in place with the name it chose, so the pattern has to be a
  // string of our own that can be changed.
  std::string pattern = (root / "vandrel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Remembered before the move, since the destructor has to go back there.
  previous_ = fs::current_path().string();
  fs::current_path(path_);
}

std::string TempFolder::systemTemporary() {
  return fs::temp_directory_path().string();
}

// Steps out of the folder before removing it, and gives the folder its permissions back first, as
// a test may have taken them away. Errors are dropped because a destructor must not throw.
TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::permissions(path_, fs::perms::all, ignored);
  fs::remove_all(path_, ignored);
}

namespace {

// Each call of read is an operation of its own for the rule, so a file read in three pieces can
// fail at the second. Asking for identity or size is not counted.
class FaultyReadable : public ReadableFile {
 public:
  FaultyReadable(FaultyFileSystem& owner, std::string name, std::unique_ptr<ReadableFile> real)
      : owner_(owner), name_(std::move(name)), real_(std::move(real)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    owner_.check(FileOperation::Read, name_);
    return real_->read(buffer, size);
  }
  std::optional<FileIdentity> identity() const override { return real_->identity(); }
  std::optional<std::uint64_t> size() const override { return real_->size(); }

 private:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<ReadableFile> real_;
};

// A file being written, or the new content of a file being replaced.
class FaultyWritable : public FileReplacement {
 public:
  // The real file is held as a WritableFile, so this one wrapper serves both appending and
  // replacing; the name it is given tells a rule which of them it sees.
  FaultyWritable(FaultyFileSystem& owner, std::string name, std::unique_ptr<WritableFile> real)
      : owner_(owner), name_(std::move(name)), real_(std::move(real)) {}
  void write(std::string_view bytes) override {
    owner_.check(FileOperation::Write, name_);
    real_->write(bytes);
  }
  void sync() override {
    owner_.check(FileOperation::Sync, name_);
    real_->sync();
  }
  // Counted as a Sync like sync itself, so a rule on that kind meets both calls.
  void finish() override {
    owner_.check(FileOperation::Sync, name_);
    real_->finish();
  }
  // Counted as a Close, and passed on as the real file's close. A failure from the rule comes
  // before that call is made.
  void commit() override {
    owner_.check(FileOperation::Close, name_);
    real_->close();
  }
  std::uint64_t openedLength() const override { return real_->openedLength(); }
  std::optional<FileIdentity> identity() const override { return real_->identity(); }
  // The reader takes over the same name, so reading back a replacement's new content is seen under
  // the marked name, first as an opening and then as reads.
  std::unique_ptr<ReadableFile> readWritten() override {
    owner_.check(FileOperation::OpenForReading, name_);
    return std::make_unique<FaultyReadable>(owner_, name_, real_->readWritten());
  }
  void restart() override {
    owner_.check(FileOperation::Restart, name_);
    real_->restart();
  }
  std::optional<FileIdentity> standingAtTarget() override { return real_->standingAtTarget(); }
  std::optional<PendingRename> pendingRename() const override { return real_->pendingRename(); }
  void keepForRecord(bool keep) override { real_->keepForRecord(keep); }

 private:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<WritableFile> real_;
};

}  // namespace

namespace {
// Indexed by FileOperation::Kind, so the words must stand in the order of that enum.
constexpr const char* kKindWords[] = {"opening", "appending to", "removing", "replacing",
                                      "reading", "writing",      "flushing", "closing",
                                      "locking", "restarting"};
// Holds as long as Restart is the last kind. It catches a missing word, but not two words that
// changed places.
static_assert(std::size(kKindWords) == FileOperation::Restart + 1);
}  // namespace

// The base that owns the real file system is listed first in the class, so real exists by the time
// FileSystemWrapper is given a reference to it.
FaultyFileSystem::FaultyFileSystem(Rule r) : FileSystemWrapper(*real), rule(std::move(r)) {}

// Counts even when there is no rule. A test can therefore run once without faults, read
// operations(), and then fail each number from 1 up to that in turn.
void FaultyFileSystem::check(FileOperation::Kind kind, const std::string& name) {
  ++count_;
  if (!rule) return;
  if (auto failure = rule(FileOperation{kind, name, count_})) {
    fail(*failure, std::string(kKindWords[kind]) + " " + name + ": a failure the test made");
  }
}

// The check comes first, so an opening that the rule fails does not touch the disk.
std::unique_ptr<ReadableFile> FaultyFileSystem::openForReading(const std::string& name) {
  check(FileOperation::OpenForReading, name);
  return std::make_unique<FaultyReadable>(*this, name, real->openForReading(name));
}

// Counted as the same kind as openForReading; a rule can tell the two apart only by name or index.
std::unique_ptr<ReadableFile> FaultyFileSystem::openSysopFile(const std::string& name) {
  check(FileOperation::OpenForReading, name);
  return std::make_unique<FaultyReadable>(*this, name, real->openSysopFile(name));
}

std::unique_ptr<WritableFile> FaultyFileSystem::openForAppending(const std::string& name) {
  check(FileOperation::OpenForAppending, name);
  return std::make_unique<FaultyWritable>(*this, name, real->openForAppending(name));
}

void FaultyFileSystem::deleteFile(const std::string& name) {
  check(FileOperation::Delete, name);
  real->deleteFile(name);
}

std::unique_ptr<FileReplacement> FaultyFileSystem::startReplacing(const std::string& name,
                                                                  InPlace inPlace) {
  check(FileOperation::StartReplacing, name);
  // Starting is counted under the plain name, what follows under the marked one: for "B.TXT" the
  // writes are seen as "B.TXT (new)". A failOn rule for a write must use the marked name.
  return std::make_unique<FaultyWritable>(*this, name + kReplacementMark,
                                          real->startReplacing(name, inPlace));
}

// Only taking the lock is counted. The lock handed back is the real one, without a wrapper.
std::unique_ptr<FileLock> FaultyFileSystem::lockFile(const std::string& name,
                                                     std::chrono::milliseconds wait) {
  check(FileOperation::Lock, name);
  return real->lockFile(name, wait);
}

// Compares the failures by their codes, so a mismatch is reported in those. An exception of
// another type is not caught here and goes on to the caller.
void expectFailure(FailureNumber number, const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    EXPECT_EQ(failureCode(failure.number), failureCode(number));
    return;
  }
  ADD_FAILURE() << "no failure; expected " << failureCode(number);
}

// The number runs over all kinds of operation together. An n of 0, or one past the last operation
// of a run, fails nothing.
FaultyFileSystem::Rule failNth(int n, FailureNumber number) {
  return [n, number](const FileOperation& operation) -> std::optional<FailureNumber> {
    if (operation.index == n) return number;
    return std::nullopt;
  };
}

FaultyFileSystem::Rule failOn(FileOperation::Kind kind, const std::string& name,
                              FailureNumber number) {
  // Captured by value, because the rule is used long after this call's arguments are gone. It
  // fails every matching operation, not just the first.
  return [=](const FileOperation& operation) -> std::optional<FailureNumber> {
    if (operation.kind == kind && operation.name == name) return number;
    return std::nullopt;
  };
}

ProcessResult runBinary(const std::string& folder, const std::vector<std::string>& arguments,
                        const RunOptions& options) {
  // The prefix stands between timeout and the binary, so a tracer given there is under the
  // two-minute limit as well. timeout itself exits with 124 when the limit passes.
  std::vector<std::string> command = {"timeout", "120"};
  command.insert(command.end(), options.prefix.begin(), options.prefix.end());
  command.push_back(options.binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(folder, command, options.input, options.fixedTime ? options.at : "",
                    options.environment);
}

ProcessResult runCommand(const std::string& folder, const std::vector<std::string>& command,
                         const std::string& input, const std::string& fakeTime,
                         const std::vector<std::string>& environment) {
  // Looked up before the fork, so that a missing library becomes an exception in the test rather
  // than a failed child.
  std::string fakeLibrary = fakeTime.empty() ? std::string() : faketimeLibrary();
  if (!fakeTime.empty()) {
    if (fakeLibrary.empty()) throw std::runtime_error("libfaketime is not installed");
    clearStaleFaketimeEntries();
  }
  // A run that ends before it reads its input closes the pipe: the write then fails, quietly.
  std::signal(SIGPIPE, SIG_IGN);
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the default has to be put back before it.
    std::signal(SIGPIPE, SIG_DFL);  // the program under test as the system would start it
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::dup2(fromChild[1], 2);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    // 126 tells a folder that could not be entered from the 127 of a command that could not be
    // started.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (!fakeLibrary.empty()) {
      ::setenv("LD_PRELOAD", fakeLibrary.c_str(), 1);
      ::setenv("FAKETIME", fakeTime.c_str(), 1);  // an absolute time: the clock stands still
      ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    }
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("TZ", "UTC", 1);  // the offset a page and a feed tell
    // These come after LANG and TZ, so a test's own value for either wins. putenv keeps the
    // pointer, not a copy; the strings stay in place until exec.
    for (const auto& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    // faketime preloads its library, which a sanitized binary must be told to allow, whatever
    // other sanitizer options a test sets.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept in front of a colon: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    ::setenv("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str(), 1);
    // execvp wants pointers to changeable text and a null pointer at the end; this copy provides
    // the text, and must not be altered once argv points into it.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (!input.empty()) {
    ssize_t ignored = ::write(toChild[1], input.data(), input.size());
    (void)ignored;
  }
  ::close(toChild[1]);
  ProcessResult result;
  char buffer[4096];
  ssize_t got;
  // Read to the end before waiting: a child with more output than the pipe holds could not finish
  // otherwise. The loop ends when the last process holding the write end closes it.
  while ((got = ::read(fromChild[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fromChild[0]);
  // Windows ends the lines of a log with CR LF; the texts are what the tests look at.
  for (std::size_t at; (at = result.output.find("\r\n")) != std::string::npos;) {
    result.output.erase(at, 1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // A child ended by signal 9 gives 137, as a shell would report it.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakKiB = usage.ru_maxrss;
  return result;
}

// Does not wait for the program: the caller must pass the process id to waitForExit, or the ended
// child stays unreaped.
int startVandrel(const std::string& folder, const std::string& configuration,
                 const std::string& output) {
  std::signal(SIGPIPE, SIG_IGN);
  int input[2];
  if (::pipe(input) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    ::dup2(input[0], 0);
    ::close(input[1]);
    // Opened before the change of folder, so a relative output name is taken from the test's
    // current folder, not from the program's.
    int out = output.empty() ? ::open("/dev/null", O_WRONLY)
                             : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (configuration.empty()) {
      ::execl(VANDREL_BINARY, VANDREL_BINARY, static_cast<char*>(nullptr));
    } else {
      ::execl(VANDREL_BINARY, VANDREL_BINARY, configuration.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(input[0]);
  // The byte stays in the pipe after the write end is closed: the program reads it first and meets
  // the end of input after it.
  ssize_t ignored = ::write(input[1], "x", 1);
  (void)ignored;
  ::close(input[1]);
  return pid;
}

// Reaps the process, so it can be asked only once for each id. Signal 15 gives 143.
int waitForExit(int pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int holdLock(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // The zeroed length makes the lock reach to the end of the file however it grows, and an open
  // file description lock needs its process field zero.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // Such a lock belongs to the open file, not to the process, so it also conflicts with another
  // opening in this same process. The call does not wait. The caller owns the descriptor, and
  // closing it frees the lock.
  if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

std::string faketimeLibrary() {
  // The first path that can be read wins.
  for (const char* path :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

bool haveFaketime() {
  return !faketimeLibrary().empty();
}

void clearStaleFaketimeEntries() {
  std::error_code error;
  // With the error code given, a missing /dev/shm yields no entries instead of an exception.
  for (const auto& entry : fs::directory_iterator("/dev/shm", error)) {
    std::string name = entry.path().filename().string();
    std::string digits;
    for (const char* prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
      // "faketime_shm_4711" leaves "4711", the process id; a name with neither prefix leaves
      // nothing and is passed over below.
      if (name.rfind(prefix, 0) == 0) digits = name.substr(std::string(prefix).size());
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Only the entries of processes that are gone: a live one still uses its own.
    if (::kill(static_cast<pid_t>(std::stol(digits)), 0) == 0 || errno != ESRCH) continue;
    fs::remove(entry.path(), error);
  }
}
// Judged from the path the tests were built with, not by trying the program.
bool underWine() {
  return std::string(VANDREL_BINARY).find("wine") != std::string::npos;
}

bool sanitized() {
#ifdef VANDREL_SANITIZED
  return true;
#else
  return false;
#endif
}

bool haveStrace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}
bool haveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// Under wine "/tmp/a/B.TXT" becomes "Z:\tmp\a\B.TXT".
std::string shownPath(const std::string& path) {
  if (!underWine()) return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string shownName(const std::string& spelled) {
  if (!underWine()) return spelled;
  std::string upper = spelled;
  // Only the letters a to z are changed; other bytes stay as they are.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string noSuchFile() {
  return underWine() ? "File not found" : "No such file or directory";
}

std::string noSuchPath() {
  return underWine() ? "Path not found" : "No such file or directory";
}

// An empty text at index 0 gives "0_empty". Text past 40 characters is cut, and the index in front
// keeps names apart that become equal by this.
std::string caseName(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  name += text.empty() ? "_empty" : "_";
  for (char c : text.substr(0, 40)) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    name += plain ? c : '_';
  }
  return name;
}

}  // namespace vandrel::testing
