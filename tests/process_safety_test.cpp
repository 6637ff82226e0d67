// The real binary killed in the middle of runs, and many runs at once in one folder: the
// histories stay whole and every caller is recorded once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::crlf;
using testing::readFile;
using testing::writeFile;

std::vector<std::string> callers(int count, bool node) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    std::string name = "Caller " + std::to_string(i);
    name.resize(28, ' ');
    lines.push_back(name + "21:14   03-06  " + (node ? " 1     " : "") + "Town " +
                    std::to_string(i));
  }
  return lines;
}

// The old content, or one entry of the new caller followed by the old content.
bool oldOrNew(const std::string& now, const std::string& old, std::size_t entryLength) {
  if (now == old) return true;
  std::size_t end = now.find("\r\n");
  return end == entryLength && now.rfind("Ada Lovelace", 0) == 0 && now.substr(end + 2) == old;
}

constexpr std::size_t kPlainLength = 43 + 9;  // "Media, PA"
constexpr std::size_t kNodeLength = 50 + 9;

class ProcessSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(folder.file("KELVORIN.CFG"),
              crlf({"BBSNAME=Kill Test", "OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE",
                    "OUTFILE=C.TXT /@CODE", "OUTFILE=D.RIP /@CODE /NODE"}));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  }
  void writeHistories(int count) {
    oldPlain = crlf(callers(count, false));
    oldNode = crlf(callers(count, true));
    writeFile(folder.file("KELVORIN.1"), oldPlain);
    writeFile(folder.file("KELVORIN.2"), oldNode);
  }
  testing::TempFolder folder;
  std::string oldPlain, oldNode;
};

TEST_F(ProcessSafety, KilledRunsLeaveEachHistoryOldOrNewAndWhole) {
  writeHistories(3000);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(testing::waitForExit(testing::startVandrel(folder.path())), 0);
  auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261222);
  std::uniform_int_distribution<long> delay(0, runTime.count() * 3 / 2);
  int killed = 0, finished = 0;
  for (int i = 0; i < 250; ++i) {
    writeHistories(3000);
    int pid = testing::startVandrel(folder.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    (testing::waitForExit(pid) == 128 + SIGKILL ? killed : finished)++;
    ASSERT_TRUE(oldOrNew(readFile(folder.file("KELVORIN.1")), oldPlain, kPlainLength)) << i;
    ASSERT_TRUE(oldOrNew(readFile(folder.file("KELVORIN.2")), oldNode, kNodeLength)) << i;
  }
  std::cout << "[ killed   ] " << killed << " runs killed, " << finished << " finished first\n";
  EXPECT_GT(killed, 50);
}

TEST_F(ProcessSafety, ThirtyTwoRunsAtOnceRecordTheCallerOnce) {
  writeHistories(100);
  std::vector<int> pids;
  for (int i = 0; i < 32; ++i) pids.push_back(testing::startVandrel(folder.path()));
  for (int pid : pids) EXPECT_EQ(testing::waitForExit(pid), 0);
  std::string plain = readFile(folder.file("KELVORIN.1"));
  std::string node = readFile(folder.file("KELVORIN.2"));
  EXPECT_TRUE(oldOrNew(plain, oldPlain, kPlainLength) && plain != oldPlain) << plain.substr(0, 200);
  EXPECT_TRUE(oldOrNew(node, oldNode, kNodeLength) && node != oldNode) << node.substr(0, 200);
  for (const char* left :
       {"KELVORIN.TP1", "KELVORIN.TP2", "TEMP.RIP", "MORVETH.RIP", "A.TXT.TMP"}) {
    EXPECT_FALSE(testing::pathExists(folder.file(left))) << left;
  }
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.ERR")));
}

TEST_F(ProcessSafety, ARunWaitsForTheFolderLock) {
  writeHistories(5);
  int held = ::open(folder.file("KELVORIN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  int pid = testing::startVandrel(folder.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run went on without the lock";
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.TP1")));
  ::close(held);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_TRUE(oldOrNew(readFile(folder.file("KELVORIN.1")), oldPlain, kPlainLength));
  EXPECT_NE(readFile(folder.file("KELVORIN.1")), oldPlain);
  EXPECT_TRUE(testing::pathExists(folder.file("KELVORIN.LCK"))) << "the lock file is never deleted";
}

TEST_F(ProcessSafety, ARunThatCannotHaveTheLockEndsWithSeventyFive) {
  writeHistories(5);
  int held = ::open(folder.file("KELVORIN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  testing::FaultyFileSystem files;
  testing::FixedClock clock;
  ScreenGrid screen;
  testing::InstantKeyPress keys;
  RunReport report =
      runProgram(Platform{files, clock, screen, keys}, "", std::chrono::milliseconds(200));
  ::close(held);
  ASSERT_EQ(report.trapped.size(), 1u);
  EXPECT_EQ(report.trapped[0].number, FailureNumber::PathFileAccess);
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
            "Error  75  occurred at 09:05:00 on 03-07-2026!!\r\n");
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), oldPlain);
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.TP1")));
}

}  // namespace
}  // namespace vandrel
