// Boards that share no folder and no machine, through the real binary: each writes its feed where
// its mailer (binkd, two nodes on this machine linked with a password) or a folder tool takes it,
// reads the other's where it arrives, and lists both boards' callers; a third board's hostile
// feeds never stop a run nor reach a bulletin as code.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/binary_test.hpp"
#include "support/code_checks.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// A port of this machine that nothing listens on now.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// One board: its folders, its configuration and a call on it.
struct Board {
  std::string root, id, name;

  std::string path(const std::string& below) const { return root + "/" + below; }
  void lay(const std::string& out, const std::string& in) const {
    for (const char* made : {"node", "text", "history", "outb", "inb", "inb-unsec", "log"}) {
      fs::create_directories(path(made));
    }
    writeFile(path("VANDREL.CFG"),
              crlf({"BBSNAME=" + name, "NETWORKID=" + id, "NETWORKOUT=" + out, "NETWORKIN=" + in,
                    "HISTORYDIR=" + path("history"),
                    "OUTFILE=" + path("text/net.ans") + " /ANSI /NETWORK",
                    "OUTFILE=" + path("text/net.json") + " /JSON /NETWORK",
                    "OUTFILE=" + path("text/index.html") + " /HTML /NETWORK"}));
  }
  testing::ProcessResult call(const std::string& caller, const std::string& from,
                              const std::string& at) const {
    writeFile(path("node/DOOR.SYS"), testing::doorSys(caller, from, "1", "10"));
    testing::RunOptions options;
    options.at = at;
    return testing::runBinary(path("node"), {"--screen=none", path("VANDREL.CFG")}, options);
  }
  testing::ProcessResult rebuild(const std::string& at) const {
    testing::RunOptions options;
    options.at = at;
    return testing::runBinary(path("node"), {"--rebuild", "--screen=none", path("VANDREL.CFG")},
                              options);
  }
  testing::ProcessResult check(const std::string& at) const {
    testing::RunOptions options;
    options.at = at;
    return testing::runBinary(path("node"), {"--check", path("VANDREL.CFG")}, options);
  }
  // What the /NETWORK bulletins show: the ANSI one's text, the feed and the page.
  void expectLists(const std::vector<std::string>& lines) const {
    std::string ansi = cp437ToUtf8(readFile(path("text/net.ans")));
    std::string page = readFile(path("text/index.html"));
    std::string feed = readFile(path("text/net.json"));
    EXPECT_EQ(testing::jsonProblem(feed), "");
    for (const std::string& line : lines) {
      EXPECT_TRUE(contains(ansi, line)) << line << "\n" << ansi;
    }
    for (const char* board : {"Harbour Light", "Far Shore"}) {
      EXPECT_TRUE(contains(page, board)) << board;
      EXPECT_TRUE(contains(feed, "\"board\": \"" + std::string(board) + "\"")) << feed;
    }
  }
};

const std::string kBinkdConfig = R"(domain testnet @ROOT@/outb 21
address @ADDRESS@@testnet
sysname "@NAME@"
location "localhost"
sysop "tester"
nodeinfo 115200,TCP,BINKP
log @ROOT@/log/binkd.log
loglevel 4
listen 127.0.0.1:@PORT@
pid-file @ROOT@/binkd.pid
inbound @ROOT@/inb
inbound-nonsecure @ROOT@/inb-unsec
send-if-pwd
rescan-delay 5
try 3
hold 30
kill-old-bsy 1h
node @LINK@@testnet 127.0.0.1:@LINKPORT@ SecretAB
)";

class NetworkFeeds : public testing::BinaryTest {
 protected:
  Board a{folder.file("a"), "21:1/100", "Harbour Light"};
  Board b{folder.file("b"), "21:1/200", "Far Shore"};
};

// binkd's servers, each on its own port, ended with the test.
struct Binkd {
  std::vector<std::string> pidFiles;
  ~Binkd() {
    for (const std::string& file : pidFiles) {
      std::ifstream in(file);
      int pid = 0;
      if (in >> pid && pid > 0) ::kill(pid, SIGTERM);
    }
  }
};

TEST_F(NetworkFeeds, TwoBoardsLinkedByBinkdListEachOthersCallers) {
  VANDREL_SKIP_UNDER_WINE("binkd on Linux");
  if (std::system("command -v binkd >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "binkd is not installed (Debian package binkd)";
  }
  a.lay(a.path("outb") + " 21:1/200", a.path("inb"));
  b.lay(b.path("outb") + " 21:1/100", b.path("inb"));
  int portA = freePort(), portB = freePort();
  ASSERT_TRUE(portA > 0 && portB > 0 && portA != portB);
  auto configure = [](const Board& board, const Board& link, int port, int linkPort) {
    std::string text = kBinkdConfig;
    for (auto [mark, value] : {std::pair<std::string, std::string>{"@ROOT@", board.root},
                               {"@ADDRESS@", board.id},
                               {"@NAME@", board.name},
                               {"@PORT@", std::to_string(port)},
                               {"@LINK@", link.id},
                               {"@LINKPORT@", std::to_string(linkPort)}}) {
      text = testing::replaced(text, mark, value);
    }
    writeFile(board.path("binkd.cfg"), text);
  };
  configure(a, b, portA, portB);
  configure(b, a, portB, portA);
  Binkd servers;
  for (const Board* board : {&a, &b}) {
    ASSERT_EQ(std::system(("binkd -q -D -s " + board->path("binkd.cfg")).c_str()), 0);
    servers.pidFiles.push_back(board->path("binkd.pid"));
  }

  ASSERT_EQ(a.call("Ada Lovelace", "London", "2027-01-04 10:00:00").exitCode, 0);
  ASSERT_EQ(b.call("Grace Hopper", "Arlington", "2027-01-04 10:05:00").exitCode, 0);
  // Each board's feed in its outbound, named in the flow file of its link, as binkd names them.
  EXPECT_TRUE(testing::pathExists(a.path("outb/vandrel-21-1-100.json")));
  EXPECT_EQ(readFile(a.path("outb/000100c8.flo")),
            fs::path(a.path("outb/vandrel-21-1-100.json")).lexically_normal().string() + "\r\n");
  EXPECT_TRUE(testing::pathExists(b.path("outb/00010064.flo")));
  EXPECT_FALSE(testing::pathExists(a.path("outb/000100c8.bsy"))) << "the busy flag is down again";

  // One poll from A, and each has the other's feed: both flow files are done.
  std::string poll = "binkd -q -p -P 21:1/200@testnet " + a.path("binkd.cfg");
  ASSERT_EQ(std::system(poll.c_str()), 0);
  EXPECT_TRUE(testing::pathExists(b.path("inb/vandrel-21-1-100.json")))
      << readFile(a.path("log/binkd.log"));
  EXPECT_TRUE(testing::pathExists(a.path("inb/vandrel-21-1-200.json")))
      << readFile(b.path("log/binkd.log"));
  EXPECT_FALSE(testing::pathExists(a.path("outb/000100c8.flo")));
  EXPECT_FALSE(testing::pathExists(b.path("outb/00010064.flo")));

  // The next run on each board lists both callers with their boards.
  for (const Board* board : {&a, &b}) {
    auto rebuilt = board->rebuild("2027-01-04 10:10:00");
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
    SCOPED_TRACE(board->name);
    board->expectLists({"Grace Hopper                10:05   01-04   Far Shore      Arlington",
                        "Ada Lovelace                10:00   01-04   Harbour Light  London"});
  }
  // A feed that did not change goes nowhere again.
  ASSERT_EQ(a.rebuild("2027-01-04 10:11:00").exitCode, 0);
  EXPECT_FALSE(testing::pathExists(a.path("outb/000100c8.flo")));
}

TEST_F(NetworkFeeds, AFlowFileNamesTheFeedOnceWhileItWaitsForTheMailer) {
  VANDREL_SKIP_UNDER_WINE("the flow file's names are this machine's paths");
  a.lay(a.path("outb") + " 21:1/200", a.path("inb"));
  // Another program's line, left without its line end.
  writeFile(a.path("outb/000100c8.flo"), "^/var/spool/other.pkt");
  ASSERT_EQ(a.call("Ada Lovelace", "London", "2027-01-04 10:00:00").exitCode, 0);
  ASSERT_EQ(a.call("Grace Hopper", "Arlington", "2027-01-04 10:05:00").exitCode, 0);
  std::string feed = fs::path(a.path("outb/vandrel-21-1-100.json")).lexically_normal().string();
  EXPECT_EQ(readFile(a.path("outb/000100c8.flo")), "^/var/spool/other.pkt\r\n" + feed + "\r\n");
}

TEST_F(NetworkFeeds, TheSameWorksThroughAPlainFolderAndTheNewestCopyWins) {
  a.lay(a.path("outb"), a.path("inb"));
  b.lay(b.path("outb"), b.path("inb"));
  ASSERT_EQ(b.call("Old Caller", "Nowhere", "2027-01-04 09:00:00").exitCode, 0);
  // As a folder tool copies it, and as a mailer keeps a second copy of the same name.
  fs::copy_file(b.path("outb/vandrel-21-1-200.json"), a.path("inb/vandrel-21-1-200.json"));
  ASSERT_EQ(b.call("Grace Hopper", "Arlington", "2027-01-04 10:05:00").exitCode, 0);
  fs::copy_file(b.path("outb/vandrel-21-1-200.json"), a.path("inb/vandrel-21-1-200.json.1"));
  // A copy still arriving is no feed yet.
  writeFile(a.path("inb/1a2b3c4d.dt"), "{\"network\": 1, \"id\": \"21:1/200\", \"upd");
  writeFile(a.path("inb/1a2b3c4d.hr"), "vandrel-21-1-200.json 400 0 0");
  ASSERT_EQ(a.call("Ada Lovelace", "London", "2027-01-04 10:00:00").exitCode, 0);
  a.expectLists({"Grace Hopper                10:05   01-04   Far Shore      Arlington",
                 "Old Caller                  09:00   01-04   Far Shore      Nowhere",
                 "Ada Lovelace                10:00   01-04   Harbour Light  London"});
  std::string ansi = cp437ToUtf8(readFile(a.path("text/net.ans")));
  EXPECT_LT(ansi.find("Grace Hopper"), ansi.find("Ada Lovelace")) << "newest first";
  EXPECT_FALSE(testing::pathExists(a.path("history/KELVORIN.ERR")))
      << readFile(a.path("history/KELVORIN.ERR"));
  auto check = a.check("2027-01-04 10:20:00");
  EXPECT_TRUE(contains(check.output,
                       "  vandrel-21-1-200.json.1: board 21:1/200 \"Far Shore\", 2 "
                       "callers, the newest at 2027-01-04T10:05:00+00:00\n"))
      << check.output;
}

TEST_F(NetworkFeeds, AThirdBoardsHostileFeedsNeverStopARunNorReachABulletinAsCode) {
  a.lay(a.path("outb"), a.path("inb"));
  auto inbound = [&](const std::string& name) { return a.path("inb/" + name); };
  std::string hostile =
      R"({"network": 1, "id": "21:1/300", "bbs": "<b>Evil</b> @CLS@ |12 \u001b[5m", )"
      R"("updated": "2027-01-04T09:59:00+00:00", "callers": [)"
      R"({"name": "<script>alert(1)</script>", "location": "\u001b[2J@HANGUP@|CL%UN!|1K|*", )"
      R"("node": "1", "when": "2027-01-04T09:59:00+00:00"}]})";
  writeFile(inbound("vandrel-21-1-300.json"), hostile);
  // A file of a gigabyte, without taking the disk's room for it.
  { std::ofstream(inbound("vandrel-21-1-400.json")) << "{"; }
  fs::resize_file(inbound("vandrel-21-1-400.json"), std::uintmax_t{1} << 30);
  std::string deep(100000, '[');
  writeFile(inbound("vandrel-21-1-500.json"), "{\"network\": 1, \"callers\": " + deep);
  std::string many = "{\"network\": 1, \"id\": \"21:1/600\", \"callers\": [";
  for (int i = 0; i < 1000000; ++i) many += "{},";
  writeFile(inbound("vandrel-21-1-600.json"), many + "{}]}");
  writeFile(inbound("vandrel-21-1-700.json"), "{\"network\": 1, \"id\": \"\xC3(\"}");
  writeFile(inbound("vandrel-21-1-800.json"), testing::replaced(hostile, "21:1/300", "21:1/900"));
  writeFile(inbound("vandrel-21-1-100.json"),
            testing::replaced(hostile, "21:1/300", "21:1/100"));  // this board's own
  // A FIFO, which a Windows program under wine would take for a file.
  if (!testing::underWine()) {
    ASSERT_EQ(::mkfifo(inbound("vandrel-21-1-990.json").c_str(), 0600), 0);
  }
  auto run = a.call("Ada Lovelace", "London", "2027-01-04 10:00:00");
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> history = testing::linesOf(readFile(a.path("history/KELVORIN.1")));
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front().rfind("Ada Lovelace", 0), 0u);

  std::string ansi = readFile(a.path("text/net.ans"));
  EXPECT_EQ(testing::problemIn(ansi, Language::Ansi), "") << "a code from the feed";
  EXPECT_TRUE(contains(ansi, "<script>alert(1)</script>"));
  EXPECT_EQ(testing::problemIn(readFile(a.path("text/index.html")), Language::Html), "");
  EXPECT_EQ(testing::jsonProblem(readFile(a.path("text/net.json"))), "");
  // Each feed left out is noted where the sysop looks, with its reason.
  std::string log = readFile(a.path("history/KELVORIN.ERR"));
  for (const char* noted :
       {"vandrel-21-1-400.json left out: larger than 256 KiB",
        "vandrel-21-1-500.json left out: no network feed",
        "vandrel-21-1-600.json left out: larger than 256 KiB",
        "vandrel-21-1-700.json left out: no network feed",
        "vandrel-21-1-800.json left out: it claims the identity \"21:1/900\""}) {
    EXPECT_TRUE(contains(log, noted)) << noted << "\n" << log;
  }
  EXPECT_FALSE(contains(log, "vandrel-21-1-100.json")) << "this board's own feed is passed over";
  // A FIFO is no file of the folder's: passed over, and never waited on.
  EXPECT_FALSE(contains(log, "vandrel-21-1-990.json"));
  EXPECT_FALSE(contains(log, "Error")) << log;
  auto check = a.check("2027-01-04 10:20:00");
  EXPECT_TRUE(contains(check.output,
                       "  vandrel-21-1-300.json: board 21:1/300 \"<b>Evil</b> @CLS@ "
                       "|12  [5m\", 1 caller"))
      << check.output;
  EXPECT_TRUE(contains(check.output, "  vandrel-21-1-400.json: left out: larger than 256 KiB"));
}

}  // namespace
}  // namespace vandrel
