// The real vandrel binary in temporary folders: its messages, exit code and every file it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::folderContents;
using testing::writeFile;

const std::string kGolden = std::string(VANDREL_SOURCE_DIR) + "/tests/golden/";

class EndToEnd : public testing::BinaryTest {};

TEST_F(EndToEnd, EmptyFolderNamesTheMissingConfiguration) {
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Input file not found: KELVORIN.CFG !!\n");
  EXPECT_TRUE(folderContents(folder.path()).empty());
  EXPECT_EQ(vandrel({"  my.cfg  "}).output, "Input file not found: MY.CFG !!\n");
  EXPECT_EQ(vandrel({"a", "b.cfg"}).output, "Input file not found: A B.CFG !!\n");
}

TEST_F(EndToEnd, ConfigurationWithoutDropFile) {
  writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "You MUST run Vandrel from the directory where DOOR.SYS is located!\n");
  EXPECT_EQ(folderContents(folder.path()).size(), 1u);
}

TEST_F(EndToEnd, ConfigurationStopsWriteNothing) {
  struct Case {
    std::string config;
    std::string message;
  };
  const Case cases[] = {
      {"OUTFILE=B.TXT\r\n;comment\r\n", "Unknown Line: ;comment"},
      {"", "No 'OUTFILE=' specified!"},
      {"\r\nOUTFILE=B.TXT\r\n", "No 'OUTFILE=' specified!"},
      {"OUTFILE=\r\n", "No 'OUTFILE=' specified!"},
      {"BBSNAME=Linux\nOUTFILE=B.TXT\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("KELVORIN.CFG"), c.config);
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    auto result = vandrel();
    EXPECT_EQ(result.exitCode, 0);
    if (c.message.empty()) {
      EXPECT_NE(result.output.find("All done!"), std::string::npos) << result.output;
      continue;
    }
    EXPECT_EQ(result.output, "\xE2\x94\x80[ Vandrel v1.1 ]\xE2\x94\x80\nReading Config File...\n" +
                                 c.message + "\n");
    EXPECT_EQ(folderContents(folder.path()).size(), 2u) << "nothing written";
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
            "Error  9  occurred at 09:05:00 on 03-07-2026!!\r\n");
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
  writeFile(folder.file("KELVORIN.CFG"), crlf({"EXCLUDE=SYSOP", "BYPASS=255", "OUTFILE=B.TXT"}));
  writeFile(folder.file("KELVORIN.1"), "old\r\n");
  writeFile(folder.file("KELVORIN.2"), "old\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    writeFile(folder.file("DOOR.SYS"), testing::doorSys(c.name, "X", "1", c.level));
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
  EXPECT_EQ(after["KELVORIN.ERR"], "Error  62  occurred at 09:05:00 on 03-07-2026!!\r\n");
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
  for (const auto& [name, bytes] : expected) {
    EXPECT_EQ(actual[name], bytes) << name;
  }
  EXPECT_EQ(actual.size(), expected.size()) << "no other file is left behind";

  // The same caller again is a repeat caller: every file stays as it is.
  auto second = vandrel();
  EXPECT_NE(second.output.find("Output Files Unchanged.."), std::string::npos) << second.output;
  EXPECT_EQ(folderContents(folder.path()), actual);
}

// Every case in the golden folder.
std::vector<std::string> goldenCases() {
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    if (entry.is_directory()) cases.push_back(entry.path().filename().string());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return testing::caseName(param.index, param.param);
                         });

}  // namespace
}  // namespace vandrel
