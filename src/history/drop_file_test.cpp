#include "history/drop_file.hpp"

#include <gtest/gtest.h>

#include "primitives/failure.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::readFile;

struct FixtureCase {
  const char* file;
  CallerRecord caller;
};

TEST(ReadDropFile, TakesLinesFourTenElevenAndFifteenOfRealDropFiles) {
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
    CallerRecord caller = readDropFile(*fileSystem);
    EXPECT_EQ(caller.node, c.caller.node);
    EXPECT_EQ(caller.userName, c.caller.userName);
    EXPECT_EQ(caller.callingFrom, c.caller.callingFrom);
    EXPECT_EQ(caller.securityLevel, c.caller.securityLevel);
  }
}

TEST(ReadDropFile, FifteenLinesAreEnoughAndFourteenFailWith62) {
  testing::TempFolder folder;
  auto fileSystem = makeRealFileSystem();
  std::vector<std::string> lines(15, "x");
  lines[14] = "10";
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(lines));
  EXPECT_EQ(readDropFile(*fileSystem).securityLevel, "10");
  lines.pop_back();
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(lines));
  testing::expectFailure(FailureNumber::ReadPastEnd, [&] { readDropFile(*fileSystem); });
}

}  // namespace
}  // namespace vandrel
