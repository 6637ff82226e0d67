// The lock between two machines, on a real network file system: a GlusterFS volume served by one
// brick in a network namespace of its own and mounted through FUSE by two clients in two more,
// as two machines of a board would mount one share. Nothing leaves the namespaces the test makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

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

// Checks whether a file lock taken through one network mount binds the other, and what two program
// runs on separate mounts then leave on the shared volume. The fixture skips where the tools or
// rights are missing; otherwise each test builds a GlusterVolume and goes on only if up() is true.
// layNode and call then prepare one local folder per node, whose configuration sends histories and
// bulletins through that node's own mount. Runs are started in pairs, waited for, and judged by
// their captured output and by the shared files as read through client a.
bool succeeds(const std::string& command) {
  // The redirections bind only to the last command of the string, so pass one simple command; in a
  // chain the earlier parts would still print. The result is true only for exit status 0.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A volume of one brick, served from the namespace "srv" (10.213.7.1) and mounted by clients in
// "a" (10.213.7.2) and "b" (10.213.7.3), which reach each other over a bridge and nothing else.
// The clients are minimal (the protocol alone): the caching translators a stock volume adds are
// not coherent between clients.
class GlusterVolume {
 public:
  // Never throws for a failed setup: start() reports it through up(), and the destructor clears
  // away whatever had been made by then.
  GlusterVolume(const std::string& folder, bool locks) : folder_(folder) {
    static int count = 0;
    // Process id and counter keep namespace names apart between test processes and between volumes
    // of one process: process 812 names its first set vdl812x1srv, vdl812x1a and vdl812x1b.
    prefix_ = "vdl" + std::to_string(::getpid()) + "x" + std::to_string(++count);
    for (const char* name : {"brick", "a", "b"}) fs::create_directories(folder_ + "/" + name);
    writeFile(folder_ + "/server.vol", serverVolfile(locks));
    writeFile(folder_ + "/client.vol", clientVolfile());
    up_ = start();
  }
  // The order matters: mounts are detached first, lazily so that an open file cannot hold them,
  // then the processes end, and only then do the namespaces they ran in lose their names. Failures
  // are ignored, because after a partial start some of these things do not exist.
  ~GlusterVolume() {
    for (const char* client : {"a", "b"}) succeeds("umount -l " + mountPoint(client));
    for (const char* process : {"server", "a", "b"}) stop(folder_ + "/" + process + ".pid");
    for (const char* space : {"srv", "a", "b"}) succeeds("ip netns del " + prefix_ + space);
  }
  bool up() const { return up_; }
  std::string mountPoint(const std::string& client) const { return folder_ + "/" + client; }

 private:
  std::string serverVolfile(bool locks) const {
    // Each volume names the one below it in "subvolumes", so the stack is posix, locks, iothreads,
    // brick, server. Without the locks layer iothreads must sit directly on posix, which is why
    // its subvolume changes with the flag too.
    std::string locksLayer = locks ? "volume locks\n  type features/locks\n  subvolumes posix\n"
                                     "end-volume\n"
                                   : "";
    return "volume posix\n  type storage/posix\n  option directory " + folder_ +
           "/brick\nend-volume\n" + locksLayer +
           "volume iothreads\n  type performance/io-threads\n  subvolumes " +
           (locks ? "locks" : "posix") +
           "\nend-volume\n"
           "volume brick\n  type debug/io-stats\n  subvolumes iothreads\nend-volume\n"
           "volume server\n  type protocol/server\n  option transport-type tcp\n"
           "  option transport.socket.listen-port 24019\n"
           "  option transport.address-family inet\n"
           "  option auth.addr.brick.allow 10.213.7.*\n  subvolumes brick\nend-volume\n";
  }
  static std::string clientVolfile() {
    // Address, port and the subvolume name "brick" must agree with the server's volfile; the port
    // is also repeated in the probe in start().
    return "volume remote\n  type protocol/client\n  option transport-type tcp\n"
           "  option transport.address-family inet\n  option remote-host 10.213.7.1\n"
           "  option remote-port 24019\n  option remote-subvolume brick\n"
           "  option ping-timeout 10\nend-volume\n"
           "volume stats\n  type debug/io-stats\n  subvolumes remote\nend-volume\n";
  }
  // Enters the network namespace alone. The mount namespace stays the test's own, so what a client
  // mounts is visible to the test and to the runs under mountPoint().
  std::string in(const std::string& space) const {
    return "nsenter --net=/run/netns/" + prefix_ + space + " -- ";
  }
  // Stops at the first command that fails and leaves the clearing up to the destructor. The bridge
  // comes before the ports that join it, and the server must accept connections before a client
  // mounts.
  bool start() {
    std::string srv = prefix_ + "srv";
    if (!succeeds("ip netns add " + srv) || !succeeds("ip -n " + srv + " link set lo up") ||
        !succeeds("ip -n " + srv + " link add br0 type bridge") ||
        !succeeds("ip -n " + srv + " addr add 10.213.7.1/24 dev br0") ||
        !succeeds("ip -n " + srv + " link set br0 up")) {
      return false;
    }
    int address = 2;
    for (const char* client : {"a", "b"}) {
      std::string space = prefix_ + client, port = "p" + std::string(client);
      std::string ip = "10.213.7." + std::to_string(address++) + "/24";
      // The client's namespace must exist first, since the veth pair is made with its far end
      // already inside it. That end can be called eth0 in both clients, while the near ends share
      // the server's namespace and need the names pa and pb.
      if (!succeeds("ip netns add " + space) ||
          !succeeds("ip -n " + srv + " link add " + port + " type veth peer name eth0 netns " +
                    space) ||
          !succeeds("ip -n " + srv + " link set " + port + " master br0 up") ||
          !succeeds("ip -n " + space + " addr add " + ip + " dev eth0") ||
          !succeeds("ip -n " + space + " link set eth0 up") ||
          !succeeds("ip -n " + space + " link set lo up")) {
        return false;
      }
    }
    if (!succeeds(in("srv") + "glusterfsd -f " + folder_ + "/server.vol -l " + folder_ +
                  "/server.log -p " + folder_ + "/server.pid --brick-name brick")) {
      return false;
    }
    // The server command can return before the port is open, so a connection is tried until one
    // succeeds. bash is named outright because /dev/tcp is its own feature and the shell behind
    // std::system may lack it.
    if (!eventually(
            [&] { return succeeds(in("srv") + "bash -c 'exec 3<>/dev/tcp/10.213.7.1/24019'"); })) {
      return false;
    }
    for (const char* client : {"a", "b"}) {
      if (!succeeds(in(client) + "glusterfs -f " + folder_ + "/client.vol -l " + folder_ + "/" +
                    client + ".log -p " + folder_ + "/" + client + ".pid " + mountPoint(client))) {
        return false;
      }
    }
    // Without this wait a run could write into the plain folder under a mount point, and the two
    // nodes would work on separate local folders instead of one share.
    return eventually([&] {
      return succeeds("mountpoint -q " + mountPoint("a")) &&
             succeeds("mountpoint -q " + mountPoint("b"));
    });
  }
  // Tries the condition at once, then about every 50 ms for a minute. The deadline is looked at
  // only after a failed try, so a slow condition can overrun it.
  template <typename Condition>
  static bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  static void stop(const std::string& pidFile) {
    std::string text = readFile(pidFile);
    if (text.empty()) return;
    // Zero and negative numbers are refused below because kill would take them for process groups,
    // not for one process.
    int pid = std::atoi(text.c_str());
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return;
    // Signal 0 only asks whether the process still exists. waitpid is no help here, as the process
    // was started through a shell and is not a child of the test.
    eventually([&] { return ::kill(pid, 0) != 0; });
  }

  std::string folder_;
  std::string prefix_;
  bool up_ = false;
};

class NetworkShare : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running, so no volume is built on a machine that
  // cannot carry one.
  void SetUp() override {
    // Under wine one wine server opens and locks the files of both clients, so no lock between two
    // machines is shown; and while it waits on the network volume, every other wine program of the
    // test run waits with it.
    VANDREL_SKIP_UNDER_WINE("two clients that are two machines");
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces and FUSE mounts need root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
    if (!succeeds("command -v glusterfsd") || !succeeds("command -v glusterfs")) {
      GTEST_SKIP() << "GlusterFS is not installed (Debian packages glusterfs-server, "
                      "glusterfs-client)";
    }
    // Root inside a container may still lack the right to make namespaces, so one is made and
    // removed as a trial.
    std::string probe = "vdlprobe" + std::to_string(::getpid());
    if (!succeeds("ip netns add " + probe)) GTEST_SKIP() << "network namespaces cannot be made";
    succeeds("ip netns del " + probe);
  }
  // Node n's folder with its caller and a configuration whose histories and bulletins are on
  // the volume as that node's client mounts it.
  void layNode(const GlusterVolume& volume, int node, const std::string& client) {
    std::string share = volume.mountPoint(client);
    std::string folder = nodeFolder(node);
    fs::create_directories(folder);
    // Only the histories and bulletins are shared. The configuration and DOOR.SYS stay in the
    // node's local folder, so the two runs never overwrite each other's caller.
    writeFile(
        folder + "/KELVORIN.CFG",
        crlf({"BBSNAME=Two Machines", "HISTORYDIR=" + share + "/hist",
              "OUTFILE=" + share + "/text/b1.txt", "OUTFILE=" + share + "/text/b2.txt /NODE"}));
  }
  std::string nodeFolder(int node) { return local.file("node" + std::to_string(node)); }
  void call(int node, int round) {
    writeFile(nodeFolder(node) + "/DOOR.SYS",
              testing::doorSys(callerName(node, round), "Town", std::to_string(node)));
  }
  // Every node and round gives another name, such as "Node 2 Caller 7", so a lost or doubled entry
  // can be traced to its run.
  static std::string callerName(int node, int round) {
    return "Node " + std::to_string(node) + " Caller " + std::to_string(round);
  }
  testing::TempFolder local;
};

TEST_F(NetworkShare, ALockTakenThroughOneClientKeepsTheOtherOut) {
  // Declared in the test body, so it is unmounted and stopped before the fixture deletes the
  // temporary folder around it.
  GlusterVolume volume(local.file("volume"), true);
  ASSERT_TRUE(volume.up()) << readFile(local.file("volume/server.log"));
  int held = testing::holdLock(volume.mountPoint("a") + "/KELVORIN.LCK");
  ASSERT_GE(held, 0) << "client a cannot lock";
  // Opened without O_CREAT: this succeeds only if client b sees the file that is there through
  // client a.
  int other = ::open((volume.mountPoint("b") + "/KELVORIN.LCK").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // Zeroed fields matter: a length of 0 reaches to the end of the file, and an open file
  // description lock demands an l_pid of 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  EXPECT_NE(::fcntl(other, F_OFD_SETLK, &whole), 0) << "client b took a lock that client a holds";
  // These two errors mean that the lock is held elsewhere; another one would mean that locking
  // itself failed, which proves nothing about client a.
  EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
  ::close(other);
  ::close(held);
}

TEST_F(NetworkShare, TwoNodesOnTwoClientsRecordEveryCallerAndListOneWholeList) {
  GlusterVolume volume(local.file("volume"), true);
  ASSERT_TRUE(volume.up()) << readFile(local.file("volume/server.log"));
  fs::create_directories(volume.mountPoint("a") + "/hist");
  fs::create_directories(volume.mountPoint("a") + "/text");
  layNode(volume, 1, "a");
  layNode(volume, 2, "b");
  constexpr int kRounds = 20;
  // Only reported at the end, not checked, since how often two runs overlap depends on the
  // machine.
  int contended = 0;
  for (int round = 1; round <= kRounds; ++round) {
    call(1, round);
    call(2, round);
    int one = testing::startVandrel(nodeFolder(1), "", nodeFolder(1) + ".out");
    int two = testing::startVandrel(nodeFolder(2), "", nodeFolder(2) + ".out");
    // Both were started before either ended: one of them waited for the other's lock.
    int status = 0;
    if (::waitpid(one, &status, WNOHANG) == 0 && ::waitpid(two, &status, WNOHANG) == 0) {
      ++contended;
    }
    testing::waitForExit(one);
    testing::waitForExit(two);
    for (int node = 1; node <= 2; ++node) {
      std::string shown = readFile(nodeFolder(node) + ".out");
      ASSERT_TRUE(contains(shown, "All done!")) << "round " << round << ", node " << node << ":\n"
                                                << shown;
    }
  }
  // Everything is read through client a, so the entries of node 2 had to cross from the other
  // mount to be seen.
  std::string share = volume.mountPoint("a");
  for (const char* history : {"/hist/KELVORIN.1", "/hist/KELVORIN.2"}) {
    SCOPED_TRACE(history);
    std::vector<std::string> lines = testing::linesOf(readFile(share + history));
    ASSERT_EQ(lines.size(), 2u * kRounds) << "a caller is lost";
    // Newest first, the two callers of a round above those of the round before, each line a
    // whole entry of one run.
    bool node = std::string(history).back() == '2';
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
      int round = kRounds - static_cast<int>(i / 2);
      std::vector<std::string> names = {lines[i].substr(0, 28), lines[i + 1].substr(0, 28)};
      // Either run of a round may get the lock first, so the order within a pair is open; sorting
      // puts node 1 before node 2.
      std::sort(names.begin(), names.end());
      std::string first = callerName(1, round), second = callerName(2, round);
      first.resize(28, ' ');
      second.resize(28, ' ');
      EXPECT_EQ(names, (std::vector<std::string>{first, second})) << "lines " << i + 1;
      for (std::size_t k : {i, i + 1}) {
        // The place starts after 43 columns, or 50 in the node history, and "Town" adds four: 47
        // or 54 characters. A torn or merged line would miss this.
        EXPECT_EQ(lines[k].size(), (node ? 50u : 43u) + 4) << lines[k];
        EXPECT_EQ(lines[k].substr(lines[k].size() - 4), "Town") << lines[k];
      }
    }
  }
  // Each bulletin must match the final history, so a run that listed an older state over a newer
  // bulletin would show here.
  EXPECT_EQ(testing::listedIn(readFile(share + "/text/b1.txt")),
            testing::linesOf(readFile(share + "/hist/KELVORIN.1")));
  EXPECT_EQ(testing::listedIn(readFile(share + "/text/b2.txt")),
            testing::linesOf(readFile(share + "/hist/KELVORIN.2")));
  EXPECT_FALSE(testing::pathExists(share + "/hist/KELVORIN.ERR"));
  std::cout << "[ shared   ] " << kRounds << " rounds, " << 2 * kRounds << " callers, " << contended
            << " rounds with both runs at once\n";
}

TEST_F(NetworkShare, AVolumeThatKeepsNoLocksRecordsNobody) {
  // The false leaves out the locks layer, so the volume mounts and stores files but cannot grant a
  // lock.
  GlusterVolume volume(local.file("volume"), false);
  ASSERT_TRUE(volume.up()) << readFile(local.file("volume/server.log"));
  fs::create_directories(volume.mountPoint("a") + "/hist");
  fs::create_directories(volume.mountPoint("a") + "/text");
  layNode(volume, 1, "a");
  layNode(volume, 2, "b");
  for (int round = 1; round <= 3; ++round) {
    call(1, round);
    call(2, round);
    int one = testing::startVandrel(nodeFolder(1), "", nodeFolder(1) + ".out");
    int two = testing::startVandrel(nodeFolder(2), "", nodeFolder(2) + ".out");
    testing::waitForExit(one);
    testing::waitForExit(two);
    for (int node = 1; node <= 2; ++node) {
      std::string shown = readFile(nodeFolder(node) + ".out");
      // Both runs must give up with this error rather than carry on unprotected.
      EXPECT_TRUE(contains(shown, "Error  57  occurred")) << shown;
      EXPECT_FALSE(contains(shown, "All done!")) << shown;
    }
  }
  std::string share = volume.mountPoint("a");
  // None of these files existed before the first round, so their absence shows that no run got as
  // far as writing them.
  EXPECT_FALSE(testing::pathExists(share + "/hist/KELVORIN.1"));
  EXPECT_FALSE(testing::pathExists(share + "/text/b1.txt"));
  EXPECT_FALSE(testing::pathExists(share + "/text/b2.txt"));
}

}  // namespace
}  // namespace vandrel
