// The real binary killed in the middle of runs, and many runs at once in one folder: the
// histories stay whole and every caller is recorded once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "bulletin/rip_scene.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"

namespace vandrel {
namespace {

using testing::crlf;
using testing::readFile;
using testing::writeFile;

// Length of the record a run adds for this caller, without its line end: 43 columns, then nine
// characters of location, 52 in all. With the node it is 50 + 9 = 59. The 43 is also the prefix
// the kill test compares between the two histories.
constexpr std::size_t kPlainLength = 43 + 9;  // "Media, PA"
constexpr std::size_t kNodeLength = 50 + 9;

// Gives each test a folder of its own with a configuration, a DOOR.SYS and, once writeHistories
// has run, two histories whose exact bytes are kept for comparison.
class ProcessSafety : public ::testing::Test {
 protected:
  // The kill test also calls this by hand after emptying the folder, so it must write everything a
  // run needs and rely on nothing left from before.
  void SetUp() override {
    writeFile(folder.file("KELVORIN.CFG"),
              crlf({"BBSNAME=Kill Test", "OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE",
                    "OUTFILE=C.TXT /@CODE", "OUTFILE=D.RIP /@CODE /NODE"}));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  }
  // Keeps the bytes it writes in oldPlain and oldNode, which the tests take as the state before
  // the run. Both files hold the same number of callers, so they start in step.
  void writeHistories(int count) {
    oldPlain = crlf(testing::numberedCallers(count, false));
    oldNode = crlf(testing::numberedCallers(count, true));
    writeFile(folder.file("KELVORIN.1"), oldPlain);
    writeFile(folder.file("KELVORIN.2"), oldNode);
  }
  testing::TempFolder folder;
  std::string oldPlain, oldNode;
};

// The system calls by which a run changes files, each killed in turn.
constexpr const char* kChangingCalls =
    "openat,write,pwrite64,fsync,fdatasync,sync_file_range,close,ftruncate,rename,"
    "renameat,renameat2,unlink,unlinkat,link,linkat,fchmod,fchown,fcntl";

// Every run is killed at a chosen system call (strace delivers SIGKILL as the call is made), one
// run for each call that changes a file, so that every step is hit whatever the machine's speed.
TEST_F(ProcessSafety, KilledRunsLeaveEachHistoryOldOrNewAndWhole) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  const std::vector<std::string> bulletins = {"A.TXT", "B.TXT", "C.TXT", "D.RIP"};
  // Every run starts from the same folder, so that it makes the same calls as the first.
  auto lay = [&] {
    // The configuration and DOOR.SYS go too, along with whatever a killed run left, so SetUp has
    // to follow.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::filesystem::remove_all(entry);
    }
    SetUp();
    writeHistories(3000);
    for (const std::string& name : bulletins) writeFile(folder.file(name), "old " + name + "\r\n");
  };
  lay();
  // The trace lies beside the folder, not in it, so the traced run sees the same files as the
  // killed ones; it is therefore removed by hand below.
  std::string trace = folder.path() + ".trace";
  // LeakSanitizer cannot work under strace; a sanitized binary is told to leave it out.
  const std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
  // One undisturbed run supplies both the list of calls to kill at and the size of each finished
  // bulletin.
  auto baseline = testing::runCommand(
      folder.path(),
      {"strace", "-o", trace, "-e", std::string("trace=") + kChangingCalls, VANDREL_BINARY}, "x",
      "", environment);
  ASSERT_EQ(baseline.exitCode, 0) << baseline.output;
  std::map<std::string, std::size_t> wholeSize;
  // Read before the loop lays the folder again, which puts the short old texts back.
  for (const std::string& name : bulletins) wholeSize[name] = readFile(folder.file(name)).size();
  std::size_t sceneSize = 0;
  // Each scene line counts with its two-byte line end.
  for (const auto& line : defaultRipScene("Kill Test")) sceneSize += line.size() + 2;
  auto counts = testing::callCounts(readFile(trace));
  std::remove(trace.c_str());
  // Without this, an empty or unreadable trace would leave the loop nothing to kill, and the test
  // would pass untried.
  ASSERT_GT(counts["rename"] + counts["renameat"] + counts["renameat2"], 0) << "no rename seen";

  int runs = 0;
  for (const testing::TracedCall& at : testing::eachCall(counts)) {
    SCOPED_TRACE(at.named());
    lay();
    auto killed =
        testing::runCommand(folder.path(), testing::meeting(at, "signal=KILL", {VANDREL_BINARY}));
    ++runs;
    // Death by SIGKILL is reported as 128 + 9 = 137. Any other code means the run was not killed
    // at the chosen call, so the checks below would prove nothing.
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;
    ASSERT_TRUE(
        testing::oldOrNewHistory(readFile(folder.file("KELVORIN.1")), oldPlain, kPlainLength));
    ASSERT_TRUE(
        testing::oldOrNewHistory(readFile(folder.file("KELVORIN.2")), oldNode, kNodeLength));
    for (const std::string& name : bulletins) {
      std::string now = readFile(folder.file(name));
      // A bulletin may hold its old text or reach the full size of the undisturbed run. Only D.RIP
      // carries the scene, so the others pass 0.
      bool whole = testing::wholeBulletin(now, "old " + name + "\r\n", wholeSize[name],
                                          name == "D.RIP" ? sceneSize : 0);
      ASSERT_TRUE(whole) << name << " is cut off: " << now.size() << " bytes";
    }
    ASSERT_FALSE(testing::pathExists(folder.file("MORVETH.RIP")))
        << "the default scene was left where the sysop's own scene belongs";
    // The next run finishes what the killed one began: the two histories never part.
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Grace Hopper"));
    auto next = testing::runCommand(folder.path(), {VANDREL_BINARY});
    ASSERT_TRUE(testing::contains(next.output, "All done!")) << next.output;
    std::vector<std::string> plain = testing::linesOf(readFile(folder.file("KELVORIN.1")));
    std::vector<std::string> node = testing::linesOf(readFile(folder.file("KELVORIN.2")));
    // Must come first, as the loop indexes both lists by the length of one.
    ASSERT_EQ(plain.size(), node.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Only the first 43 columns are common to both forms; beyond them the node form differs.
      ASSERT_EQ(plain[i].substr(0, 43), node[i].substr(0, 43)) << "the histories part at " << i;
    }
    // Asked only after the completed run, since a killed one may leave this file behind.
    ASSERT_FALSE(testing::pathExists(folder.file("KELVORIN.JNL")));
  }
  std::cout << "[ killed   ] " << runs << " runs, each at another system call\n";
}

TEST_F(ProcessSafety, ThirtyTwoRunsAtOnceRecordTheCallerOnce) {
  writeHistories(100);
  std::vector<int> pids;
  // All are started before the first is waited for, so that they overlap.
  for (int i = 0; i < 32; ++i) pids.push_back(testing::startVandrel(folder.path()));
  for (int pid : pids) EXPECT_EQ(testing::waitForExit(pid), 0);
  std::string plain = readFile(folder.file("KELVORIN.1"));
  std::string node = readFile(folder.file("KELVORIN.2"));
  // The helper accepts an unchanged history as well, so the second condition is what demands that
  // the caller was added.
  EXPECT_TRUE(testing::oldOrNewHistory(plain, oldPlain, kPlainLength) && plain != oldPlain)
      << plain.substr(0, 200);
  EXPECT_TRUE(testing::oldOrNewHistory(node, oldNode, kNodeLength) && node != oldNode)
      << node.substr(0, 200);
  EXPECT_FALSE(testing::pathExists(folder.file("MORVETH.RIP")));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.ERR")));
}

TEST_F(ProcessSafety, ARunWaitsForTheFolderLock) {
  writeHistories(5);
  int held = testing::holdLock(folder.file("KELVORIN.LCK"));
  ASSERT_GE(held, 0);
  int pid = testing::startVandrel(folder.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status;
  // With WNOHANG, 0 means the child is still running. It is not reaped here, so waitForExit can
  // still collect it.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run went on without the lock";
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "no working copy yet";
  ::close(held);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_TRUE(
      testing::oldOrNewHistory(readFile(folder.file("KELVORIN.1")), oldPlain, kPlainLength));
  EXPECT_NE(readFile(folder.file("KELVORIN.1")), oldPlain);
  EXPECT_TRUE(testing::pathExists(folder.file("KELVORIN.LCK"))) << "the lock file is never deleted";
}

// Calls runProgram in this process instead of starting the binary, so that the wait for the lock
// can be cut to 200 ms and the trapped failure read directly.
TEST_F(ProcessSafety, ARunThatCannotHaveTheLockEndsWithSeventyFive) {
  writeHistories(5);
  int held = testing::holdLock(folder.file("KELVORIN.LCK"));
  ASSERT_GE(held, 0);
  testing::FaultyFileSystem files;
  testing::FixedClock clock;
  ScreenGrid screen;
  testing::InstantKeyPress keys;
  testing::RecordingSystemLog systemLog;
  RunReport report = runProgram(Platform{files, clock, screen, keys, systemLog}, "",
                                std::chrono::milliseconds(200));
  ::close(held);
  // An assertion that ends the test, because the next line reads the first element.
  ASSERT_EQ(report.trapped.size(), 1u);
  EXPECT_EQ(report.trapped[0].number, FailureNumber::PathFileAccess);
  // Comparing the whole file also proves that the failure was logged just once; the time comes
  // from the fixed clock.
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
            "Error  75  occurred at 09:05:00 on 03-07-2026!!\r\n  locking " +
                folder.file("KELVORIN.LCK") + ": another run held it too long\r\n");
  // The run gave up before it touched the history or made a working copy.
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), oldPlain);
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

}  // namespace
}  // namespace vandrel
