// The lock that lets one run at a time work on a board's histories, through the real binary: a
// lock file that a cleanup removes or a tool replaces, links at the lock and the log that lead to
// files not there yet, and a network file system's stale handles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// Whether the program under test, not a forked copy of the test before it starts it, has the
// file with that inode open.
bool hasOpen(int pid, ino_t inode) {
  std::error_code error;
  std::string proc = "/proc/" + std::to_string(pid);
  if (fs::read_symlink(proc + "/exe", error) != fs::canonical(VANDREL_BINARY, error)) return false;
  for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
    struct stat info;
    if (::stat(entry.path().c_str(), &info) == 0 && info.st_ino == inode) return true;
  }
  return false;
}

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// Waits, up to a minute, until the condition holds; false when it never did.
template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A run held in the middle of its work: its first bulletin, longer than a FIFO's buffer, goes to a
// FIFO that the test reads only when it lets the run go on. Once the first bytes are there, the
// run holds its lock and its working copies and cannot end that bulletin.
class HeldRun {
 public:
  HeldRun(const std::string& folder, const std::string& configuration, const std::string& fifo)
      : output_(folder + ".out") {
    ::mkfifo(fifo.c_str(), 0644);
    reader_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    pid_ = testing::startVandrel(folder, configuration, output_);
    held_ = eventually([&] {
      int queued = 0;
      return ::ioctl(reader_, FIONREAD, &queued) == 0 && queued > 0;
    });
  }
  ~HeldRun() {
    ::close(reader_);
    std::remove(output_.c_str());
  }
  bool held() const { return held_; }
  // Reads the FIFO to its end, so that the run goes on to its own end; what it showed.
  std::string resume() {
    char buffer[65536];
    for (;;) {
      pollfd ready{reader_, POLLIN, 0};
      ::poll(&ready, 1, 1000);
      ssize_t got = ::read(reader_, buffer, sizeof buffer);
      if (got == 0) break;
    }
    testing::waitForExit(pid_);
    return readFile(output_);
  }

 private:
  std::string output_;
  int reader_ = -1;
  int pid_ = -1;
  bool held_ = false;
};

// Two nodes of a board sharing their histories in hist/, with a bulletin of each form.
class Lock : public ::testing::Test {
 protected:
  void SetUp() override {
    VANDREL_SKIP_UNDER_WINE("FIFOs, POSIX links and strace");
    config = board.file("VANDREL.CFG");
    writeFile(config, crlf({"BBSNAME=Locked", "HISTORYDIR=" + board.file("hist"),
                            "OUTFILE=" + board.file("b1.txt"),
                            "OUTFILE=" + board.file("b2.txt") + " /NODE"}));
    fs::create_directories(board.file("hist"));
    for (int node = 1; node <= 2; ++node) {
      std::string name = "Node " + std::to_string(node) + " Caller";
      writeFile(board.file("node" + std::to_string(node) + "/DOOR.SYS"),
                testing::doorSys(name, "Town", std::to_string(node)));
    }
    writeHistories(5);
  }
  void writeHistories(int count) {
    writeFile(board.file("hist/KELVORIN.1"), crlf(testing::numberedCallers(count, false)));
    writeFile(board.file("hist/KELVORIN.2"), crlf(testing::numberedCallers(count, true)));
  }
  bool recorded(const std::string& name) {
    return contains(readFile(board.file("hist/KELVORIN.1")), name) &&
           contains(readFile(board.file("hist/KELVORIN.2")), name);
  }
  std::string lockFile() { return board.file("hist/KELVORIN.LCK"); }
  testing::TempFolder board;
  std::string config;
};

TEST_F(Lock, ALockFileRemovedWhileHeldNeverLetsARunCommitAnotherRunsWork) {
  // Long enough histories that a bulletin fills a FIFO's buffer; each node's first bulletin is a
  // FIFO of its own, its second the board's.
  writeHistories(3000);
  for (int node = 1; node <= 2; ++node) {
    std::string n = std::to_string(node);
    writeFile(board.file("node" + n + ".cfg"),
              crlf({"HISTORYDIR=" + board.file("hist"), "OUTFILE=" + board.file("fifo" + n),
                    "OUTFILE=" + board.file("b.txt") + " /NODE"}));
  }
  HeldRun first(board.file("node1"), board.file("node1.cfg"), board.file("fifo1"));
  ASSERT_TRUE(first.held()) << "node 1 never wrote its bulletin";
  // A cleanup script's rm *.LCK while node 1 works: node 2 makes a lock file of its own.
  fs::remove(lockFile());
  HeldRun second(board.file("node2"), board.file("node2.cfg"), board.file("fifo2"));
  ASSERT_TRUE(second.held()) << "node 2 never wrote its bulletin";
  // Each run's working copies have names of their own: neither can take the other's for its own.
  EXPECT_EQ(testing::scratchFiles(board.file("hist")).size(), 4u);
  std::string one = first.resume();
  std::string two = second.resume();
  // A run says "All done!" only with its own caller in both histories; else it says and logs why.
  for (const auto& [output, name] : {std::pair{one, "Node 1 Caller"}, {two, "Node 2 Caller"}}) {
    SCOPED_TRACE(name);
    if (contains(output, "All done!")) {
      EXPECT_TRUE(recorded(name)) << "All done! without its caller:\n" << output;
    } else {
      EXPECT_TRUE(contains(output, "occurred at")) << output;
    }
  }
  EXPECT_FALSE(contains(one, "All done!"))
      << "node 1 committed under a lock that was not the board's";
  EXPECT_TRUE(contains(two, "All done!")) << two;
  EXPECT_TRUE(recorded("Node 2 Caller"));
  EXPECT_TRUE(contains(readFile(board.file("hist/KELVORIN.ERR")), "Error  57  occurred"));
  EXPECT_TRUE(testing::scratchFiles(board.path()).empty());
}

TEST_F(Lock, AHistoryReplacedWhileARunWorksIsNeverReplacedAgainByIt) {
  // A run whose lock file was taken away may have another run beside it; whatever lock it holds,
  // it commits only over the very histories it read. Here the other run's commit is the test's.
  writeHistories(3000);
  writeFile(board.file("node1.cfg"),
            crlf({"HISTORYDIR=" + board.file("hist"), "OUTFILE=" + board.file("fifo1"),
                  "OUTFILE=" + board.file("b.txt") + " /NODE"}));
  HeldRun run(board.file("node1"), board.file("node1.cfg"), board.file("fifo1"));
  ASSERT_TRUE(run.held()) << "the run never wrote its bulletin";
  std::string other = crlf({testing::historyLine({.name = "Other Caller", .from = "There"})});
  writeFile(board.file("hist/other"), other);
  fs::rename(board.file("hist/other"), board.file("hist/KELVORIN.1"));
  std::string output = run.resume();
  EXPECT_TRUE(contains(output, "Error  57  occurred")) << output;
  EXPECT_FALSE(contains(output, "All done!")) << output;
  EXPECT_EQ(readFile(board.file("hist/KELVORIN.1")), other);
  EXPECT_FALSE(contains(readFile(board.file("hist/KELVORIN.2")), "Node 1 Caller"));
  EXPECT_TRUE(contains(readFile(board.file("hist/KELVORIN.ERR")), "replaced it meanwhile"));
  EXPECT_TRUE(testing::scratchFiles(board.path()).empty());
}

TEST_F(Lock, ALockFileReplacedWhileAwaitedIsLockedWhereTheNameNowLeads) {
  int held = testing::holdLock(lockFile());
  ASSERT_GE(held, 0);
  ino_t old = inodeOf(lockFile());
  int run = testing::startVandrel(board.file("node1"), config);
  ASSERT_TRUE(eventually([&] { return hasOpen(run, old); })) << "the run never opened the lock";
  // A backup tool puts a new file in the old one's place; another node holds the new one.
  writeFile(board.file("hist/new.lck"), "");
  fs::rename(board.file("hist/new.lck"), lockFile());
  int other = testing::holdLock(lockFile());
  ASSERT_GE(other, 0);
  ::close(held);
  int status = 0;
  bool moved = eventually(
      [&] { return hasOpen(run, inodeOf(lockFile())) || ::waitpid(run, &status, WNOHANG) == run; });
  ASSERT_TRUE(moved);
  ASSERT_TRUE(hasOpen(run, inodeOf(lockFile()))) << "the run worked beside the lock's holder";
  EXPECT_TRUE(testing::scratchFiles(board.file("hist")).empty()) << "no working copy yet";
  ::close(other);
  EXPECT_EQ(testing::waitForExit(run), 0);
  EXPECT_TRUE(recorded("Node 1 Caller"));
  EXPECT_FALSE(testing::pathExists(board.file("hist/KELVORIN.ERR")));
}

TEST_F(Lock, LinksAtTheLockAndTheLogLeadToFilesMadeWhereTheyLead) {
  fs::create_directories(board.file("hist/locks"));
  fs::create_directories(board.file("hist/logs"));
  fs::create_symlink("locks/kelvorin.lck", lockFile());
  fs::create_symlink("logs/kelvorin.log", board.file("hist/KELVORIN.ERR"));
  auto done = testing::runCommand(board.file("node1"), {"timeout", "60", VANDREL_BINARY, config});
  ASSERT_TRUE(contains(done.output, "All done!")) << done.output;
  EXPECT_TRUE(fs::is_regular_file(board.file("hist/locks/kelvorin.lck")));
  EXPECT_TRUE(fs::is_symlink(lockFile()));
  // A failure while the lock is held is logged through the link.
  writeFile(board.file("node1/DOOR.SYS"), "too short\r\n");
  auto failed = testing::runCommand(board.file("node1"), {"timeout", "60", VANDREL_BINARY, config});
  EXPECT_TRUE(contains(failed.output, "Error  62  occurred")) << failed.output;
  EXPECT_TRUE(contains(readFile(board.file("hist/logs/kelvorin.log")), "Error  62  occurred"));
  EXPECT_TRUE(fs::is_symlink(board.file("hist/KELVORIN.ERR")));

  // A link into a share that is not mounted fails at once.
  fs::remove(lockFile());
  fs::create_symlink("share/kelvorin.lck", lockFile());
  writeFile(board.file("node1/DOOR.SYS"), testing::doorSys("Node 1 Caller"));
  auto unmounted =
      testing::runCommand(board.file("node1"), {"timeout", "60", VANDREL_BINARY, config});
  EXPECT_NE(unmounted.exitCode, 124) << "the run waited for ever";
  EXPECT_TRUE(contains(unmounted.output, "Error  76  occurred")) << unmounted.output;
}

TEST_F(Lock, StaleHandlesOfANetworkFileSystemAreTriedAgain) {
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  // A caching client that has not yet seen another client's rename answers ESTALE for a while.
  std::string history = board.file("hist/KELVORIN.1");
  auto result =
      testing::runCommand(board.file("node1"),
                          {"strace", "-o", "/dev/null", "-P", history, "-e",
                           "inject=openat,read:error=ESTALE:when=1..3", VANDREL_BINARY, config},
                          "x", "", {"ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(recorded("Node 1 Caller"));
  EXPECT_TRUE(contains(readFile(history), "Caller 5"));
  EXPECT_FALSE(testing::pathExists(board.file("hist/KELVORIN.ERR")));
}

}  // namespace
}  // namespace vandrel
