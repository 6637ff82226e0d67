// The real vandrel binary in temporary folders: its messages, exit code and every file it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::folderContents;
using testing::writeFile;

// The trailing slash is needed, since a case's folder is found by appending its bare name. The
// path starts at the source tree, so new golden cases are found there without being copied to the
// build.
const std::string kGolden = std::string(VANDREL_SOURCE_DIR) + "/tests/golden/";

class EndToEnd : public testing::BinaryTest {};

// What a run that stops before it writes leaves in the log of its folder: the stop, and below it
// what stopped it.
std::string stopLogged(const std::string& what, const std::string& why) {
  // The stamp is fixed text, so the comparison holds only while the fixture's run reports this
  // time. The log ends its lines with CR LF, whereas the screen output is compared with a bare LF.
  return "Stopped at 09:05:00 on 03-07-2026: " + what + "\r\n  " + why + "\r\n";
}

TEST_F(EndToEnd, EmptyFolderNamesTheMissingConfiguration) {
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Input file not found: KELVORIN.CFG !!\n");
  // Comparing the whole map also fails on a stray file. This check comes before the two runs
  // below, which use the same folder.
  EXPECT_EQ(
      folderContents(folder.path()),
      (std::map<std::string, std::string>{
          {"KELVORIN.ERR", stopLogged("Input file not found: KELVORIN.CFG !!",
                                      "reading " + testing::shownPath(folder.file("KELVORIN.CFG")) +
                                          ": " + testing::noSuchFile())}}));
  // Arguments are joined with one space, trimmed and upper-cased before they are used as a file
  // name: "a" and "b.cfg" become "A B.CFG".
  EXPECT_EQ(vandrel({"  my.cfg  "}).output, "Input file not found: MY.CFG !!\n");
  EXPECT_EQ(vandrel({"a", "b.cfg"}).output, "Input file not found: A B.CFG !!\n");
}

TEST_F(EndToEnd, ConfigurationWithoutDropFile) {
  writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "You MUST run Vandrel from the directory where DOOR.SYS is located!\n");
  EXPECT_EQ(folderContents(folder.path()).size(), 2u);
  EXPECT_EQ(testing::readFile(folder.file("KELVORIN.ERR")),
            stopLogged("You MUST run Vandrel from the directory where DOOR.SYS is located!",
                       "no DOOR.SYS, DOOR32.SYS, CHAIN.TXT, DORINFOn.DEF, SFDOORS.DAT or "
                       "CALLINFO.BBS in " +
                           testing::shownPath(folder.path())));
  // A drop file DROPFILE= names that is not there is named on the screen too.
  writeFile(folder.file("KELVORIN.CFG"), "DROPFILE=drop/door32.sys\r\nOUTFILE=B.TXT\r\n");
  // The folder "drop" does not exist either, so the reason expected here is a missing path, not a
  // missing file.
  auto named = vandrel();
  EXPECT_EQ(named.output,
            "You MUST run Vandrel from the directory where DOOR.SYS is located!\n  reading " +
                testing::shownPath(folder.file("drop/door32.sys")) + ": " + testing::noSuchPath() +
                "\n");
}

TEST_F(EndToEnd, ConfigurationStopsWriteNothing) {
  struct Case {
    std::string config;
    std::string message;
  };
  // An empty message marks a configuration that must run to the end, here one with bare LF line
  // ends. In the third case a blank first line keeps the OUTFILE= below it from counting. The
  // UTF-16 text needs its explicit length, 2 bytes of mark and 11 characters of 2 bytes, because a
  // plain literal would end at its first zero byte.
  const Case cases[] = {
      {"OUTFILE=B.TXT\r\n;comment\r\n", "Unknown Line: ;comment"},
      {"", "No 'OUTFILE=' specified!"},
      {"\r\nOUTFILE=B.TXT\r\n", "No 'OUTFILE=' specified!"},
      {"OUTFILE=\r\n", "No 'OUTFILE=' specified!"},
      // Notepad's "Unicode".
      {std::string("\xFF\xFEO\0U\0T\0F\0I\0L\0E\0=\0B\0\r\0\n\0", 24),
       "Saved as UTF-16: save the configuration as UTF-8 or ANSI"},
      {"BBSNAME=Linux\nOUTFILE=B.TXT\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Files left by the previous case would upset the count of three below: configuration, drop
    // file and log.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("KELVORIN.CFG"), c.config);
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    auto result = vandrel();
    EXPECT_EQ(result.exitCode, 0);
    if (c.message.empty()) {
      EXPECT_NE(result.output.find("All done!"), std::string::npos) << result.output;
      continue;
    }
    EXPECT_EQ(result.output, "\xE2\x94\x80[ Vandrel v" VANDREL_VERSION
                             " ]\xE2\x94\x80\nReading Config File...\n" +
                                 c.message + "\n");
    EXPECT_EQ(folderContents(folder.path()).size(), 3u) << "nothing written but the log";
    // A search by rfind from position 0 matches only at the very start. What follows the
    // configuration's name differs from case to case and is left open.
    EXPECT_EQ(
        testing::readFile(folder.file("KELVORIN.ERR"))
            .rfind("Stopped at 09:05:00 on 03-07-2026: " + c.message + "\r\n  KELVORIN.CFG", 0),
        0u);
  }
}

TEST_F(EndToEnd, HundredListItemsFailWithNineInTheLog) {
  std::string list = "EXCLUDE=1";
  for (int i = 2; i <= 100; ++i) list += "," + std::to_string(i);
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT", list}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("Error  9  occurred at 09:05:00 on 03-07-2026!!"),
            std::string::npos);
  EXPECT_EQ(testing::readFile(folder.file("KELVORIN.ERR")),
            "Error  9  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  KELVORIN.CFG line 2: a 100th entry, where 99 is the most\r\n");
  EXPECT_EQ(folderContents(folder.path()).size(), 3u);
}

TEST_F(EndToEnd, FilteredCallersLeaveEveryFileAsItWas) {
  struct Case {
    std::string name, level, reason;
  };
  const Case cases[] = {
      {"   ", "10", "DOOR.SYS shows a caller with no name.."},
      {"sysop", "10", "Person marked as 'EXCLUDE'.."},
      {"Ada Lovelace", "255", "Person's Security Level marked as 'BYPASS'.."},
  };
  // SYSOP here against the caller "sysop" shows that the match ignores case.
  writeFile(folder.file("KELVORIN.CFG"), crlf({"EXCLUDE=SYSOP", "BYPASS=255", "OUTFILE=B.TXT"}));
  writeFile(folder.file("KELVORIN.1"), "old\r\n");
  writeFile(folder.file("KELVORIN.2"), "old\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    writeFile(folder.file("DOOR.SYS"), testing::doorSys(c.name, "X", "1", c.level));
    // Taken after the drop file is written, so that the only differences can come from the run. An
    // error log newly created would show as well.
    auto before = folderContents(folder.path());
    auto result = vandrel();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("Output Files Unchanged..\n" + c.reason + "\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(folderContents(folder.path()), before);
  }
}

TEST_F(EndToEnd, DropFileOfFourteenLinesChangesOnlyTheLog) {
  writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  writeFile(folder.file("DOOR.SYS"), crlf(std::vector<std::string>(14, "1")));
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  auto after = folderContents(folder.path());
  EXPECT_EQ(after.size(), 3u);
  EXPECT_EQ(after["KELVORIN.ERR"],
            "Error  62  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  DOOR.SYS has 14 lines, 15 needed\r\n");
}

// Each golden case: the folder before a run, and the whole folder after it, byte for byte.
class Golden : public EndToEnd, public ::testing::WithParamInterface<std::string> {};

TEST_P(Golden, RunTurnsTheFolderBeforeIntoTheFolderAfter) {
  std::string source = kGolden + GetParam();
  fs::copy(source + "/before", folder.path(), fs::copy_options::recursive);
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("All done!"), std::string::npos) << result.output;
  auto expected = folderContents(source + "/after");
  auto actual = folderContents(folder.path());
  // Looking up a missing name in actual adds it with empty bytes. After the loop actual therefore
  // holds every expected name, and equal sizes prove that there is no extra file.
  for (const auto& [name, bytes] : expected) {
    EXPECT_EQ(actual[name], bytes) << name;
  }
  EXPECT_EQ(actual.size(), expected.size()) << "no other file is left behind";

  // The same caller again is a repeat caller: every file stays as it is, but for the call log,
  // where there is one, which counts the call.
  auto second = vandrel();
  EXPECT_NE(second.output.find("Output Files Unchanged.."), std::string::npos) << second.output;
  auto again = folderContents(folder.path());
  if (actual.count("KELVORIN.LOG") > 0) {
    std::string logged = actual["KELVORIN.LOG"];
    // Starting the search at size - 2 skips the final line feed: in "a\nb\n" it finds the one at
    // 1, and the last line starts at 2. With a single line, npos + 1 wraps to 0 and the whole log
    // is taken.
    std::string repeat = logged.substr(logged.rfind('\n', logged.size() - 2) + 1);
    // 17 is the length of the text replaced, quotes and colon included. Were it absent, replace
    // would throw and the test would fail.
    repeat.replace(repeat.find("\"call\":\"recorded\""), 17, "\"call\":\"repeat\"");
    EXPECT_EQ(again["KELVORIN.LOG"], logged + repeat);
    // With the log checked and put back, the comparison below covers every other file.
    again["KELVORIN.LOG"] = logged;
  }
  EXPECT_EQ(again, actual);
}

// Every case in the golden folder.
std::vector<std::string> goldenCases() {
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    // Plain files beside the cases, such as fault-routes.txt, are passed over.
    if (entry.is_directory()) cases.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, and the index goes into each test's name, so sorting keeps the
  // names stable between runs.
  std::sort(cases.begin(), cases.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           // gtest wants unique names without spaces or punctuation, so a folder's
                           // name is not passed to it as it stands.
                           return testing::caseName(param.index, param.param);
                         });

}  // namespace
}  // namespace vandrel
