/*
 * Feeds the values of EXCLUDE, BYPASS and OUTFILE lines to their parsers and compares the
 * Configuration they leave. The cases are written as whole lines, and valueOf takes the key off
 * before the parser sees them. No note sink is passed, so the tests hold the parsed result and the
 * failures, not the notes.
 */
#include "config/list_values.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "failure/failure.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

using Items = std::vector<std::string>;

// A line's value, after its key, as the reader hands it over.
std::string valueOf(const std::string& line) {
  // The first '=' ends the key. Without one, npos + 1 wraps to 0 and the whole line comes back.
  return line.substr(line.find('=') + 1);
}

Items excluded(const Configuration& config) {
  return config.excludeNames;
}

Items bypassed(const Configuration& config) {
  return config.bypassLevels;
}

// The lines go in order into one Configuration; items is what must remain after the last.
struct ListCase {
  std::vector<const char*> lines;
  Items items;
};

TEST(ParseExcludeLine, SplitsUpperCasedItemsKeepingTheirSpaces) {
  // NONE empties the list only as the whole value: "NONE,BOB" gives two names. A later line
  // replaces the earlier one, so "A,B" and then "C" leaves C alone.
  const ListCase cases[] = {
      {{"EXCLUDE=John Smith,Sysop"}, {"JOHN SMITH", "SYSOP"}},
      {{"EXCLUDE=JOHN SMITH, SYSOP"}, {"JOHN SMITH", " SYSOP"}},
      {{"EXCLUDE=A,,B"}, {"A", "", "B"}},
      {{"EXCLUDE=,A"}, {"", "A"}},
      {{"EXCLUDE=none"}, {}},
      {{"EXCLUDE=No"}, {}},
      {{"EXCLUDE="}, {}},
      {{"EXCLUDE=NONE,BOB"}, {"NONE", "BOB"}},
      {{"EXCLUDE=A,B", "EXCLUDE=C"}, {"C"}},
      {{"EXCLUDE=A,B", "EXCLUDE=NONE"}, {}},
      {{"EXCLUDE=A,B,"}, {"A", "B"}},
  };
  for (const ListCase& c : cases) {
    Configuration config;
    for (const char* line : c.lines) parseExclude(valueOf(line), config);
    EXPECT_EQ(excluded(config), c.items) << c.lines.back();
  }
}

TEST(ParseBypassLine, KeepsItemsAsWritten) {
  // Unlike EXCLUDE, the word is compared as written: "NONE" clears the list, "none" is an item.
  const ListCase cases[] = {
      {{"BYPASS=10,20"}, {"10", "20"}},
      {{"BYPASS=10, 20"}, {"10", " 20"}},
      {{"BYPASS=none"}, {"none"}},
      {{"BYPASS=NONE"}, {}},
      {{"BYPASS=NO"}, {}},
      {{"BYPASS="}, {}},
      {{"BYPASS=5,"}, {"5"}},
  };
  for (const ListCase& c : cases) {
    Configuration config;
    for (const char* line : c.lines) parseBypass(valueOf(line), config);
    EXPECT_EQ(bypassed(config), c.items) << c.lines.back();
  }
}

// Builds a line of numbered items: listOf(3) gives "EXCLUDE=1,2,3".
std::string listOf(int items) {
  std::string list = "EXCLUDE=";
  for (int i = 1; i <= items; ++i) list += (i > 1 ? "," : "") + std::to_string(i);
  return list;
}

TEST(Tables, HoldNinetyNineEntriesAndFailWithNineOnTheHundredth) {
  Configuration config;
  parseExclude(valueOf(listOf(99)), config);
  EXPECT_EQ(config.excludeNames.size(), 99u);
  // Parsed into the full table on purpose: the new list replaces the old 99 names instead of
  // adding to them.
  parseExclude(valueOf(listOf(99) + ","), config);
  EXPECT_EQ(config.excludeNames.size(), 99u) << "a trailing comma adds no entry";
  testing::expectFailure(FailureNumber::IndexOutOfRange,
                         [&] { parseExclude(valueOf(listOf(100)), config); });

  Configuration outputs;
  // One name 99 times makes 99 entries, as duplicates are not merged.
  for (int i = 0; i < 99; ++i) parseOutputFile("B.TXT", outputs);
  EXPECT_EQ(outputs.outputFiles.size(), 99u);
  // An empty value adds no entry, so it passes even with the table full.
  parseOutputFile("", outputs);
  testing::expectFailure(FailureNumber::IndexOutOfRange,
                         [&] { parseOutputFile("B.TXT", outputs); });
  EXPECT_EQ(outputs.outputFiles.size(), 99u);
}

struct OutFileCase {
  std::string line;
  std::string fileName;
  const char* flags;  // cls, node, pause, code as Y or N
  const char* rip;
};

class ParseOutputFileLine : public ::testing::TestWithParam<OutFileCase> {};

TEST_P(ParseOutputFileLine, TakesTheNameAndSearchesSwitchesAfterTheFirstSpace) {
  const OutFileCase& c = GetParam();
  Configuration config;
  parseOutputFile(valueOf(c.line), config);
  // ASSERT, not EXPECT: the next line reads element 0, which an empty list lacks.
  ASSERT_EQ(config.outputFiles.size(), 1u);
  const OutputFileEntry& entry = config.outputFiles[0];
  EXPECT_EQ(entry.fileName, c.fileName);
  std::string flags;
  // The order must match OutFileCase::flags: "/@cls /node" sets the first two and gives "YYNN".
  for (bool set : {entry.clsFlag, entry.nodeFlag, entry.pauseFlag, entry.codeFlag()}) {
    flags += set ? "Y" : "N";
  }
  EXPECT_EQ(flags, c.flags);
  EXPECT_EQ(entry.ripFlag, std::string(c.rip) == "Y");
}

// Without a blank the whole value is both name and search text, so "BULL1/NODE" sets the node
// flag. The 80-character cut likewise applies only there: 85 letters followed by " /NODE" stay
// whole.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOutputFileLine,
    ::testing::Values(
        OutFileCase{"OUTFILE=c:\\bbs\\bull1.txt /@cls /node", "C:\\BBS\\BULL1.TXT", "YYNN", ""},
        OutFileCase{"OUTFILE=BULL9.RIP /@CODE/@PAUSE", "BULL9.RIP", "NNYY", "Y"},
        OutFileCase{"OUTFILE=bull9.rip", "BULL9.RIP", "NNNN", "Y"},
        OutFileCase{"OUTFILE=BULL1/NODE", "BULL1/NODE", "NYNN", ""},
        OutFileCase{"OUTFILE=BULL1/NODE /@CLS", "BULL1/NODE", "YNNN", ""},
        OutFileCase{"OUTFILE= BULL1.TXT /NODE", "", "NYNN", ""},
        OutFileCase{"OUTFILE=X.TXT /@CODEX", "X.TXT", "NNNY", ""},
        OutFileCase{"OUTFILE=X.TXT NODE", "X.TXT", "NNNN", ""},
        OutFileCase{"OUTFILE=X.TXT junk/@PAUSE/@PAUSE", "X.TXT", "NNYN", ""},
        OutFileCase{"OUTFILE=" + std::string(85, 'a'), std::string(80, 'A'), "NNNN", ""},
        OutFileCase{"OUTFILE=" + std::string(85, 'a') + " /NODE", std::string(85, 'A'), "NYNN",
                    ""}),
    [](const ::testing::TestParamInfo<OutFileCase>& param) {
      return testing::caseName(param.index, param.param.line);
    });

TEST(IsRipName, LooksAtTheLastFourCharacters) {
  // ".RIP" alone is just long enough; "RIP" has only three characters.
  EXPECT_TRUE(isRipName("A.RIP"));
  EXPECT_TRUE(isRipName(".RIP"));
  EXPECT_FALSE(isRipName("RIP"));
  EXPECT_FALSE(isRipName("A.RIPX"));
  EXPECT_FALSE(isRipName("a.rip")) << "names are upper-cased before";
}

}  // namespace
}  // namespace vandrel
