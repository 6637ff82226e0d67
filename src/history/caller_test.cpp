#include "history/caller.hpp"

#include <gtest/gtest.h>

#include "config/list_values.hpp"
#include "primitives/failure.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::readFile;

struct FixtureCase {
  const char* file;
  CallerRecord caller;
};

TEST(ReadCallerRecord, TakesLinesFourTenElevenAndFifteenOfRealDropFiles) {
  const FixtureCase cases[] = {
      {"crlf-52-lines.sys", {"2", "CORPORAL CLEGG", "Media, PA", "255"}},
      {"lf-52-lines.sys", {"1", "Dexter Cellfish", "Hokksund", "255"}},
      {"crlf-36-lines-with-comments.sys", {"1", "John Stephenson", "Kingston, Ont", "100"}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TempFolder folder;
    // BBS software on Linux may write the name in small letters.
    testing::writeFile(folder.file("door.sys"),
                       readFile(std::string(VANDREL_FIXTURES_DIR) + "/doorsys/" + c.file));
    auto fileSystem = makeRealFileSystem();
    OpenFiles files;
    CallerRecord caller = readCallerRecord(*fileSystem, files);
    EXPECT_EQ(caller.node, c.caller.node);
    EXPECT_EQ(caller.userName, c.caller.userName);
    EXPECT_EQ(caller.callingFrom, c.caller.callingFrom);
    EXPECT_EQ(caller.securityLevel, c.caller.securityLevel);
    EXPECT_FALSE(files.dropFile.has_value());
  }
}

TEST(ReadCallerRecord, FifteenLinesAreEnoughAndFourteenFailWith62) {
  testing::TempFolder folder;
  auto fileSystem = makeRealFileSystem();
  OpenFiles files;
  std::vector<std::string> lines(15, "x");
  lines[14] = "10";
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(lines));
  EXPECT_EQ(readCallerRecord(*fileSystem, files).securityLevel, "10");
  lines.pop_back();
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(lines));
  try {
    readCallerRecord(*fileSystem, files);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, FailureNumber::ReadPastEnd);
  }
}

struct FilterCase {
  const char* what;
  CallerRecord caller;
  const char* exclude;
  const char* bypass;
  std::optional<std::string_view> reason;
};

TEST(CheckCallerFilters, AppliesNoNameThenExcludeThenBypass) {
  const FilterCase cases[] = {
      {"spaces only", {"1", "   ", "", "10"}, "EXCLUDE=", "BYPASS=", kNoNameReason},
      {"a tab is a name", {"1", "\t", "", "10"}, "EXCLUDE=", "BYPASS=", std::nullopt},
      {"case-insensitive",
       {"1", "john smith", "", "10"},
       "EXCLUDE=JOHN SMITH",
       "BYPASS=",
       kExcludedReason},
      {"trailing space differs",
       {"1", "john smith ", "", "10"},
       "EXCLUDE=JOHN SMITH",
       "BYPASS=",
       std::nullopt},
      {"first name alone", {"1", "John Smith", "", "10"}, "EXCLUDE=John", "BYPASS=", std::nullopt},
      {"cp437 letters exact",
       {"1", "Jos\x82", "", "10"},
       "EXCLUDE=JOS\x90",
       "BYPASS=",
       std::nullopt},
      {"level 10", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS=5,10", kBypassedReason},
      {"level with blank", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS= 10", kBypassedReason},
      {"level 10.0", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS=10.0", kBypassedReason},
      {"empty level is 0", {"1", "A", "", ""}, "EXCLUDE=", "BYPASS=0", kBypassedReason},
      {"text level is 0", {"1", "A", "", "none"}, "EXCLUDE=", "BYPASS=x", kBypassedReason},
      {"other level", {"1", "A", "", "11"}, "EXCLUDE=", "BYPASS=10", std::nullopt},
      {"no name wins", {"1", "", "", "10"}, "EXCLUDE=", "BYPASS=10", kNoNameReason},
      {"exclude wins", {"1", "A", "", "10"}, "EXCLUDE=A", "BYPASS=10", kExcludedReason},
      {"no lists", {"1", "A", "", "10"}, "EXCLUDE=NONE", "BYPASS=NONE", std::nullopt},
  };
  for (const FilterCase& c : cases) {
    Configuration config;
    parseExcludeLine(c.exclude, config);
    parseBypassLine(c.bypass, config);
    EXPECT_EQ(checkCallerFilters(c.caller, config), c.reason) << c.what;
  }
}

}  // namespace
}  // namespace vandrel
