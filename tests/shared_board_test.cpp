// The real binary on a board laid out as sysops lay them out: several nodes sharing one
// configuration and its bulletins, files with modes, owners and links of their own, bulletins
// that are devices or FIFOs, and bulletins and histories on another file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// The name takes up the first 28 columns of an entry, padded with spaces. An entry shorter than
// that is taken whole, and a blank one gives an empty name, since npos + 1 wraps to 0.
std::string callerName(const std::string& entry) {
  std::string name = entry.substr(0, 28);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A board of two nodes: board/VANDREL.CFG, board/text/ for the bulletins, board/node1 and
// board/node2 where the BBS starts a run after each call.
class SharedBoard : public ::testing::Test {
 protected:
  // Lays histories in node1, node2 and hist whichever way it is called; the flag decides just
  // whether HISTORYDIR points at hist. With it set, the copies in the node folders are decoys that
  // a run must leave alone.
  void layBoard(bool sharedHistories) {
    std::vector<std::string> config{"BBSNAME=Two Nodes", "OUTFILE=" + board.file("text/b1.txt"),
                                    "OUTFILE=" + board.file("text/b2.txt") + " /NODE"};
    if (sharedHistories) config.push_back("HISTORYDIR=" + board.file("hist"));
    writeFile(board.file("VANDREL.CFG"), crlf(config));
    // The folders have to be there before the histories are written and copied into them.
    for (const char* folder : {"text", "hist", "node1", "node2"}) {
      fs::create_directories(board.file(folder));
    }
    writeFile(board.file("node1/KELVORIN.1"), crlf(testing::numberedCallers(400, false)));
    writeFile(board.file("node1/KELVORIN.2"), crlf(testing::numberedCallers(400, true)));
    fs::copy(board.file("node1/KELVORIN.1"), board.file("node2/KELVORIN.1"));
    fs::copy(board.file("node1/KELVORIN.2"), board.file("node2/KELVORIN.2"));
    fs::copy(board.file("node1/KELVORIN.1"), board.file("hist/KELVORIN.1"));
    fs::copy(board.file("node1/KELVORIN.2"), board.file("hist/KELVORIN.2"));
  }
  // Both nodes finish a call at the same moment, round after round, each with a new caller.
  void callTogether(int first, int last) {
    for (int round = first; round <= last; ++round) {
      for (int node = 1; node <= 2; ++node) {
        std::string name = "Node " + std::to_string(node) + " Caller " + std::to_string(round);
        // Each node gets its own DOOR.SYS before either run starts, so both runs find their caller
        // waiting.
        writeFile(board.file("node" + std::to_string(node) + "/DOOR.SYS"),
                  testing::doorSys(name, "Town", std::to_string(node)));
      }
      // Both runs are started before either is waited for. Waiting for the first one here would
      // put them one after the other, and they would not compete for the shared files.
      int one = testing::startVandrel(board.file("node1"), board.file("VANDREL.CFG"));
      int two = testing::startVandrel(board.file("node2"), board.file("VANDREL.CFG"));
      ASSERT_EQ(testing::waitForExit(one), 0);
      ASSERT_EQ(testing::waitForExit(two), 0);
    }
  }
  // A set drops order and repeats, so it answers whether a caller was recorded, not where or how
  // often.
  std::set<std::string> namesIn(const std::string& history) {
    std::set<std::string> names;
    for (const std::string& line : testing::linesOf(readFile(history)))
      names.insert(callerName(line));
    return names;
  }
  testing::TempFolder board;
};

TEST_F(SharedBoard, NodesSharingHistoryDirRecordEveryCallerAndListOneWholeList) {
  layBoard(true);
  // Every run has ended when this returns, so the files read below no longer change.
  callTogether(1, 12);
  std::set<std::string> plain = namesIn(board.file("hist/KELVORIN.1"));
  std::set<std::string> node = namesIn(board.file("hist/KELVORIN.2"));
  for (int round = 1; round <= 12; ++round) {
    for (int n = 1; n <= 2; ++n) {
      std::string name = "Node " + std::to_string(n) + " Caller " + std::to_string(round);
      EXPECT_TRUE(plain.count(name)) << name << " is lost";
      EXPECT_TRUE(node.count(name)) << name << " is lost";
    }
  }
  // The node column says which node each caller called.
  for (const std::string& line : testing::linesOf(readFile(board.file("hist/KELVORIN.2")))) {
    // The laid callers are passed over: the check needs a name that carries its node. In "Node 2
    // Caller 7" the character at offset 5 is the 2, and column 44 of the entry must hold the same
    // digit.
    if (line.rfind("Node ", 0) == 0) {
      EXPECT_EQ(line.substr(44, 1), line.substr(5, 1)) << line;
    }
  }
  // The last run wrote both bulletins from the histories as it left them.
  EXPECT_EQ(testing::listedIn(readFile(board.file("text/b1.txt"))),
            testing::linesOf(readFile(board.file("hist/KELVORIN.1"))));
  // b2.txt is configured with /NODE, so it is held against the second history, the one with the
  // node column.
  EXPECT_EQ(testing::listedIn(readFile(board.file("text/b2.txt"))),
            testing::linesOf(readFile(board.file("hist/KELVORIN.2"))));
  EXPECT_FALSE(testing::pathExists(board.file("hist/KELVORIN.ERR")));
  // The lock file stays on the board after the runs; it is not counted as something left behind.
  EXPECT_TRUE(testing::pathExists(board.file("hist/KELVORIN.LCK")));
  EXPECT_EQ(readFile(board.file("node1/KELVORIN.1")), crlf(testing::numberedCallers(400, false)))
      << "the node's own history is not used";
  EXPECT_TRUE(testing::scratchFiles(board.path()).empty());
}

TEST_F(SharedBoard, NodesWithHistoriesOfTheirOwnNeverMixABulletinNorFail) {
  layBoard(false);
  // Without HISTORYDIR no run is pointed at this folder, so it is taken away to leave the
  // histories in the node folders as the ones in play.
  fs::remove_all(board.file("hist"));
  for (int round = 1; round <= 12; ++round) {
    // One round at a time, so that the bulletin is looked at after each pair of runs and not just
    // after the last pair.
    callTogether(round, round);
    // Each bulletin is one node's whole list, from one run.
    std::vector<std::string> listed = testing::listedIn(readFile(board.file("text/b1.txt")));
    std::vector<std::string> one = testing::linesOf(readFile(board.file("node1/KELVORIN.1")));
    std::vector<std::string> two = testing::linesOf(readFile(board.file("node2/KELVORIN.1")));
    // Which node writes last is left open, so either list will do. The lists differ from the first
    // round on, as one has \"Node 1\" callers and the other \"Node 2\", and a mixture would equal
    // neither.
    EXPECT_TRUE(listed == one || listed == two) << "a bulletin mixes the nodes' lists";
    for (int n = 1; n <= 2; ++n) {
      std::string name = "Node " + std::to_string(n) + " Caller " + std::to_string(round);
      std::string history = board.file("node" + std::to_string(n) + "/KELVORIN.1");
      // The newest caller stands first. That can be asked here because each history has one
      // writer; at() throws on an empty history, which fails the test.
      EXPECT_EQ(callerName(testing::linesOf(readFile(history)).at(0)), name) << "a caller is lost";
    }
    ASSERT_FALSE(testing::pathExists(board.file("node1/KELVORIN.ERR")));
    ASSERT_FALSE(testing::pathExists(board.file("node2/KELVORIN.ERR")));
  }
  EXPECT_TRUE(testing::scratchFiles(board.path()).empty());
}

// One node's folder with a caller, histories of five callers and the configuration's lines.
class BoardFiles : public ::testing::Test {
 protected:
  // Puts back the configuration, the caller and both histories, but leaves bulletins, logs and the
  // lock file from an earlier run where they are. A test that lays the folder twice has to remove
  // those itself if they matter.
  void lay(const std::vector<std::string>& config) {
    writeFile(folder.file("KELVORIN.CFG"), crlf(config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    writeFile(folder.file("KELVORIN.1"), crlf(testing::numberedCallers(5, false)));
    writeFile(folder.file("KELVORIN.2"), crlf(testing::numberedCallers(5, true)));
  }
  // Runs at the machine's own time, so these tests do not depend on libfaketime.
  testing::ProcessResult vandrel() {
    testing::RunOptions options;
    options.fixedTime = false;
    return testing::runBinary(folder.path(), {}, options);
  }
  // Looks at the very start of the file, because a new caller goes in front of the older ones.
  bool haveNewCaller(const std::string& name) {
    return readFile(folder.file(name)).rfind("Ada Lovelace", 0) == 0;
  }
  // Uses lstat, so a symbolic link is described itself rather than the file it points to.
  static struct stat statOf(const std::string& path) {
    // Zeroed first, so that a file that is not there shows as mode 0 and fails the comparisons
    // instead of giving chance values.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
  }
  testing::TempFolder folder;
};

// The umask can be read here only by setting it, so it is set to 0 and put straight back. It
// belongs to the whole process: a file created between the two calls would get the wrong mode.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST_F(BoardFiles, ReplacedFilesKeepTheirModeAndNewOnesTakeTheUmask) {
  VANDREL_SKIP_UNDER_WINE("modes and the umask");
  // NEW.TXT is configured but not created below, which makes it the one bulletin that has no mode
  // to keep.
  lay({"OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE", "OUTFILE=C.RIP", "OUTFILE=NEW.TXT"});
  for (const char* name : {"A.TXT", "B.TXT", "C.RIP"}) writeFile(folder.file(name), "old\r\n");
  // None of these is 0644, what a new file gets under the common umask 022, so a file replaced
  // without its mode being carried over shows up.
  const std::pair<const char*, mode_t> modes[] = {{"KELVORIN.1", 0600},
                                                  {"KELVORIN.2", 0640},
                                                  {"A.TXT", 0664},
                                                  {"B.TXT", 0640},
                                                  {"C.RIP", 0604}};
  for (const auto& [name, mode] : modes) ::chmod(folder.file(name).c_str(), mode);
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  for (const auto& [name, mode] : modes) {
    // The new caller proves that the file was rewritten; a file left untouched would keep its mode
    // too.
    EXPECT_TRUE(contains(readFile(folder.file(name)), "Ada Lovelace")) << name;
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(statOf(folder.file(name)).st_mode & 07777, mode) << name;
  }
  // The run inherits this process's umask. With 022 the expected mode is 0666 & ~022 = 0644.
  EXPECT_EQ(statOf(folder.file("NEW.TXT")).st_mode & 07777, 0666 & ~currentUmask());
}

TEST_F(BoardFiles, ARunAsRootKeepsOwnerAndGroupAndLeavesTheBoardToItsUser) {
  VANDREL_SKIP_UNDER_WINE("owners and groups");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  // The board's user: a bare number with the board's group, as a container's user is. A run as
  // root in its folder works as that user, in the folder's group.
  constexpr uid_t kBoard = 4321;
  constexpr gid_t kUsers = 100;
  lay({"OUTFILE=A.TXT", "OUTFILE=NEW.TXT /NODE"});
  writeFile(folder.file("A.TXT"), "old\r\n");
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), kBoard, kUsers), 0);
  }
  ::chmod(folder.file("A.TXT").c_str(), 0664);
  ASSERT_EQ(::chown(folder.path().c_str(), kBoard, kUsers), 0);

  auto asRoot = vandrel();
  ASSERT_TRUE(contains(asRoot.output, "All done!")) << asRoot.output;
  EXPECT_EQ(statOf(folder.file("A.TXT")).st_gid, kUsers) << "the group is kept";
  EXPECT_EQ(statOf(folder.file("A.TXT")).st_mode & 07777, 0664u) << "the mode is kept";
  for (const char* name : {"KELVORIN.1", "KELVORIN.2", "A.TXT", "NEW.TXT", "KELVORIN.LCK"}) {
    EXPECT_EQ(statOf(folder.file(name)).st_uid, kBoard) << name;
  }
  EXPECT_EQ(statOf(folder.file("NEW.TXT")).st_gid, kUsers) << "a new file takes the folder's";

  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Grace Hopper"));
  ::chown(folder.file("DOOR.SYS").c_str(), kBoard, kUsers);
  // The board's user may not reach the build tree (a checkout in root's home): a copy of the
  // program beside the board serves.
  std::string copy =
      testing::TempFolder::systemTemporary() + "/vandrel-as-board-" + std::to_string(::getpid());
  fs::copy_file(VANDREL_BINARY, copy, fs::copy_options::overwrite_existing);
  ::chmod(copy.c_str(), 0755);
  testing::RunOptions asBoard;
  asBoard.fixedTime = false;
  asBoard.prefix = {"setpriv", "--reuid=" + std::to_string(kBoard),
                    "--regid=" + std::to_string(kUsers), "--clear-groups"};
  asBoard.binary = copy;
  auto asUser = testing::runBinary(folder.path(), {}, asBoard);
  fs::remove(copy);
  if (asUser.exitCode == 126) GTEST_SKIP() << "the temporary folder lets no program run";
  ASSERT_TRUE(contains(asUser.output, "All done!")) << asUser.output;
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")).rfind("Grace Hopper", 0), 0u);
  EXPECT_TRUE(contains(readFile(folder.file("NEW.TXT")), "Grace Hopper"));
}

TEST_F(BoardFiles, LinkedBulletinsAndHistoriesKeepTheirLinks) {
  VANDREL_SKIP_UNDER_WINE("POSIX links");
  lay({"OUTFILE=B.TXT", "OUTFILE=D.RIP /NODE"});
  fs::create_directory(folder.file("real"));
  writeFile(folder.file("real/b.txt"), "old\r\n");
  writeFile(folder.file("real/d.rip"), "old\r\n");
  // The laid history moves behind the link, so the run has to read its old callers through the
  // link as well as write through it.
  fs::rename(folder.file("KELVORIN.1"), folder.file("real/history1"));
  // The links come in both kinds: B.TXT and KELVORIN.1 have relative targets, resolved from the
  // folder of the link, and D.RIP has an absolute one.
  fs::create_symlink("real/b.txt", folder.file("B.TXT"));
  fs::create_symlink(folder.file("real/d.rip"), folder.file("D.RIP"));
  fs::create_symlink("real/history1", folder.file("KELVORIN.1"));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  for (const char* link : {"B.TXT", "D.RIP", "KELVORIN.1"}) {
    EXPECT_TRUE(fs::is_symlink(folder.file(link))) << link << " is no longer a link";
  }
  // The links being in place is not enough: the new content must have arrived in the files they
  // point to.
  EXPECT_TRUE(contains(readFile(folder.file("real/b.txt")), "Ada Lovelace"));
  EXPECT_EQ(readFile(folder.file("real/d.rip")).rfind("!|", 0), 0u) << "the scene is in front";
  EXPECT_EQ(readFile(folder.file("real/history1")).rfind("Ada Lovelace", 0), 0u);
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

TEST_F(BoardFiles, ABulletinLinkedToAHistoryIsRefusedBeforeAnythingIsWritten) {
  VANDREL_SKIP_UNDER_WINE("POSIX links");
  lay({"OUTFILE=A.TXT", "OUTFILE=B.TXT"});
  // B.TXT is now another name for the first history, so writing the bulletin through its link
  // would replace the callers with a bulletin. A.TXT, listed before it, is harmless and must not
  // be written either.
  fs::create_symlink("KELVORIN.1", folder.file("B.TXT"));
  auto before = testing::folderContents(folder.path());
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "Bulletin would overwrite: B.TXT")) << result.output;
  // The refusal is logged, and the log is the one difference to be expected, so it goes before the
  // folders are compared.
  fs::remove(folder.file("KELVORIN.ERR"));
  EXPECT_EQ(testing::folderContents(folder.path()), before);
}

TEST_F(BoardFiles, LinksPlantedAtScratchNamesAreNeverFollowed) {
  VANDREL_SKIP_UNDER_WINE("POSIX links");
  lay({"OUTFILE=B.TXT", "OUTFILE=C.TXT /NODE"});
  std::string victim = folder.file("victim");
  writeFile(victim, "precious\r\n");
  // All the links lead to one file, so a single look at it afterwards shows whether a write went
  // through any of them.
  for (const char* name : {"KELVORIN.TP1", "KELVORIN.TP2", "B.TXT.TMP", "C.TXT.TMP", "TEMP.RIP"}) {
    fs::create_symlink(victim, folder.file(name));
  }
  // A hard link shares its contents with the victim, so a write in place under this name would
  // change the victim too.
  ASSERT_EQ(::link(victim.c_str(), folder.file("kelvorin.tp1.hard").c_str()), 0);
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_EQ(readFile(victim), "precious\r\n");
  // The planted names must not stop the run either: the history and the bulletin are still brought
  // up to date.
  EXPECT_TRUE(haveNewCaller("KELVORIN.1"));
  EXPECT_TRUE(contains(readFile(folder.file("C.TXT")), "Ada Lovelace"));
}

TEST_F(BoardFiles, ABulletinAtAFifoIsWrittenIntoTheFifo) {
  lay({"OUTFILE=PIPE.TXT", "OUTFILE=B.TXT"});
  ASSERT_EQ(::mkfifo(folder.file("PIPE.TXT").c_str(), 0644), 0);
  // A reader that is there before the run and reads once it is over: the list fits the pipe.
  int reader = ::open(folder.file("PIPE.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets the open return at once, where a plain read-only open of a FIFO would wait for
  // a writer. The reader also keeps the written bytes in the pipe after the run has closed its
  // end.
  ASSERT_GE(reader, 0);
  auto result = vandrel();
  std::string read(65536, '\0');
  ssize_t got = ::read(reader, read.data(), read.size());
  ::close(reader);
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  // 0 would mean that nothing was written and -1 that the read failed; -1 must not reach the cast
  // below, where it would become a huge size.
  ASSERT_GT(got, 0);
  read.resize(static_cast<std::size_t>(got));
  // B.TXT is configured without options, as PIPE.TXT is, so it serves as the measure of what
  // should have come through the FIFO.
  EXPECT_EQ(read, readFile(folder.file("B.TXT")));
  EXPECT_TRUE(S_ISFIFO(statOf(folder.file("PIPE.TXT")).st_mode)) << "the FIFO is still a FIFO";
}

TEST_F(BoardFiles, ADeviceBulletinIsWrittenInPlaceAndStaysADevice) {
  VANDREL_SKIP_UNDER_WINE("devices");
  // The machine's own /dev is never touched: a null device of the test's own, in a mount
  // namespace of its own.
  if (::geteuid() != 0 || testing::runCommand("/", {"unshare", "-m", "true"}).exitCode != 0) {
    // Being root is not enough, as a container may forbid new mount namespaces, so the condition
    // tries one out with a command that does nothing.
    GTEST_SKIP() << "needs root and unshare (util-linux) for a private mount namespace";
  }
  lay({"OUTFILE=dev/null", "OUTFILE=B.TXT"});
  fs::create_directory(folder.file("dev"));
  // The steps are joined with &&, so the closing words appear only if the mount, the device, the
  // run and the check all succeeded. The device sits in a tmpfs, which goes away with the
  // namespace, and timeout ends a run that hangs on the device.
  std::string script = "mount -t tmpfs none dev && mknod -m 666 dev/null c 1 3 && timeout 60 '" +
                       std::string(VANDREL_BINARY) + "' && test -c dev/null && echo STILL-A-DEVICE";
  // Private propagation keeps the mount made inside from showing up in the machine's own mount
  // table.
  auto result = testing::runCommand(
      folder.path(), {"unshare", "-m", "--propagation", "private", "sh", "-c", script});
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(contains(result.output, "STILL-A-DEVICE")) << result.output;
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "Ada Lovelace"));
}

TEST_F(BoardFiles, AFolderInABulletinsPlaceIsRefusedAndNamed) {
  lay({"OUTFILE=A.TXT", "OUTFILE=B.TXT"});
  // The folder stands in the second bulletin's place, so the run has already dealt with A.TXT when
  // it meets the failure.
  fs::create_directory(folder.file("B.TXT"));
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "Writing File A.TXT")) << result.output;
  // The screen names the bulletin that failed, and the log says why.
  EXPECT_TRUE(contains(result.output, "Writing File B.TXT\nError  75  occurred")) << result.output;
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")),
                       "  writing " + testing::shownPath(folder.file("B.TXT")) + ": a folder\r\n"));
  // One bulletin that cannot be written holds back everything: A.TXT does not appear, though the
  // screen named it, and the history does not gain the caller.
  EXPECT_FALSE(testing::pathExists(folder.file("A.TXT"))) << "no bulletin but all of them";
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), crlf(testing::numberedCallers(5, false)));
  EXPECT_TRUE(fs::is_directory(folder.file("B.TXT")));
}

TEST_F(BoardFiles, AFileSystemThatRefusesLocksEndsTheRunWithoutTheLock) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  // Which fcntl call takes the lock, from a run that is only watched, in the folder as each run
  // below finds it: the lock file there already, the bulletin not.
  lay({"OUTFILE=A.TXT"});
  // This run is there to create the lock file. Laying the folder again then restores the
  // histories, and A.TXT is removed by hand because lay() leaves bulletins alone.
  ASSERT_TRUE(contains(vandrel().output, "All done!"));
  lay({"OUTFILE=A.TXT"});
  fs::remove(folder.file("A.TXT"));
  std::string trace = folder.file("trace");
  // Leak checks cannot work under ptrace.
  const std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
  auto watched = testing::runCommand(folder.path(),
                                     {"strace", "-o", trace, "-e", "trace=fcntl", VANDREL_BINARY},
                                     "x", "", environment);
  ASSERT_EQ(watched.exitCode, 0) << watched.output;
  // The board's lock is the first; the scratch files' writers lock theirs after it.
  std::optional<testing::TracedCall> lockCall =
      testing::firstCallHolding(readFile(trace), "fcntl", "F_OFD_SETLK");
  fs::remove(trace);
  // The call is dereferenced in the loop below, so the test ends here if the trace held none.
  ASSERT_TRUE(lockCall) << "no byte-range lock taken";
  lay({"OUTFILE=A.TXT"});
  fs::remove(folder.file("A.TXT"));
  // The folder is not laid again between the two errors: a refused run must change neither the
  // history nor the bulletin, so the second finds what the first found.
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    // The log of the round before would satisfy the check at the end of this one.
    fs::remove(folder.file("KELVORIN.ERR"));
    auto refused = testing::runCommand(
        folder.path(), testing::meeting(*lockCall, "error=" + std::string(error), {VANDREL_BINARY}),
        "x", "", environment);
    EXPECT_TRUE(contains(refused.output, "Error  57  occurred")) << refused.output;
    EXPECT_FALSE(contains(refused.output, "All done!"));
    EXPECT_EQ(readFile(folder.file("KELVORIN.1")), crlf(testing::numberedCallers(5, false)));
    EXPECT_FALSE(testing::pathExists(folder.file("A.TXT")));
    EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")), "Error  57  occurred"));
  }
}

// Under wine (make test-windows): a board that shows a file to a caller on another node holds it
// open without delete sharing, so it cannot be renamed over.
class HeldOpen : public BoardFiles {
 protected:
  // The variable names the helper program that holds a file open; without it the skip here keeps
  // the test body from running.
  void SetUp() override {
    const char* holder = std::getenv("VANDREL_HOLD_OPEN");
    if (holder == nullptr) GTEST_SKIP() << "for vandrel.exe under wine: make test-windows";
    holder_ = holder;
  }
  // Starts the helper in the board's folder with the name of the file to hold. The output that
  // comes back includes that of the run, which the tests below search.
  testing::ProcessResult runHolding(const std::string& name) {
    return testing::runCommand(folder.path(), {"timeout", "120", holder_, name});
  }
  std::string holder_;
};

// A bulletin can be made again from the histories, so when it cannot be replaced by a rename, its
// contents are overwritten where it stands.
TEST_F(HeldOpen, ABulletinHeldOpenIsRewrittenInPlace) {
  lay({"OUTFILE=B.TXT"});
  writeFile(folder.file("B.TXT"), "old\r\n");
  auto result = runHolding("B.TXT");
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "Ada Lovelace"));
  EXPECT_TRUE(haveNewCaller("KELVORIN.1"));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

// The opposite of the bulletin's case: the run gives up with error 75 and the old history stays
// byte for byte, since a write in place that broke off would lose callers.
TEST_F(HeldOpen, AHistoryHeldOpenIsNeverRewrittenInPlace) {
  lay({"OUTFILE=B.TXT"});
  const std::string old = readFile(folder.file("KELVORIN.1"));
  auto result = runHolding("KELVORIN.1");
  EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), old);
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")), "Error  75  occurred"));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "the working copies are given up";
}

// A run folder in memory (/dev/shm) whose bulletins, and one of whose histories, are on the disk
// of the build tree: every write, flush and rename of such a run fails in turn.
TEST(CrossMount, AFailureAnywhereLeavesEveryFileWholeAndNothingBehind) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  struct stat memory {
  }, disk{};
  std::string away = fs::path(VANDREL_BINARY).parent_path().string();
  // A rename cannot cross file systems. Were both folders on the same one, the runs would succeed
  // without meeting the case this test is for.
  if (::stat("/dev/shm", &memory) != 0 || ::stat(away.c_str(), &disk) != 0 ||
      memory.st_dev == disk.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on another file system than the build tree";
  }
  testing::TempFolder there(away);
  testing::TempFolder here("/dev/shm");
  const std::string oldPlain = crlf(testing::numberedCallers(300, false));
  const std::string oldNode = crlf(testing::numberedCallers(300, true));
  const std::vector<std::string> bulletins{there.file("P.TXT"), there.file("D.RIP")};
  // Puts everything back to the state before a run, as a run that failed late may already have
  // replaced some of the files.
  auto lay = [&] {
    writeFile(here.file("KELVORIN.CFG"), crlf({"BBSNAME=Cross", "OUTFILE=" + bulletins[0],
                                               "OUTFILE=" + bulletins[1] + " /@CODE /NODE"}));
    writeFile(here.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    writeFile(there.file("history1"), oldPlain);
    // Removes the link and not the file it points to; creating the link fails while the name is
    // taken.
    fs::remove(here.file("KELVORIN.1"));
    fs::create_symlink(there.file("history1"), here.file("KELVORIN.1"));
    writeFile(here.file("KELVORIN.2"), oldNode);
    for (const std::string& bulletin : bulletins) writeFile(bulletin, "old\r\n");
  };
  const std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
  lay();
  std::string trace = here.file("trace");
  auto watched = testing::runCommand(
      here.path(), {"strace", "-o", trace, "-e", "trace=pwrite64,fsync,renameat", VANDREL_BINARY},
      "x", "", environment);
  ASSERT_TRUE(contains(watched.output, "All done!")) << watched.output;
  // The undisturbed run gives the measure: how many lines each finished bulletin has.
  std::map<std::string, std::size_t> newLines;
  for (const std::string& bulletin : bulletins)
    newLines[bulletin] = testing::linesOf(readFile(bulletin)).size();
  std::map<std::string, int> counts = testing::callCounts(readFile(trace));
  fs::remove(trace);
  // Without a rename in the trace the sweep would have none to break, and would pass without
  // having tested any.
  ASSERT_GT(counts["renameat"], 0);
  // One fitting error for each traced call: a full disk for writes, an I/O error for flushes and
  // renames. The keys must cover the traced calls, as at() throws for a missing one.
  const std::map<std::string, std::string> errors{
      {"pwrite64", "ENOSPC"}, {"fsync", "EIO"}, {"renameat", "EIO"}};
  for (const testing::TracedCall& at : testing::eachCall(counts)) {
    SCOPED_TRACE(at.named());
    lay();
    auto run = testing::runCommand(
        here.path(), testing::meeting(at, "error=" + errors.at(at.call), {VANDREL_BINARY}), "x", "",
        environment);
    // The exit code is 0 even for a run that met an error, so the files themselves are what the
    // checks below judge.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(here.file("KELVORIN.1")));
    // Either state will do, as the failure may come before or after the history is replaced; what
    // may not be found is something in between.
    EXPECT_TRUE(testing::oldOrNewHistory(readFile(there.file("history1")), oldPlain))
        << "history 1 broken";
    EXPECT_TRUE(testing::oldOrNewHistory(readFile(here.file("KELVORIN.2")), oldNode))
        << "history 2 broken";
    for (const std::string& bulletin : bulletins) {
      std::string now = readFile(bulletin);
      std::size_t lines = testing::linesOf(now).size();
      // Whole means untouched or as long as in the undisturbed run; D.RIP may also be exactly six
      // lines shorter. If it had 306 lines there, 306 and 300 pass and 305 counts as cut off.
      bool whole = now == "old\r\n" || lines == newLines[bulletin] ||
                   (bulletin == bulletins[1] && lines == newLines[bulletin] - 6);
      EXPECT_TRUE(whole) << bulletin << " is cut off: " << lines << " lines";
    }
    EXPECT_TRUE(testing::scratchFiles(here.path()).empty());
    // On the disk every name is checked against the three files that belong there, so a leftover
    // is caught whatever it is called.
    for (const auto& entry : fs::directory_iterator(there.path())) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "P.TXT" || name == "D.RIP" || name == "history1")
          << name << " left behind on the disk";
    }
  }
}

}  // namespace
}  // namespace vandrel
