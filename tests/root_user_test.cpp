// A run as root among ordinary board users, through the real binary: in a folder of the board
// user's it works as that user, so whatever that user writes in its configuration, the run
// touches no file the user could not; in a folder of root's it stays root and takes no
// instructions from a file another user owns or may write, nor a file with a second name in a
// folder another user may write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr uid_t kBoardUser = 65534;  // nobody, whose only group is nogroup (65534)

class RootUser : public ::testing::Test {
 protected:
  void SetUp() override {
    VANDREL_SKIP_UNDER_WINE("users, owners and modes");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, and a board user beside it";
    ::chmod(folder.path().c_str(), 0755);
    node = folder.file("node");
    rootDir = folder.file("rootdir");
    fs::create_directories(node);
    fs::create_directories(rootDir);
    secret = rootDir + "/secret";
    writeFile(secret, "root only\r\n");
    ::chmod(secret.c_str(), 0600);
    rootFile = rootDir + "/root.txt";
    writeFile(rootFile, "root's\r\n");
    ::chmod(rootFile.c_str(), 0644);
  }
  // The node's files as the board's user wrote them, the configuration among them.
  void lay(const std::vector<std::string>& config, uid_t owner = kBoardUser) {
    for (const auto& entry : fs::directory_iterator(node)) fs::remove_all(entry);
    ASSERT_EQ(::chown(node.c_str(), owner, owner), 0);
    writeFile(node + "/KELVORIN.CFG", crlf(config));
    writeFile(node + "/DOOR.SYS", testing::doorSys("Ada Lovelace"));
    writeFile(node + "/KELVORIN.1", crlf(testing::numberedCallers(3, false)));
    writeFile(node + "/KELVORIN.2", crlf(testing::numberedCallers(3, true)));
    writeFile(node + "/mine.txt", "{{NAME}} {{LOCATION}}\r\n");
    for (const auto& entry : fs::directory_iterator(node)) {
      ASSERT_EQ(::chown(entry.path().c_str(), owner, owner), 0);
    }
  }
  testing::ProcessResult vandrel(const std::vector<std::string>& arguments = {}) {
    return testing::runBinary(node, arguments, testing::noFixedTime());
  }
  std::string inNode(const std::string& name) { return readFile(node + "/" + name); }
  static uid_t ownerOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_uid;
  }

  testing::TempFolder folder;
  std::string node, rootDir, secret, rootFile;
};

TEST_F(RootUser, InABoardUsersFolderTheRunWorksAsThatUser) {
  lay({"OUTFILE=A.TXT /NODE", "OUTFILE=NEW.TXT"});
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  for (const char* made : {"NEW.TXT", "KELVORIN.LCK", "KELVORIN.1", "A.TXT"}) {
    EXPECT_EQ(ownerOf(node + "/" + made), kBoardUser) << made;
  }
  EXPECT_EQ(inNode("KELVORIN.1").rfind("Ada Lovelace", 0), 0u);
}

TEST_F(RootUser, ABoardUsersConfigurationReachesNoFileOfRoots) {
  struct Case {
    const char* what;
    std::vector<std::string> config;
  };
  const Case cases[] = {
      {"a root-only file as a template", {"OUTFILE=leak.txt", "TEMPLATE=leak.txt " + secret}},
      {"a root file as a bulletin, drawn from the user's template",
       {"OUTFILE=" + rootFile, "TEMPLATE=" + rootFile + " mine.txt"}},
      {"a new file in a root folder", {"OUTFILE=" + rootDir + "/cron-job"}},
      {"a root folder as the histories'", {"HISTORYDIR=" + rootDir, "OUTFILE=A.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay(c.config);
    auto result = vandrel();
    EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
    EXPECT_EQ(readFile(secret), "root only\r\n");
    EXPECT_EQ(readFile(rootFile), "root's\r\n");
    EXPECT_FALSE(testing::pathExists(node + "/leak.txt") &&
                 contains(inNode("leak.txt"), "root only"));
    EXPECT_FALSE(testing::pathExists(rootDir + "/cron-job"));
    EXPECT_FALSE(testing::pathExists(rootDir + "/KELVORIN.1"));
    EXPECT_TRUE(contains(inNode("KELVORIN.ERR"), "Error  75  occurred")) << inNode("KELVORIN.ERR");
  }
}

TEST_F(RootUser, TheCheckAsRootSaysWhomARunWorksAs) {
  lay({"OUTFILE=A.TXT"});
  auto check = vandrel({"--check"});
  EXPECT_TRUE(contains(check.output, "As root, a run here works as the user nobody (65534)"))
      << check.output;
  lay({"OUTFILE=A.TXT"}, 0);
  auto own = vandrel({"--check"});
  EXPECT_FALSE(contains(own.output, "works as")) << own.output;
}

TEST_F(RootUser, InRootsFolderOnlyRootsFilesSteerTheRun) {
  // The node folder is root's, shared the group way with the board's user.
  std::string board = folder.file("board");
  fs::create_directories(board);
  ASSERT_EQ(::chown(board.c_str(), 0, kBoardUser), 0);
  ASSERT_EQ(::chmod(board.c_str(), 02775), 0);
  std::string ctrl = folder.file("ctrl");
  fs::create_directories(ctrl);
  auto layRootsNode = [&] {
    lay({"OUTFILE=A.TXT"}, 0);
    writeFile(ctrl + "/KELVORIN.CFG", crlf({"OUTFILE=A.TXT"}));
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string configuration;  // as the command line names it; empty for the node's own
    std::string refused;        // the file named in the log's second line
    const char* why;
  };
  const Case cases[] = {
      {"a configuration of the board user's",
       [&] { ::chown((node + "/KELVORIN.CFG").c_str(), kBoardUser, kBoardUser); }, "",
       "KELVORIN.CFG", "it belongs to another user"},
      {"a configuration anyone may write", [&] { ::chmod((node + "/KELVORIN.CFG").c_str(), 0666); },
       "", "KELVORIN.CFG", "another user may write it"},
      {"a configuration in a folder the board's group may write",
       [&] { writeFile(board + "/VANDREL.CFG", crlf({"OUTFILE=A.TXT"})); }, board + "/VANDREL.CFG",
       "VANDREL.CFG", "it lies in a folder another user may write"},
      {"a template of the board user's",
       [&] {
         writeFile(ctrl + "/KELVORIN.CFG", crlf({"OUTFILE=A.TXT", "TEMPLATE=A.TXT mine.txt"}));
         ::chown((node + "/mine.txt").c_str(), kBoardUser, kBoardUser);
       },
       ctrl + "/KELVORIN.CFG", "mine.txt", "it belongs to another user"},
      {"a scene of the board user's",
       [&] {
         writeFile(ctrl + "/KELVORIN.CFG", crlf({"OUTFILE=A.RIP"}));
         writeFile(node + "/MORVETH.RIP", "!|user's scene\r\n");
         ::chown((node + "/MORVETH.RIP").c_str(), kBoardUser, kBoardUser);
       },
       ctrl + "/KELVORIN.CFG", "MORVETH.RIP", "it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layRootsNode();
    c.change();
    auto result = vandrel(c.configuration.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.configuration});
    EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
    std::string log = inNode("KELVORIN.ERR");
    EXPECT_TRUE(contains(log, c.refused + ": " + c.why)) << log;
    EXPECT_FALSE(testing::pathExists(node + "/A.RIP") && contains(inNode("A.RIP"), "user's"));
    auto check =
        vandrel(c.configuration.empty() ? std::vector<std::string>{"--check"}
                                        : std::vector<std::string>{"--check", c.configuration});
    EXPECT_TRUE(contains(check.output, c.why)) << check.output;
  }
  // Root's own files there are taken as ever.
  layRootsNode();
  auto own = vandrel({ctrl + "/KELVORIN.CFG"});
  EXPECT_TRUE(contains(own.output, "All done!")) << own.output;
}

TEST_F(RootUser, ASecondNameInAFolderOthersMayWriteIsNeverUsed) {
  // Links made by root here stand for links a board user makes where the machine lets a user link
  // root's files (fs.protected_hardlinks=0).
  std::string ctrl = folder.file("ctrl");
  fs::create_directories(ctrl);
  std::string script = rootDir + "/script.sh";
  writeFile(script, "#!/bin/sh\n");
  ::chmod(script.c_str(), 0700);
  auto layShared = [&](const std::vector<std::string>& config) {
    lay({"OUTFILE=A.TXT"}, 0);
    ASSERT_EQ(::chown(node.c_str(), 0, kBoardUser), 0);
    ASSERT_EQ(::chmod(node.c_str(), 02775), 0);
    writeFile(ctrl + "/KELVORIN.CFG", crlf(config));
  };
  auto link = [&](const std::string& target, const std::string& name) {
    fs::remove(node + "/" + name);
    fs::create_hard_link(target, node + "/" + name);
  };
  layShared({"OUTFILE=A.TXT"});
  link(script, "KELVORIN.ERR");
  writeFile(node + "/DOOR.SYS", "x\";id #\r\n");
  auto logged = vandrel({ctrl + "/KELVORIN.CFG"});
  EXPECT_TRUE(contains(logged.output, "62")) << logged.output;
  EXPECT_EQ(readFile(script), "#!/bin/sh\n");

  layShared({"OUTFILE=A.RIP"});
  link(secret, "MORVETH.RIP");
  auto scene = vandrel({ctrl + "/KELVORIN.CFG"});
  EXPECT_TRUE(contains(scene.output, "Error  75  occurred")) << scene.output;
  EXPECT_FALSE(testing::pathExists(node + "/A.RIP") && contains(inNode("A.RIP"), "root only"));

  layShared({"OUTFILE=A.TXT"});
  link(secret, "KELVORIN.1");
  auto history = vandrel({ctrl + "/KELVORIN.CFG"});
  EXPECT_TRUE(contains(history.output, "Not all done")) << history.output;
  EXPECT_FALSE(testing::pathExists(node + "/A.TXT") && contains(inNode("A.TXT"), "root only"));
  EXPECT_TRUE(contains(inNode("KELVORIN.ERR"), "more than one name")) << inNode("KELVORIN.ERR");
  EXPECT_EQ(readFile(secret), "root only\r\n");
}

TEST_F(RootUser, ARunThatCannotBecomeTheBoardsUserDoesNothing) {
  // In a user namespace that maps root alone, no other user can be taken on.
  if (std::system("unshare -r true 2>/dev/null") != 0) GTEST_SKIP() << "no user namespace here";
  lay({"OUTFILE=A.TXT"});
  std::string before = inNode("KELVORIN.1");
  auto result = testing::runCommand(node, {"unshare", "-r", VANDREL_BINARY});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(contains(result.output, "a run as root does nothing here")) << result.output;
  EXPECT_EQ(inNode("KELVORIN.1"), before);
  EXPECT_FALSE(testing::pathExists(node + "/A.TXT"));
  auto check = testing::runCommand(node, {"unshare", "-r", VANDREL_BINARY, "--check"});
  EXPECT_EQ(check.exitCode, 1);
}

}  // namespace
}  // namespace vandrel
