// Every failure leaves a line where the sysop looks, through the real binary: many nodes failing
// at once each keep their line, a history folder that cannot be reached is named and logged in the
// run's own folder, and a log that cannot be written there goes to the run's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/file_calls_posix.hpp"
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

class ErrorLog : public testing::BinaryTest {};

TEST_F(ErrorLog, FortyNodesFailingAtOnceEachKeepTheirLine) {
  // A list of 100 items stops every run while the configuration is read, before the lock.
  std::string list = "EXCLUDE=1";
  for (int i = 2; i <= 100; ++i) list += "," + std::to_string(i);
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT", list}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  std::vector<int> runs;
  for (int i = 0; i < 40; ++i) runs.push_back(testing::startVandrel(folder.path()));
  for (int run : runs) EXPECT_EQ(testing::waitForExit(run), 0);
  // Each failure's two lines, the error line and what failed, stand together.
  const std::string why = "  KELVORIN.CFG line 2: a 100th entry, where 99 is the most";
  std::string log = readFile(folder.file("KELVORIN.ERR"));
  std::vector<std::string> lines = testing::linesOf(log);
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(log.size(), 40u * (46 + 2 + why.size() + 2)) << "each line whole, with its CR LF";
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_TRUE(lines[i].rfind("Error  9  occurred at ", 0) == 0 && lines[i].size() == 46)
        << lines[i];
    EXPECT_EQ(lines[i + 1], why);
  }
}

TEST_F(ErrorLog, AHistoryFolderThatCannotBeReachedIsNamedAndLoggedInTheRunsFolder) {
  fs::create_directory(folder.file("node"));
  writeFile(folder.file("node/DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  writeFile(folder.file("a-file"), "not a folder\r\n");
  fs::create_symlink("loop2", folder.file("loop1"));
  fs::create_symlink("loop1", folder.file("loop2"));
  fs::create_directory(folder.file("share"));  // a mount point with nothing mounted on it
  struct Case {
    std::string historyDir;
  };
  const Case cases[] = {{folder.file("missing")},
                        {folder.file("a-file")},
                        {folder.file("loop1")},
                        {folder.file("share/bbs/history")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.historyDir);
    fs::remove(folder.file("node/KELVORIN.ERR"));
    writeFile(folder.file("node/KELVORIN.CFG"),
              crlf({"HISTORYDIR=" + c.historyDir, "OUTFILE=" + folder.file("b.txt")}));
    auto result = testing::runBinary(folder.file("node"));
    EXPECT_TRUE(contains(result.output, "History folder not found: " + c.historyDir))
        << result.output;
    EXPECT_TRUE(contains(result.output, "Error  76  occurred")) << result.output;
    EXPECT_FALSE(contains(result.output, "Fatal")) << result.output;
    EXPECT_EQ(readFile(folder.file("node/KELVORIN.ERR")),
              "Error  76  occurred at 09:05:00 on 03-07-2026!!\r\n  HISTORYDIR= " +
                  testing::shownPath(c.historyDir) +
                  ": no such folder (or it cannot be reached)\r\n");
    EXPECT_FALSE(testing::pathExists(folder.file("b.txt")));
  }
}

TEST_F(ErrorLog, ALogBesideTheHistoriesThatCannotBeWrittenGoesToTheRunsFolder) {
  fs::create_directories(folder.file("node"));
  fs::create_directories(folder.file("hist/KELVORIN.ERR"));  // a folder where the log should be
  writeFile(folder.file("node/KELVORIN.CFG"),
            crlf({"HISTORYDIR=" + folder.file("hist"), "OUTFILE=" + folder.file("b.txt")}));
  writeFile(folder.file("node/DOOR.SYS"), "too short\r\n");
  auto result = testing::runBinary(folder.file("node"));
  EXPECT_TRUE(contains(result.output, "Error  62  occurred")) << result.output;
  EXPECT_FALSE(contains(result.output, "Fatal")) << result.output;
  EXPECT_EQ(
      readFile(folder.file("node/KELVORIN.ERR")),
      "Error  62  occurred at 09:05:00 on 03-07-2026!!\r\n  DOOR.SYS has 1 line, 15 needed\r\n");
}

// Whether the text holds a control character but the line ends given: an escape, a bell, a CR or
// an LF of its own, or (in UTF-8) one of U+0080 to U+009F.
bool holdsControls(const std::string& text, const std::string& lineEnd) {
  std::string rest = testing::replaced(text, lineEnd, "");
  for (std::size_t at = 0; at < rest.size(); ++at) {
    auto byte = static_cast<unsigned char>(rest[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && at + 1 < rest.size() &&
        (static_cast<unsigned char>(rest[at + 1]) & 0xE0) == 0x80) {
      return true;
    }
  }
  return false;
}

TEST_F(ErrorLog, TextsFromOutsideReachTheLogAndTheCheckWithoutTheirControls) {
  struct Case {
    const char* what;
    std::vector<std::string> config;
    std::string node;
  };
  const Case cases[] = {
      {"the node of a drop file", {"OUTFILE=B.TXT"}, "1\x1b[2J\x1b]0;owned\x07"},
      {"a folder on a bulletin's way",
       {"OUTFILE=no\x1b[2Jwhere\xc2\x9b"
        "1m/b.txt"},
       "2"},
      {"an unknown line", {"OUTFILE=B.TXT", "\x1b]0;owned\x07"}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder.file("KELVORIN.ERR"));
    writeFile(folder.file("KELVORIN.CFG"), crlf(c.config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace", "Media, PA", c.node));
    auto result = vandrel();
    std::string log = readFile(folder.file("KELVORIN.ERR"));
    ASSERT_EQ(testing::linesOf(log).size(), 2u) << log;
    EXPECT_FALSE(holdsControls(log, "\r\n")) << log;
    auto check = vandrel({"--check"});
    EXPECT_FALSE(holdsControls(check.output, "\n")) << check.output;
  }
}

TEST_F(ErrorLog, EachErrorOfTheSystemIsLoggedWithItsNumber) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  writeFile(folder.file("KELVORIN.1"), crlf(testing::numberedCallers(3, false)));
  for (const ErrnoFailure& row : kErrnoFailures) {
    SCOPED_TRACE(std::string(row.name));
    fs::remove(folder.file("KELVORIN.ERR"));
    // The history that is there, opened to be read, fails: it is reported, and so is the reason.
    testing::RunOptions traced;
    traced.prefix = {"strace",
                     "-o",
                     "/dev/null",
                     "-P",
                     "KELVORIN.1",
                     "-e",
                     "inject=openat:error=" + std::string(row.name) + ":when=1"};
    traced.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    auto result = vandrel({}, traced);
    std::string line = "Error  " + std::to_string(failureCode(row.number)) +
                       "  occurred at 09:05:00 on 03-07-2026!!";
    EXPECT_TRUE(contains(result.output, line)) << result.output;
    // Opened without following a link, a file that answers ELOOP has had a link put in its place.
    std::string reason =
        row.error == ELOOP ? "a link took the file's place" : std::strerror(row.error);
    EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
              line + "\r\n  reading " + folder.file("KELVORIN.1") + ": " + reason + "\r\n");
  }
}

}  // namespace
}  // namespace vandrel
