// A run as root in a node folder whose owner, the board's user, has planted links there: through
// the real binary, every link that leads where its owner could not go himself is refused and
// the file behind it stays as it was; links made by root, or to files their owner may use, are
// followed as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <signal.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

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

constexpr uid_t kBoardUser = 65534;  // nobody: owns the node folder and plants the links
constexpr uid_t kOtherUser = 4321;

class RootLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    VANDREL_SKIP_UNDER_WINE("owners and POSIX links");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, and another user to plant links";
    // A node folder of root's that the board's group may write, shared the group way: a run as
    // root stays root there, and the board's user may plant links in it. The configuration,
    // which steers a run as root, stands where only root writes.
    node = folder.file("node");
    fs::create_directories(node);
    ASSERT_EQ(::chown(node.c_str(), 0, kBoardUser), 0);
    ASSERT_EQ(::chmod(node.c_str(), 02775), 0);
    ::chmod(folder.path().c_str(), 0755);
    configFile = folder.file("ctrl/KELVORIN.CFG");
    fs::create_directories(folder.file("ctrl"));
    secret = folder.file("secret");
    writeFile(secret, "root only\r\n");
    ::chmod(secret.c_str(), 0600);
  }
  void lay(const std::vector<std::string>& config) {
    for (const auto& entry : fs::directory_iterator(node)) fs::remove_all(entry);
    writeFile(configFile, crlf(config));
    writeFile(node + "/DOOR.SYS", testing::doorSys("Ada Lovelace"));
    writeFile(node + "/KELVORIN.1", crlf(testing::numberedCallers(3, false)));
    writeFile(node + "/KELVORIN.2", crlf(testing::numberedCallers(3, true)));
    for (const auto& entry : fs::directory_iterator(node)) {
      ::lchown(entry.path().c_str(), kBoardUser, kBoardUser);
    }
  }
  // A link at name in the node folder, owned by owner.
  void plant(const std::string& name, const std::string& target, uid_t owner = kBoardUser) {
    std::string link = node + "/" + name;
    fs::remove(link);
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
  }
  testing::ProcessResult vandrel() { return vandrelWith({configFile}); }
  testing::ProcessResult vandrelWith(const std::vector<std::string>& arguments) {
    testing::RunOptions options;
    options.fixedTime = false;
    return testing::runBinary(node, arguments, options);
  }
  std::string inNode(const std::string& name) { return readFile(node + "/" + name); }
  testing::TempFolder folder;
  std::string node, secret, configFile;
};

TEST_F(RootLinks, PlantedLinksToFilesTheirOwnerMayNotWriteAreRefused) {
  std::string others = folder.file("others");
  writeFile(others, "another user's\r\n");
  ::chown(others.c_str(), kOtherUser, kOtherUser);
  ::chmod(others.c_str(), 0644);
  fs::create_directories(folder.file("rootdir"));
  struct Case {
    std::string link, target;
    std::vector<std::string> config;
    std::string changed;  // the file that must stay as it was
  };
  const Case cases[] = {
      {"B.TXT", secret, {"OUTFILE=A.TXT", "OUTFILE=B.TXT"}, secret},
      {"B.TXT", others, {"OUTFILE=B.TXT /NODE /ANSI"}, others},
      {"KELVORIN.2", secret, {"OUTFILE=A.TXT"}, secret},
      {"KELVORIN.LCK", secret, {"OUTFILE=A.TXT"}, secret},
      {"text", folder.file("rootdir"), {"OUTFILE=text/b.txt"}, folder.file("rootdir/b.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    lay(c.config);
    plant(c.link, c.target);
    std::string before = readFile(c.changed);
    auto result = vandrel();
    EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
    EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
    EXPECT_TRUE(contains(inNode("KELVORIN.ERR"), "Error  75  occurred"));
    EXPECT_EQ(readFile(c.changed), before) << "written through the link";
    EXPECT_FALSE(contains(readFile(c.changed), "Ada Lovelace"));
  }
  // A log planted as a link is not appended to; the failure is still shown.
  lay({"OUTFILE=A.TXT"});
  plant("KELVORIN.ERR", secret);
  writeFile(node + "/DOOR.SYS", "too short\r\n");
  auto log = vandrel();
  EXPECT_TRUE(contains(log.output, "62")) << log.output;
  EXPECT_EQ(readFile(secret), "root only\r\n");
}

TEST_F(RootLinks, PlantedLinksToFilesTheirOwnerMayNotReadLeakNothing) {
  std::vector<std::string> door(15, "root's own");
  door[9] = "Secret Name";
  door[10] = "Secret Place";
  std::string secretDoor = folder.file("secret-door");
  writeFile(secretDoor, crlf(door));
  ::chmod(secretDoor.c_str(), 0600);

  lay({"OUTFILE=A.TXT"});
  plant("DOOR.SYS", secretDoor);
  auto drop = vandrel();
  EXPECT_TRUE(contains(drop.output, "You MUST run Vandrel from the directory where DOOR.SYS"))
      << drop.output;
  EXPECT_FALSE(testing::pathExists(node + "/A.TXT"));

  lay({"OUTFILE=A.RIP"});
  plant("MORVETH.RIP", secret);
  auto scene = vandrel();
  EXPECT_TRUE(contains(scene.output, "Error  75  occurred")) << scene.output;
  EXPECT_FALSE(contains(inNode("A.RIP"), "root only"));

  lay({"OUTFILE=A.TXT"});
  plant("KELVORIN.1", secret);
  auto history = vandrel();
  EXPECT_TRUE(contains(history.output, "Not all done")) << history.output;
  EXPECT_FALSE(contains(inNode("A.TXT"), "root only"));
  EXPECT_EQ(readFile(secret), "root only\r\n");

  lay({"OUTFILE=A.TXT"});
  std::string secretConfig = folder.file("secret.cfg");
  writeFile(secretConfig, "BBSNAME=root's secret\r\nOUTFILE=A.TXT\r\n");
  ::chmod(secretConfig.c_str(), 0600);
  plant("KELVORIN.CFG", secretConfig);
  auto planted = vandrelWith({});
  EXPECT_TRUE(contains(planted.output, "Input file not found: KELVORIN.CFG")) << planted.output;
}

TEST_F(RootLinks, AHistoryFolderBehindARefusedLinkIsRefusedNotMissing) {
  fs::create_directories(folder.file("rootdir"));
  lay({"HISTORYDIR=" + node + "/hist", "OUTFILE=A.TXT"});
  plant("hist", folder.file("rootdir"));
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
  EXPECT_FALSE(contains(result.output, "History folder not found")) << result.output;
  EXPECT_TRUE(contains(inNode("KELVORIN.ERR"), "does not own what it leads to"))
      << inNode("KELVORIN.ERR");
  EXPECT_FALSE(testing::pathExists(folder.file("rootdir/KELVORIN.1")));
  auto check = vandrelWith({"--check", configFile});
  EXPECT_TRUE(contains(check.output, "error 75")) << check.output;
  EXPECT_TRUE(contains(check.output, "Error  75  occurred")) << check.output;
}

TEST_F(RootLinks, ALinkOfAUserWithNoNameIsThatUsersAlone) {
  // A bare number of a user (a container's, one an NFS server maps): no passwd entry, no groups.
  constexpr uid_t kBareUser = 4242;
  std::string shared = folder.file("shared");
  writeFile(shared, "root's and its group's\r\n");
  ::chmod(shared.c_str(), 0660);
  std::string readable = folder.file("readable");
  writeFile(readable, "root only to read\r\n");
  ::chmod(readable.c_str(), 0440);
  lay({"OUTFILE=B.TXT"});
  plant("B.TXT", shared, kBareUser);
  auto written = vandrel();
  EXPECT_TRUE(contains(written.output, "Error  75  occurred")) << written.output;
  EXPECT_EQ(readFile(shared), "root's and its group's\r\n");
  lay({"OUTFILE=A.RIP"});
  plant("MORVETH.RIP", readable, kBareUser);
  auto scene = vandrel();
  EXPECT_TRUE(contains(scene.output, "Error  75  occurred")) << scene.output;
  EXPECT_FALSE(contains(inNode("A.RIP"), "root only"));
}

// The board's user swaps links in a folder of its own between a harmless target and a root file,
// as fast as the system lets it, while runs as root write, read and make files through them: no
// run ever reaches the root file.
TEST_F(RootLinks, LinksSwappedUnderTheRunNeverLeadItToRootsFiles) {
  constexpr int kRuns = 1000;
  std::string mine = folder.file("mine");  // the board user's own
  fs::create_directories(mine);
  ::chown(mine.c_str(), kBoardUser, kBoardUser);
  std::string rootDir = folder.file("rootdir");
  fs::create_directories(rootDir);
  std::string victim = rootDir + "/victim.txt";
  writeFile(victim, "root's\r\n");
  ::chmod(victim.c_str(), 0644);
  for (const char* name : {"harmless.txt", "scene.rip", "lock.lck"}) {
    writeFile(mine + "/" + name, std::string(name) == "scene.rip" ? "!|harmless scene\r\n" : "");
    ::chown((mine + "/" + name).c_str(), kBoardUser, kBoardUser);
  }
  lay({"NUMKEEP=3", "OUTFILE=B.TXT", "OUTFILE=A.RIP"});
  // Each name at which the run opens something, and its twin that the swapper exchanges with it.
  struct Pair {
    const char* name;
    std::string harmless, root;
  };
  const Pair pairs[] = {{"B.TXT", mine + "/harmless.txt", victim},
                        {"MORVETH.RIP", mine + "/scene.rip", secret},
                        {"KELVORIN.LCK", mine + "/lock.lck", rootDir + "/new.lck"}};
  for (const Pair& pair : pairs) {
    plant(pair.name, pair.harmless);
    plant(std::string(pair.name) + ".twin", pair.root);
  }
  pid_t swapper = ::fork();
  if (swapper == 0) {
    if (::setgid(kBoardUser) != 0 || ::setuid(kBoardUser) != 0) ::_exit(1);
    if (::chdir(node.c_str()) != 0) ::_exit(1);
    for (;;) {
      for (const Pair& pair : pairs) {
        std::string twin = std::string(pair.name) + ".twin";
        ::syscall(SYS_renameat2, AT_FDCWD, pair.name, AT_FDCWD, twin.c_str(), RENAME_EXCHANGE);
      }
    }
  }
  int refused = 0, done = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto result = vandrel();
    if (contains(result.output, "All done!")) ++done;
    if (contains(result.output, "Error  75")) ++refused;
    if (readFile(victim) != "root's\r\n" || contains(inNode("A.RIP"), "root only") ||
        testing::pathExists(rootDir + "/new.lck")) {
      ADD_FAILURE() << "run " << run << " reached a root file:\n" << result.output;
      break;
    }
  }
  ::kill(swapper, SIGKILL);
  testing::waitForExit(swapper);
  EXPECT_EQ(readFile(victim), "root's\r\n");
  EXPECT_FALSE(testing::pathExists(rootDir + "/new.lck"));
  EXPECT_GT(done + refused, 0);
  std::cout << "[ swapped  ] " << kRuns << " runs: " << done << " done, " << refused
            << " refused\n";
}

// A process of the board's user in a user and mount namespace of its own lays a root folder over
// an empty folder of its own there; links through /proc/PID/root lead into that namespace, where
// the system would follow them, while their text names the empty folder. A run as root follows
// no link through /proc.
TEST_F(RootLinks, LinksThroughAnotherProcesssRootAreNeverFollowed) {
  if (std::system("command -v unshare >/dev/null") != 0) GTEST_SKIP() << "needs unshare";
  std::string empty = folder.file("empty");
  fs::create_directories(empty);
  ::chown(empty.c_str(), kBoardUser, kBoardUser);
  std::string rootDir = folder.file("rootdir");
  fs::create_directories(rootDir);
  std::string victim = rootDir + "/victim.txt";
  writeFile(victim, "root's\r\n");
  writeFile(rootDir + "/secret", "root only\r\n");
  ::chmod((rootDir + "/secret").c_str(), 0600);
  std::string ready = node + "/ready";  // where the board's user may write
  pid_t holder = ::fork();
  if (holder == 0) {
    if (::setgid(kBoardUser) != 0 || ::setuid(kBoardUser) != 0) ::_exit(1);
    ::execlp("unshare", "unshare", "-Urm", "sh", "-c",
             ("mount --bind '" + rootDir + "' '" + empty + "' && echo $$ > '" + ready +
              "' && exec sleep 600")
                 .c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int wait = 0; wait < 500 && readFile(ready).empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string pid = readFile(ready);
  if (pid.empty()) {
    ::kill(holder, SIGKILL);
    testing::waitForExit(holder);
    GTEST_SKIP() << "no user namespace for the board's user here";
  }
  pid.pop_back();
  std::string through = "/proc/" + pid + "/root" + empty;
  struct Case {
    std::vector<std::string> config;
    const char* link;
    std::string target;
  };
  const Case cases[] = {{{"OUTFILE=B.TXT"}, "B.TXT", through + "/victim.txt"},
                        {{"OUTFILE=A.RIP"}, "MORVETH.RIP", through + "/secret"},
                        {{"OUTFILE=B.TXT"}, "KELVORIN.LCK", through + "/new.lck"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    lay(c.config);
    plant(c.link, c.target);
    auto result = vandrel();
    EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
  }
  ::kill(holder, SIGKILL);
  testing::waitForExit(holder);
  EXPECT_EQ(readFile(victim), "root's\r\n");
  EXPECT_FALSE(testing::pathExists(rootDir + "/new.lck"));
  EXPECT_FALSE(contains(inNode("A.RIP"), "root only"));
}

TEST_F(RootLinks, LinksOfRootAndLinksToTheOwnersFilesAreFollowed) {
  fs::create_directories(folder.file("real"));
  writeFile(folder.file("real/root.txt"), "old\r\n");
  writeFile(folder.file("real/board.txt"), "old\r\n");
  ::chown(folder.file("real/board.txt").c_str(), kBoardUser, kBoardUser);
  lay({"OUTFILE=ROOT.TXT", "OUTFILE=BOARD.TXT /NODE"});
  plant("ROOT.TXT", folder.file("real/root.txt"), 0);
  plant("BOARD.TXT", folder.file("real/board.txt"));
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(contains(readFile(folder.file("real/root.txt")), "Ada Lovelace"));
  EXPECT_TRUE(contains(readFile(folder.file("real/board.txt")), "Ada Lovelace"));
  EXPECT_TRUE(fs::is_symlink(node + "/BOARD.TXT"));
}

TEST_F(RootLinks, ARunAsAnOrdinaryUserFollowsLinksAsBefore) {
  // A link of another user's to a file the board's user may write: refused as root, followed as
  // the board's user.
  fs::create_directories(folder.file("real"));
  writeFile(folder.file("real/board.txt"), "old\r\n");
  ::chown(folder.file("real/board.txt").c_str(), kBoardUser, kBoardUser);
  ::chmod(folder.file("real/board.txt").c_str(), 0600);
  ::chown(folder.file("real").c_str(), kBoardUser, kBoardUser);
  std::string copy = folder.file("vandrel");
  fs::copy_file(VANDREL_BINARY, copy);
  ::chmod(copy.c_str(), 0755);
  lay({"OUTFILE=BOARD.TXT"});
  plant("BOARD.TXT", folder.file("real/board.txt"), kOtherUser);
  testing::RunOptions asBoardUser;
  asBoardUser.fixedTime = false;
  asBoardUser.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  asBoardUser.binary = copy;
  auto asUser = testing::runBinary(node, {configFile}, asBoardUser);
  if (asUser.exitCode == 126) GTEST_SKIP() << "the temporary folder lets no program run";
  EXPECT_TRUE(contains(asUser.output, "All done!")) << asUser.output;
  EXPECT_TRUE(contains(readFile(folder.file("real/board.txt")), "Ada Lovelace"));

  lay({"OUTFILE=BOARD.TXT"});
  plant("BOARD.TXT", folder.file("real/board.txt"), kOtherUser);
  writeFile(folder.file("real/board.txt"), "old\r\n");
  auto asRoot = vandrel();
  EXPECT_TRUE(contains(asRoot.output, "Error  75  occurred")) << asRoot.output;
  EXPECT_EQ(readFile(folder.file("real/board.txt")), "old\r\n");
}

TEST_F(RootLinks, ABlockDeviceBehindAPlantedLinkIsNeverOpened) {
  // The test's own block device: a loop device over a file of its own, reached through a node of
  // a private mount namespace; the machine's own /dev is never used.
  if (std::system("command -v losetup >/dev/null && command -v unshare >/dev/null") != 0) {
    GTEST_SKIP() << "needs losetup and unshare (util-linux)";
  }
  std::string backing = folder.file("disk.img");
  writeFile(backing, std::string(1 << 20, 'd'));
  std::string device =
      testing::runCommand("/", {"losetup", "--find", "--show", backing}, "").output;
  if (device.empty() || device.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "no loop device";
  device.pop_back();  // its line end
  struct stat info {};
  ::stat(device.c_str(), &info);
  lay({"OUTFILE=A.TXT", "OUTFILE=disk"});
  fs::create_directories(node + "/dev");
  std::string script = "mount -t tmpfs none dev && mknod dev/block b " +
                       std::to_string(major(info.st_rdev)) + " " +
                       std::to_string(minor(info.st_rdev)) + " && ln -s dev/block disk && " +
                       "chown -h 65534:65534 disk && timeout 60 '" + std::string(VANDREL_BINARY) +
                       "' '" + configFile + "'";
  auto result =
      testing::runCommand(node, {"unshare", "-m", "--propagation", "private", "sh", "-c", script});
  testing::runCommand("/", {"losetup", "-d", device}, "");
  EXPECT_TRUE(contains(result.output, "Error  75  occurred")) << result.output;
  EXPECT_EQ(readFile(backing), std::string(1 << 20, 'd')) << "the device was written";
}

}  // namespace
}  // namespace vandrel
