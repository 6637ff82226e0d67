// Folders that stay clean and stay the board's, through the real binary: a run ended by a signal
// leaves no scratch file, one left by a run killed outright goes once it is certainly abandoned,
// files made in a folder shared the group way stay writable for the group, and names that are no
// files fail before anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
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

// lay() builds a board from nothing and vandrel() runs the binary once in it, so each test sets up
// its stray files, locks or tracing between the two. The old plain history is kept in memory to
// tell whether a run has changed it.
class CleanFolders : public ::testing::Test {
 protected:
  void lay(const std::vector<std::string>& config, int callers = 5) {
    // Empties the folder first, so nothing left by one interrupted run can be counted against the
    // next.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("KELVORIN.CFG"), crlf(config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    oldPlain = crlf(testing::numberedCallers(callers, false));
    writeFile(folder.file("KELVORIN.1"), oldPlain);
    writeFile(folder.file("KELVORIN.2"), crlf(testing::numberedCallers(callers, true)));
  }
  // The prefix is the command that starts the binary, such as strace with its options; without one
  // the binary is run directly.
  testing::ProcessResult vandrel(const std::vector<std::string>& prefix = {}) {
    testing::RunOptions options;
    // The real clock, since the tests date their scratch files back from the present time and the
    // program has to see them as that old.
    options.fixedTime = false;
    options.prefix = prefix;
    options.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under ptrace
    return testing::runBinary(folder.path(), {}, options);
  }
  testing::TempFolder folder;
  std::string oldPlain;
};

TEST_F(CleanFolders, ARunEndedByASignalLeavesNoScratchFile) {
  VANDREL_SKIP_UNDER_WINE("signals and strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> config = {"BBSNAME=Signals", "OUTFILE=A.TXT",
                                           "OUTFILE=B.TXT /NODE /@CODE", "OUTFILE=C.RIP /ANSI"};
  // Long enough histories that each bulletin is written in several pieces.
  lay(config, 4000);
  // The trace lies beside the folder, not in it, where it would be a stray file among the board's.
  // It is therefore removed by hand.
  std::string trace = folder.path() + ".trace";
  // A first run left to finish counts the system calls, so that the sweep below knows at which
  // ones to strike.
  auto watched = vandrel({"strace", "-o", trace, "-e", "trace=pwrite64,write,fsync,rename"});
  ASSERT_TRUE(contains(watched.output, "All done!")) << watched.output;
  auto counts = testing::callCounts(readFile(trace));
  std::remove(trace.c_str());
  ASSERT_GT(counts["pwrite64"], 6);
  int runs = 0;
  std::map<std::string, int> written = {{"pwrite64", counts["pwrite64"]},
                                        {"fsync", counts["fsync"]}};
  // Each signal is tried at each of the listed calls, so a run is ended at many points of its
  // writing and not at one lucky moment.
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (const testing::TracedCall& at : testing::eachCall(written)) {
      SCOPED_TRACE(at.named() + ", signal " + std::to_string(signal));
      // Laid anew each time, so every run starts from the files the counted run had and its calls
      // fall in the same places.
      lay(config, 4000);
      std::vector<std::string> strace =
          testing::meeting(at, "signal=" + std::to_string(signal), {});
      auto ended = vandrel(strace);
      ++runs;
      // The shell's convention for an end by signal: SIGTERM, 15, gives 143 and SIGHUP, 1, gives
      // 129.
      EXPECT_EQ(ended.exitCode, 128 + signal) << ended.output;
      EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
      std::string plain = readFile(folder.file("KELVORIN.1"));
      // The history is either the old one byte for byte or one that starts with the new caller; an
      // empty or otherwise cut-off start fails.
      EXPECT_TRUE(plain == oldPlain || plain.rfind("Ada Lovelace", 0) == 0);
    }
  }
  // Guards against a sweep that did next to nothing: with four signals, more than 20 runs means at
  // least six calls struck.
  EXPECT_GT(runs, 20);
}

TEST_F(CleanFolders, AnAbandonedScratchFileGoesWithTheNextRunThatWritesItsTarget) {
  lay({"OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE"});
  // Only this file has all three marks: the name of a target this run writes, the program's own
  // pattern of scratch names, and an old time. Each of the next three lacks one of them and has to
  // stay.
  const std::string abandoned = folder.file("A.TXT.1f2e-3-0badc0de.TMP");
  const std::string recent = folder.file("A.TXT.77-1-12345678.TMP");  // perhaps still written
  const std::string otherTarget = folder.file("C.TXT.1f2e-4-0badc0de.TMP");
  const std::string notOurs = folder.file("A.TXT.notes.TMP");
  for (const std::string& name : {abandoned, recent, otherTarget, notOurs}) {
    writeFile(name, "half a bulletin\r\n");
  }
  // Two hours is old enough to count as abandoned. The recent file is left out of the loop below
  // and keeps the time of its writing.
  std::time_t twoHoursAgo = std::time(nullptr) - 7200;
  for (const std::string& name : {abandoned, otherTarget, notOurs}) {
    // The first entry is the access time and the second the modification time; both are set back.
    struct timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_FALSE(testing::pathExists(abandoned));
  EXPECT_TRUE(testing::pathExists(recent));
  EXPECT_TRUE(testing::pathExists(otherTarget)) << "C.TXT was not written";
  EXPECT_TRUE(testing::pathExists(notOurs)) << "a name the program never gives";
}

TEST_F(CleanFolders, AScratchFileItsWriterStillHoldsStaysWhateverTheClocksSay) {
  VANDREL_SKIP_UNDER_WINE("a writer's lock of a Linux process");
  lay({"OUTFILE=A.TXT"});
  // Another node's run writing A.TXT this very moment, its file's time two hours behind this
  // node's clock: it holds the lock a writer keeps on its scratch file.
  const std::string living = folder.file("A.TXT.2a-1-0badc0de.TMP");
  const std::string dead = folder.file("A.TXT.2b-1-0badc0de.TMP");
  writeFile(living, "half a bulletin\r\n");
  writeFile(dead, "half a bulletin\r\n");
  std::time_t twoHoursAgo = std::time(nullptr) - 7200;
  // Both files get the same age and the same kind of name, so the lock is the only thing that
  // tells them apart.
  for (const std::string& name : {living, dead}) {
    struct timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }
  // A write lock needs a descriptor open for writing. O_CLOEXEC keeps the descriptor out of the
  // program started below, so the lock belongs to this test alone.
  int writer = ::open(living.c_str(), O_RDWR | O_CLOEXEC);
  // Zeroed, so start and length are 0, which locks the whole file, and l_pid is 0, as a lock of an
  // open file description requires.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &whole), 0);
  // Has to run while the writer's descriptor is open, since closing it gives up the lock.
  auto result = vandrel();
  ::close(writer);
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(testing::pathExists(living)) << "a living writer's file was removed";
  EXPECT_FALSE(testing::pathExists(dead));
}

TEST_F(CleanFolders, AFolderSharedTheGroupWayStaysWritableForTheGroup) {
  VANDREL_SKIP_UNDER_WINE("owners, groups and modes");
  // Root is needed to hand the folders to another group and to start the second run as another
  // user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr gid_t kBbs = 100;  // users
  constexpr uid_t kMember = 65534;
  fs::create_directories(folder.file("board/hist"));
  fs::create_directories(folder.file("board/node1"));
  // The configuration steers a run as root: it stands where the group may not write.
  fs::create_directories(folder.file("board/ctrl"));
  std::string board = folder.file("board");
  writeFile(board + "/ctrl/VANDREL.CFG",
            crlf({"HISTORYDIR=" + board + "/hist", "OUTFILE=" + board + "/bull.txt /NODE"}));
  writeFile(board + "/node1/DOOR.SYS", testing::doorSys("Root Caller"));
  // The leading 2 is the set-group-ID bit, which gives files made in these folders the folder's
  // group. The ctrl folder is left out and keeps its own owner and mode.
  for (const std::string& path : {folder.path(), board, board + "/hist", board + "/node1"}) {
    ASSERT_EQ(::chown(path.c_str(), 0, kBbs), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02775), 0);
  }
  // The program beside the board, where the board's user may run it.
  std::string copy = board + "/vandrel";
  fs::copy_file(VANDREL_BINARY, copy);
  ::chmod(copy.c_str(), 0755);
  // A umask of 022 takes group write from new files, so the modes checked below have to come from
  // the program itself.
  auto asRoot = testing::runCommand(
      board + "/node1", {"sh", "-c", "umask 022 && exec " + copy + " ../ctrl/VANDREL.CFG"});
  ASSERT_TRUE(contains(asRoot.output, "All done!")) << asRoot.output;
  for (const char* name : {"hist/KELVORIN.1", "hist/KELVORIN.2", "hist/KELVORIN.LCK", "bull.txt"}) {
    // Zeroed, so a file that is missing shows group 0 and mode 0 and fails both checks.
    struct stat info {};
    ::stat((board + "/" + name).c_str(), &info);
    EXPECT_EQ(info.st_gid, kBbs) << name;
    // Looks at the group's bits alone: read and write must be set and execute must not.
    EXPECT_EQ(info.st_mode & 0070, 0060u) << name << " is not writable for the group";
  }
  writeFile(board + "/node1/DOOR.SYS", testing::doorSys("Group Member"));
  // The member has the board's group only as a supplementary one and owns none of the files, so it
  // can write them through their group bits alone.
  auto asMember = testing::runCommand(
      board + "/node1", {"setpriv", "--reuid=" + std::to_string(kMember), "--regid=65534",
                         "--groups=" + std::to_string(kBbs), "sh", "-c",
                         "umask 022 && exec " + copy + " ../ctrl/VANDREL.CFG"});
  // The shell gives 126 when a program is found but may not be executed, which says nothing about
  // the board's files.
  if (asMember.exitCode == 126) GTEST_SKIP() << "the temporary folder lets no program run";
  ASSERT_TRUE(contains(asMember.output, "All done!")) << asMember.output;
  // The new caller on top and the earlier one still below show that the member could both read and
  // replace the history root had made.
  EXPECT_EQ(readFile(board + "/hist/KELVORIN.1").rfind("Group Member", 0), 0u);
  EXPECT_TRUE(contains(readFile(board + "/hist/KELVORIN.1"), "Root Caller"));
}

TEST_F(CleanFolders, NamesThatAreNoFilesFailBeforeTheyAreWrittenThrough) {
  // A folder in the scene's place is no scene: it fails as a FIFO there does.
  lay({"OUTFILE=A.TXT", "OUTFILE=B.RIP"});
  fs::create_directory(folder.file("MORVETH.RIP"));
  auto scene = vandrel();
  EXPECT_TRUE(contains(scene.output, "Error  75  occurred")) << scene.output;
  EXPECT_FALSE(contains(scene.output, "All done!")) << scene.output;
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")), "Error  75  occurred"));
  // The run failed before it recorded its caller, so the history still equals the one laid.
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")), oldPlain);
}

}  // namespace
}  // namespace vandrel
