// The real binary on a machine that works against it: a full disk, histories that are there but
// cannot be read, files that are not files, a closed output, names of the run's own files and
// a mistyped NUMKEEP. When the screen says "All done!", the caller is in both histories and every
// bulletin holds the whole list; otherwise an error is shown and logged and no bulletin is
// replaced by a shorter one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// The first line of a log entry for error 75, CRLF included. A test appends the "reading" line to
// it and compares the whole log, so a second entry would fail too.
const std::string kLogged75 = "Error  75  occurred at 09:05:00 on 03-07-2026!!\r\n";

// Used both to lay a history and to state what it must still hold after the run, so the two sides
// agree byte for byte.
std::string callers(int count, bool node) {
  return crlf(testing::numberedCallers(count, node));
}

// Both helpers take the folder as an argument, because some tests run the binary in a node folder
// below the fixture's own, such as one that is a small disk.
class HostileMachine : public testing::BinaryTest {
 protected:
  // The configuration, a caller and two histories of count callers in folder.
  void lay(const std::string& where, const std::vector<std::string>& config, int count) {
    writeFile(where + "/KELVORIN.CFG", crlf(config));
    writeFile(where + "/DOOR.SYS", testing::doorSys("Ada Lovelace"));
    // A count of 0 lays no histories at all. The test of 64 nodes needs that: its histories lie in
    // a shared folder, and each node gets only a configuration and a DOOR.SYS.
    if (count > 0) {
      // KELVORIN.1 takes the lines without a node and KELVORIN.2 those with one. A plain bulletin
      // is made from the first and a /NODE bulletin from the second.
      writeFile(where + "/KELVORIN.1", callers(count, false));
      writeFile(where + "/KELVORIN.2", callers(count, true));
    }
  }
  testing::ProcessResult vandrel(const std::string& where,
                                 const std::vector<std::string>& arguments = {},
                                 const testing::RunOptions& options = {}) {
    return testing::runBinary(where, arguments, options);
  }
};

// A small file system of its own, mounted for the test (root only).
class SmallDisk {
 public:
  // A failed mount is remembered and not treated as an error, so that a test can ask mounted() and
  // skip. The path stands between single quotes in the shell command and must not contain one.
  explicit SmallDisk(const std::string& path) : path_(path) {
    fs::create_directories(path);
    mounted_ =
        std::system(
            ("mount -t tmpfs -o size=512k,mode=755 tmpfs '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  // Runs when the test body ends, also by a skip, and so before the fixture is torn down.
  // Unmounting drops the filler with everything else on the disk.
  ~SmallDisk() {
    if (mounted_) std::system(("umount '" + path_ + "'").c_str());
  }
  bool mounted() const { return mounted_; }
  // Fills the disk with a file of its own until no more than left bytes are free.
  void fill(std::uintmax_t left) const {
    // Small pieces stop close to the wanted mark: with left at 102400, each step takes only 1 KiB.
    // With left at 0 there is no mark to overshoot, so 64 KiB pieces fill the disk faster.
    std::string chunk(left > 0 ? 1024 : 64 * 1024, 'f');
    std::FILE* out = std::fopen((path_ + "/FILLER").c_str(), "ab");
    while (fs::space(path_).available > left) {
      // A short write is the normal end when left is 0: the last piece no longer fits whole.
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) break;
      // Without the flush, bytes could wait in the stdio buffer and the free space asked for in
      // the loop's condition would lag behind what was written.
      if (std::fflush(out) != 0) break;
    }
    std::fclose(out);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Only the node folder, with its histories, is on the small disk; the bulletins go to a folder
// outside it. They would have room, so finding them unchanged shows that the run held them back
// because the histories failed.
TEST_F(HostileMachine, AFullDiskWhileTheWorkingCopiesAreWrittenLosesNothingAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string node = folder.file("node");
  SmallDisk disk(node);
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  std::string text = folder.file("text");
  fs::create_directories(text);
  lay(node, {"OUTFILE=" + text + "/BULL1.TXT", "OUTFILE=" + text + "/BULL2.TXT /NODE"}, 3000);
  writeFile(text + "/BULL1.TXT", "old one\r\n");
  writeFile(text + "/BULL2.TXT", "old two\r\n");
  // Fill the disk but for about 100 KiB: too little for two working copies of 3000 callers.
  disk.fill(100 * 1024);
  std::string old1 = readFile(node + "/KELVORIN.1"), old2 = readFile(node + "/KELVORIN.2");
  auto result = vandrel(node);
  // An error that the run reports itself still ends with exit code 0. Success and failure are told
  // apart by the screen text, which is why the next checks look there.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(contains(result.output, "Error  61  occurred")) << result.output;
  EXPECT_EQ(readFile(node + "/KELVORIN.1"), old1);
  EXPECT_EQ(readFile(node + "/KELVORIN.2"), old2);
  EXPECT_EQ(readFile(text + "/BULL1.TXT"), "old one\r\n");
  EXPECT_EQ(readFile(text + "/BULL2.TXT"), "old two\r\n");
}

// The failure is injected into the rename of one bulletin only, after the histories have been
// dealt with. The new caller must be in both histories, and in each bulletin but the failing one.
TEST_F(HostileMachine, ABulletinThatCannotTakeItsPlaceLeavesTheOthersToTakeTheirs) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* failing;  // the bulletin whose rename fails
    const char* error;
    const char* number;
  };
  // The two errors must come out under different numbers, ENOSPC as 61 and EIO as 57. The failing
  // bulletin is first in the configuration in one case and last in the other, so a run that gave
  // up at the first failure would leave B.TXT and C.ANS old in the first case.
  const Case cases[] = {{"A.TXT", "ENOSPC", "61"}, {"C.ANS", "EIO", "57"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " " + c.error);
    // Each case starts from an empty folder; otherwise the log and the recorded caller of the case
    // before could satisfy this one's checks.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    lay(folder.path(), {"OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE", "OUTFILE=C.ANS /ANSI"}, 3);
    for (const char* name : {"A.TXT", "B.TXT", "C.ANS"}) writeFile(folder.file(name), "old\r\n");
    testing::RunOptions traced;
    // The -P option limits the injection to calls that name this path. All three rename calls are
    // listed because the C library may use any of them.
    traced.prefix = {"strace",
                     "-o",
                     "/dev/null",
                     "-P",
                     c.failing,
                     "-e",
                     "inject=rename,renameat,renameat2:error=" + std::string(c.error)};
    // LeakSanitizer cannot work in a process that is already being traced, so in a sanitizer build
    // it would fail the run for a reason that has nothing to do with the rename.
    traced.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    auto result = vandrel(folder.path(), {}, traced);
    EXPECT_TRUE(contains(result.output, "Error  " + std::string(c.number) + "  occurred"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "Not all done")) << result.output;
    EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the new caller is the top line, not merely somewhere in the file.
    EXPECT_EQ(readFile(folder.file("KELVORIN.1")).rfind("Ada Lovelace", 0), 0u);
    EXPECT_EQ(readFile(folder.file("KELVORIN.2")).rfind("Ada Lovelace", 0), 0u);
    for (const char* name : {"A.TXT", "B.TXT", "C.ANS"}) {
      // In the first case A.TXT must still lack the caller while B.TXT and C.ANS have it; in the
      // second only C.ANS lacks it.
      bool failing = std::string(name) == c.failing;
      EXPECT_EQ(contains(readFile(folder.file(name)), "Ada Lovelace"), !failing) << name;
    }
    std::string log = readFile(folder.file("KELVORIN.ERR"));
    EXPECT_TRUE(contains(log, "writing " + folder.file(c.failing))) << log;
    // The new text that could not take the bulletin's place must be cleared away too, not left
    // under its scratch name.
    EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  }
}

TEST_F(HostileMachine, AFullHistoryFolderIsLoggedInEveryNodesOwnFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string history = folder.file("history");
  SmallDisk disk(history);
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  writeFile(history + "/KELVORIN.1", callers(3000, false));
  writeFile(history + "/KELVORIN.2", callers(3000, true));
  // Laid before the disk is filled, so that no run has to create the lock file on a disk without
  // room.
  writeFile(history + "/KELVORIN.LCK", "");
  disk.fill(0);
  // 64 nodes at once, each in a folder of its own on another disk.
  constexpr int kNodes = 64;
  std::vector<int> runs;
  for (int n = 1; n <= kNodes; ++n) {
    std::string node = folder.file("node" + std::to_string(n));
    fs::create_directories(node);
    lay(node, {"HISTORYDIR=" + history, "OUTFILE=" + node + "/BULL.TXT /NODE"}, 0);
    // Every run is started before the first is waited for, so that they compete for the one lock
    // and the full folder. Each screen goes to a file of its own, which keeps the outputs from
    // mixing.
    runs.push_back(testing::startVandrel(node, "", node + "/screen.txt"));
  }
  for (int run : runs) EXPECT_EQ(testing::waitForExit(run), 0);
  for (int n = 1; n <= kNodes; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    std::string node = folder.file("node" + std::to_string(n));
    std::string screen = readFile(node + "/screen.txt");
    EXPECT_TRUE(contains(screen, "Error  61  occurred")) << screen;
    EXPECT_FALSE(contains(screen, "Fatal")) << screen;
    // With HISTORYDIR set, the lock tests find the log beside the histories. There is no room for
    // it there now, so each node's own folder must hold the entry.
    EXPECT_TRUE(contains(readFile(node + "/KELVORIN.ERR"), "Error  61  occurred"));
    // The caller could not be recorded, so no bulletin may be made, although the node's own disk
    // has room for one.
    EXPECT_FALSE(testing::pathExists(node + "/BULL.TXT"));
  }
  EXPECT_EQ(readFile(history + "/KELVORIN.1"), callers(3000, false));
  EXPECT_TRUE(testing::scratchFiles(history).empty());
}

TEST_F(HostileMachine, AFileThatOutgrowsItsLimitFailsWithSixtyOneAndIsLogged) {
  VANDREL_SKIP_UNDER_WINE("a file-size limit of a Linux process");
  // 64 KiB (in blocks of 512 bytes): the log fits, a working copy of 3000 callers does not.
  lay(folder.path(), {"OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE"}, 3000);
  std::string old = readFile(folder.file("KELVORIN.1"));
  // The limit is set in the shell that becomes the binary, so it does not bind the test, which has
  // already written histories larger than it.
  auto result = testing::runCommand(
      folder.path(), {"sh", "-c", "ulimit -f 128 && exec '" + std::string(VANDREL_BINARY) + "'"},
      "x", testing::kFixedTime);
  // Writing past the limit raises SIGXFSZ, which by default kills the process. A normal exit shows
  // that the run met the limit as a failed write that it could report.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "Error  61  occurred")) << result.output;
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")), "Error  61  occurred"));
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), old);
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

// A newly opened file gets the lowest free descriptor. With standard output closed, a history,
// lock or bulletin could become descriptor 1 and receive the screen text, so the checks look for
// that text in the files.
TEST_F(HostileMachine, ARunStartedWithItsStandardFilesClosedKeepsItsFilesToItself) {
  // Wine itself cannot start with both its input and its output closed.
  std::vector<const char*> closings = {">&-", "<&-"};
  if (!testing::underWine()) closings.insert(closings.end(), {"<&- >&-", "<&- >&- 2>&-"});
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    lay(folder.path(), {"OUTFILE=B.TXT"}, 3);
    auto result = testing::runCommand(
        folder.path(),
        {"sh", "-c", "exec '" + std::string(VANDREL_BINARY) + "' KELVORIN.CFG " + closing}, "x",
        testing::kFixedTime);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readFile(folder.file("KELVORIN.1")).rfind(testing::kAdaPlainEntry, 0), 0u);
    EXPECT_EQ(readFile(folder.file("KELVORIN.2")).rfind(testing::kAdaNodeEntry, 0), 0u);
    // The lock file is empty by nature; any byte in it would be screen output gone astray.
    EXPECT_EQ(readFile(folder.file("KELVORIN.LCK")), "");
    EXPECT_FALSE(contains(readFile(folder.file("B.TXT")), "Writing File"));
    // A missing screen is no error: the run records the caller and logs nothing.
    EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.ERR")));
  }
}

TEST_F(HostileMachine, AHistoryThatIsThereButCannotBeReadKeepsItselfAndItsBulletins) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;  // makes KELVORIN.1 unreadable
    const char* number;
  };
  // What stands at the name decides the number: a folder or a FIFO gives 75, a link whose target's
  // folder does not exist gives 76. None of them may pass for a board that has no history yet.
  const Case cases[] = {
      {"a folder",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       "75"},
      {"a link to a share that is not mounted",
       [](const std::string& path) {
         fs::remove(path);
         // Opening such a link fails with "no such file", just as a missing history does. Taking
         // it for one would start a new list and put a bulletin with a single caller in place of
         // the old one.
         fs::create_symlink("/nonexistent-share/KELVORIN.1", path);
       },
       "76"},
      {"a FIFO",
       [](const std::string& path) {
         // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
         // here, so a run that simply opened it would hang.
         fs::remove(path);
         ::mkfifo(path.c_str(), 0644);
       },
       "75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows has no link that leads nowhere.
    if (testing::underWine() && std::string(c.name).find("link") != std::string::npos) continue;
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    lay(folder.path(), {"OUTFILE=PLAIN.TXT", "OUTFILE=NODE.TXT /NODE"}, 3000);
    writeFile(folder.file("PLAIN.TXT"), "old plain\r\n");
    // Spoiled only after lay(), which writes a regular KELVORIN.1 that the spoiler then takes
    // away.
    c.spoil(folder.file("KELVORIN.1"));
    auto result = vandrel(folder.path());
    EXPECT_EQ(result.exitCode, 0);
    std::string error =
        std::string("Error  ") + c.number + "  occurred at 09:05:00 on 03-07-2026!!";
    EXPECT_TRUE(contains(result.output, error)) << result.output;
    EXPECT_TRUE(contains(result.output, "Not all done: see KELVORIN.ERR")) << result.output;
    EXPECT_FALSE(contains(result.output, "All done!"));
    // The match is anchored at the start of the log and ends at the colon after the path, because
    // the reason that follows differs from case to case.
    EXPECT_EQ(
        readFile(folder.file("KELVORIN.ERR"))
            .rfind(error + "\r\n  reading " + testing::shownPath(folder.file("KELVORIN.1")) + ": ",
                   0),
        0u);
    EXPECT_EQ(readFile(folder.file("PLAIN.TXT")), "old plain\r\n");
    // symlink_status looks at the name itself and does not follow a link, so a regular file put in
    // the link's place would be noticed.
    EXPECT_EQ(fs::symlink_status(folder.file("KELVORIN.1")).type() == fs::file_type::regular, false)
        << "the unreadable history is never replaced";
    // The other history and its bulletin go on: the caller at the top of all 3000.
    std::string node = readFile(folder.file("KELVORIN.2"));
    EXPECT_EQ(node.rfind("Ada Lovelace", 0), 0u);
    // Skips the first line and its two end bytes. What is left must be the old 3000 lines exactly,
    // so the new caller was added and nothing was dropped or reordered.
    EXPECT_EQ(node.substr(node.find("\r\n") + 2), callers(3000, true));
    EXPECT_TRUE(contains(readFile(folder.file("NODE.TXT")), "Caller 3000"));
  }
}

// Root may read a file whatever its mode, so the run has to be another user. The folder is opened
// to everyone, which leaves the mode of KELVORIN.1 as the only obstacle: the run can still write
// its log there.
TEST_F(HostileMachine, AHistoryTheRunMayNotReadIsReported) {
  VANDREL_SKIP_UNDER_WINE("another user");
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  lay(folder.path(), {"OUTFILE=PLAIN.TXT", "OUTFILE=NODE.TXT /NODE"}, 30);
  writeFile(folder.file("PLAIN.TXT"), "old plain\r\n");
  ::chmod(folder.path().c_str(), 0777);
  ::chmod(folder.file("KELVORIN.1").c_str(), 0000);
  // Works in spite of mode 0000 because the test itself is root.
  std::string old = readFile(folder.file("KELVORIN.1"));
  testing::RunOptions asNobody;
  // The supplementary groups are cleared as well, since changing only the user and group would
  // leave the run with those of root.
  asNobody.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  auto result = testing::runBinary(folder.path(), {}, asNobody);
  EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
  EXPECT_FALSE(contains(result.output, "All done!"));
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), old);
  EXPECT_EQ(readFile(folder.file("PLAIN.TXT")), "old plain\r\n");
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")).rfind("Error  75  occurred at ", 0), 0u);
}

TEST_F(HostileMachine, FilesThatAreNotFilesEndTheRunAtOnce) {
  VANDREL_SKIP_UNDER_WINE("FIFOs");
  lay(folder.path(), {"OUTFILE=B.RIP"}, 5);
  ::mkfifo(folder.file("FIFO.CFG").c_str(), 0644);
  // The whole output is compared, so the run must end with this one line and go no further.
  EXPECT_EQ(vandrel(folder.path(), {"FIFO.CFG"}).output, "Input file not found: FIFO.CFG !!\n");
  // /dev/zero opens at once but never comes to an end, so reading it whole would never finish. The
  // screen shows the name in capitals, while the log keeps the path as it was given.
  EXPECT_EQ(vandrel(folder.path(), {"/dev/zero"}).output, "Input file not found: /DEV/ZERO !!\n");
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")),
                       "Input file not found: /DEV/ZERO !!\r\n  reading /dev/zero: not a plain "
                       "file\r\n"));
  // Removed so that the next log can be compared as a whole.
  fs::remove(folder.file("KELVORIN.ERR"));

  ::mkfifo(folder.file("MORVETH.RIP").c_str(), 0644);
  auto scene = vandrel(folder.path());
  EXPECT_TRUE(contains(scene.output, "Error  75  occurred")) << scene.output;
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
            kLogged75 + "  reading " + folder.file("MORVETH.RIP") + ": not a plain file\r\n");

  // A FIFO in place of DOOR.SYS is answered like a missing one. MORVETH.RIP is still a FIFO here,
  // but its error must not appear, since the run ends before reaching it.
  fs::remove(folder.file("DOOR.SYS"));
  ::mkfifo(folder.file("DOOR.SYS").c_str(), 0644);
  EXPECT_EQ(vandrel(folder.path()).output,
            "You MUST run Vandrel from the directory where DOOR.SYS is located!\n");
}

TEST_F(HostileMachine, AnOutputNobodyReadsIsDroppedAndTheRunGoesOn) {
  lay(folder.path(), {"OUTFILE=B.TXT"}, 5);
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  ::close(output[0]);  // the reader has gone, as a telnet node's after the hang-up
  // Forked by hand because runCommand collects the output and would thus be the very reader that
  // must be absent.
  pid_t pid = ::fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec. If the test process ignored SIGPIPE, the run
    // would inherit that and its own handling would go untested.
    std::signal(SIGPIPE, SIG_DFL);  // as a BBS would start it
    int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    // _exit ends the child without running the test program's own cleanup a second time. The codes
    // 126 and 127 tell a failed start from the 0 that the parent expects.
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::execl(VANDREL_BINARY, VANDREL_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")).rfind("Ada Lovelace", 0), 0u);
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "Ada Lovelace"));
}

TEST_F(HostileMachine, ABulletinNamedLikeOneOfTheRunsOwnFilesIsRefusedBeforeAnythingIsWritten) {
  // "./kelvorin.1" and "door.sys" are here because a plain comparison of names would let them
  // through: the check has to see past the leading "./" and the case of the letters.
  for (const char* name : {"./kelvorin.1", "KELVORIN.2", "KELVORIN.CFG", "door.sys", "KELVORIN.LCK",
                           "MORVETH.RIP", "KELVORIN.ERR"}) {
    SCOPED_TRACE(name);
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    lay(folder.path(), {"OUTFILE=B.TXT", std::string("OUTFILE=") + name}, 5);
    auto before = testing::folderContents(folder.path());
    auto result = vandrel(folder.path());
    EXPECT_TRUE(contains(result.output, "Bulletin would overwrite: " + testing::shownName(name)))
        << result.output;
    EXPECT_TRUE(contains(result.output, "Error  64  occurred")) << result.output;
    auto after = testing::folderContents(folder.path());
    // Taken out before the log is erased from the listing. Were there no log, this would give an
    // empty string and the last comparison would fail.
    std::string log = after["KELVORIN.ERR"];
    after.erase("KELVORIN.ERR");
    before.erase("KELVORIN.ERR");
    EXPECT_EQ(after, before) << "nothing but the log is written";
    EXPECT_EQ(log, "Error  64  occurred at 09:05:00 on 03-07-2026!!\r\n  KELVORIN.CFG line 2: " +
                       std::string(name) + " is one of Vandrel's own files\r\n");
  }
}

// Letters that look like digits, a hexadecimal number and an empty value must not be read as 0 or
// as a leading digit: 0 counts as 1, so a slip of the finger would cut the 15 callers down to one.
TEST_F(HostileMachine, ANumKeepThatReadsAsNoNumberStopsTheRunBeforeItWrites) {
  for (const char* value : {"l5", "O", "0x10", ""}) {
    SCOPED_TRACE(value);
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    lay(folder.path(), {std::string("NUMKEEP=") + value, "OUTFILE=B.TXT"}, 15);
    auto before = testing::folderContents(folder.path());
    auto result = vandrel(folder.path());
    EXPECT_TRUE(contains(result.output, std::string("Unknown Line: NUMKEEP=") + value))
        << result.output;
    auto after = testing::folderContents(folder.path());
    EXPECT_EQ(after["KELVORIN.ERR"], "Stopped at 09:05:00 on 03-07-2026: Unknown Line: NUMKEEP=" +
                                         std::string(value) + "\r\n  KELVORIN.CFG line 1\r\n");
    after.erase("KELVORIN.ERR");
    EXPECT_EQ(after, before) << "nothing but the log is written";
  }
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
  // The counterpart: a real 0 is accepted and keeps one entry. The new caller takes that place, so
  // none of the 15 numbered lines remains.
  lay(folder.path(), {"NUMKEEP=0", "OUTFILE=B.TXT"}, 15);
  EXPECT_TRUE(contains(vandrel(folder.path()).output, "All done!"));
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")).find("Caller"), std::string::npos)
      << "an explicit 0 still counts as 1";
}

TEST_F(HostileMachine, ACrashedRunWritesNoCoreDumpIntoTheNodeFolder) {
  VANDREL_SKIP_UNDER_WINE("core files and strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  // Only a pattern beginning with "core" puts the file in the current folder. One that names a
  // pipe or an absolute path would send it elsewhere, and the test would pass without proving
  // anything.
  if (readFile("/proc/sys/kernel/core_pattern").rfind("core", 0) != 0) {
    GTEST_SKIP() << "this system does not write core files into the current folder";
  }
  lay(folder.path(), {"OUTFILE=B.TXT"}, 5);
  // A crash during the final pause, with core files allowed as a shell's "ulimit -c unlimited".
  auto result = testing::runCommand(folder.path(),
                                    {"sh", "-c",
                                     std::string("ulimit -c unlimited; exec strace -o /dev/null -e "
                                                 "inject=poll:signal=SEGV:when=1 ") +
                                         VANDREL_BINARY});
  // Shows that the injected crash really happened; after a normal end, the absence of a core file
  // would mean nothing.
  EXPECT_NE(result.exitCode, 0);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    // The prefix covers both a plain "core" and a name with the process number added, such as
    // "core.1234".
    EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
  }
}

}  // namespace
}  // namespace vandrel
