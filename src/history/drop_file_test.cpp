/*
 * Checks the finding and reading of drop files against real files in a temporary folder. The
 * reading tests write a file under a name a board would use, let findDropFile pick it or name it
 * by hand, and compare the caller that readDropFile returns. Fixture samples cover the formats,
 * generated lines cover the length limits and the least number of lines, and the last test covers
 * which format is preferred. Expected names and places are bytes of code page 437, whatever
 * encoding the sample uses.
 */
#include "history/drop_file.hpp"

#include <gtest/gtest.h>

#include "failure/failure.hpp"
#include "support/run_fixture.hpp"
#include "text/text.hpp"

namespace vandrel {
namespace {

using testing::readFile;

// The expected record fills only node, name, location and level; its UTF-8 copies and format stay
// empty, so the test compares field by field and not whole records.
struct FixtureCase {
  const char* file;
  CallerRecord caller;
};

TEST(ReadDropFile, TakesLinesFourTenElevenAndFifteenOfRealDoorSysFiles) {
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
    std::optional<DropFile> found = findDropFile(*fileSystem);
    ASSERT_TRUE(found);
    CallerRecord caller = readDropFile(*fileSystem, *found, Configuration{});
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
  DropFile doorSys{"DOOR.SYS", &kDoorSys};
  EXPECT_EQ(readDropFile(*fileSystem, doorSys, Configuration{}).securityLevel, "10");
  // With 14 lines the reader meets the end of the file at number 15. That is not past
  // format.lines, so it fails instead of stopping quietly as it does at a format's optional later
  // lines.
  lines.pop_back();
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(lines));
  testing::expectFailure(FailureNumber::ReadPastEnd,
                         [&] { readDropFile(*fileSystem, doorSys, Configuration{}); });
}

// A line passes two limits: the reader takes at most 3800 bytes of it, 950 times 4, and fieldOf
// then keeps at most 950 characters. Counting characters and not bytes lets the 1200 bytes of the
// first case through as 400 whole characters, while 1000 bytes of code page 437, one byte a
// character, lose 50.
TEST(ReadDropFile, ALongLineIsKeptToItsBoundInWholeCharacters) {
  testing::TempFolder folder;
  auto fileSystem = makeRealFileSystem();
  struct Case {
    const char* what;
    std::string location;
    std::string kept;
  };
  std::string shade;  // ░ in UTF-8, three bytes a character
  for (int i = 0; i < 400; ++i) shade += "\xE2\x96\x91";
  std::string accents;  // é in UTF-8, two bytes a character; the bound falls inside none
  for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";
  // The leading a shifts the rest by one byte, so the cut at 3800 bytes falls inside a character:
  // 1 + 949 * 4 is 3797, and the 3 bytes left over only begin the next one. fieldOf drops them,
  // which leaves the a and 949 characters.
  std::string wide = "a";  // characters of four bytes, one across the last of the bytes read
  for (int i = 0; i < 1000; ++i) wide += "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"400 characters of UTF-8 over 950 bytes", shade, std::string(400, '\xB0')},
      {"1000 characters of UTF-8", accents, std::string(950, '\x82')},
      {"characters code page 437 lacks", wide, "a" + std::string(949, '?')},
      {"1000 bytes of code page 437", std::string(1000, '\xB0'), std::string(950, '\xB0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace", c.location));
    CallerRecord caller =
        readDropFile(*fileSystem, DropFile{"DOOR.SYS", &kDoorSys}, Configuration{});
    EXPECT_EQ(caller.callingFrom, c.kept);
    // Only the 4001 bytes of the third case are cut by the reader. Were the other 201 handed out
    // as a line of their own, the lines after them would move down by one and the level would be
    // wrong.
    EXPECT_EQ(caller.securityLevel, "100") << "the line after it is read as ever";
  }
}

// Every sample of a board's drop file:// Every sample of a board's drop file: the caller as a run
// takes it, with the real name and with the handle (the same where the format holds one name). The
// samples are as the boards wrote them; each is read under the name its board gives it, the part
// after the sample's prefix.
struct SampleCase {
  const char* sample;
  const char* node;
  const char* realName;
  const char* handle;
  const char* location;
  const char* level;
};

// DORINFO0.DEF gives node 10 by its name, DORINFOb.DEF gives 11 + 1 = 12, and DORINFO1.DEF falls
// to the default, 1. A question mark stands for a letter code page 437 lacks. One literal is split
// after \xA2 because the d that follows is a hexadecimal digit and would be read as part of the
// escape.
const SampleCase kSamples[] = {
    {"enigma-DOOR.SYS", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "Z\x81rich, CH", "30"},
    {"enigma-DORINFO3.DEF", "3", "Z\x81rcher", "Z\x81rcher", "Z\x81rich, CH", "30"},
    {"enigma-door32.sys", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"enigma-node10-DORINFO0.DEF", "10", "Z\x81rcher", "Z\x81rcher", "Z\x81rich, CH", "30"},
    {"enigma-node12-DORINFOb.DEF", "12", "?ukasz", "?ukasz",
     "?\xA2"
     "d?, PL",
     "30"},
    {"enigma-node12-door32.sys", "12", "?ukasz ?\xA2??", "?ukasz", "", "30"},
    {"layout-mystic-CHAIN.TXT", "1", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"layout-mystic-DORINFO1.DEF", "1", "Z\x81rcher B\x84r", "Z\x81rcher B\x84r", "Z\x81rich, CH",
     "30"},
    {"layout-mystic-door32.sys", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"layout-synchronet-CALLINFO.BBS", "3", "Z\x81rcher B\x84r", "Z\x81rcher B\x84r",
     "Z\x81rich, CH", "30"},
    {"layout-synchronet-CHAIN.TXT", "1", "J\x81RGEN M\x81LLER", "Z\x81RCHER B\x84R", "", "30"},
    {"layout-synchronet-DOOR32.SYS", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"layout-synchronet-DORINFO3.DEF", "3", "Z\x81RCHER B\x84R", "Z\x81RCHER B\x84R",
     "Z\x81RICH, CH", "30"},
    {"layout-synchronet-SFDOORS.DAT", "3", "Z\x81rcher B\x84r", "Z\x81rcher B\x84r",
     "Z\x81rich, CH", "30"},
    {"layout-wwiv-chain.txt", "1", "J\x81rgen M\x81ller", "Z\x81RCHER B\x84R", "", "30"},
    {"layout-wwiv-door32.sys", "3", "J\x81rgen M\x81ller", "Z\x81RCHER B\x84R", "", "30"},
    {"layout-wwiv-dorinfo1.def", "1", "Z\x81RCHER B\x84R", "Z\x81RCHER B\x84R", "Z\x81rich, ZH",
     "30"},
    {"sbbs-31line-DOOR.SYS", "1", "Marlin", "Marlin", "Port |12Isaac @BEEP@ @CLS@", "50"},
    {"sbbs-CALLINFO.BBS", "1", "Marlin", "Marlin", "Port |12Isaac @BEEP@ @CLS@", "50"},
    {"sbbs-CHAIN.TXT", "1", "MARY MARLIN", "MARLIN", "", "50"},
    {"sbbs-DOOR.SYS", "1", "Marlin", "Marlin", "Port |12Isaac @BEEP@ @CLS@", "50"},
    {"sbbs-DOOR32.SYS", "1", "Mary Marlin", "Marlin", "", "50"},
    {"sbbs-DORINFO1.DEF", "1", "MARLIN", "MARLIN", "PORT |12ISAAC @BEEP@ @CLS@", "50"},
    {"sbbs-SFDOORS.DAT", "1", "Marlin", "Marlin", "Port |12Isaac @BEEP@ @CLS@", "50"},
    {"sbbs-dos-DOOR32.SYS", "1", "Mary Marlin", "Marlin", "", "50"},
    {"talisman-door32.sys", "1", "Robbie Whiting", "aLPHA", "", "100"},
    {"vision3-CHAIN.TXT", "1", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"vision3-DOOR.SYS", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "Z\x81rich, CH", "30"},
    {"vision3-DOOR32.SYS", "3", "J\x81rgen M\x81ller", "Z\x81rcher B\x84r", "", "30"},
    {"vision3-DORINFO1.DEF", "1", "J\x81rgen M\x81ller", "J\x81rgen M\x81ller", "Z\x81rich, CH",
     "30"},
    {"vision3-node12-DOOR32.SYS", "12", "?ukasz ?\xA2??", "?ukasz", "", "30"},
    {"wwiv4-CHAIN.TXT", "1", "MARK S. ATKINSON", "ANTONIN ARTAUD", "", "90"},
    {"wwiv5-callinfo.bbs", "1", "J\x81rgen M\x81ller", "J\x81rgen M\x81ller", " ", "10"},
    {"wwiv5-chain.txt", "1", "J\x81rgen M\x81ller", "Z\x9aRCHER B\x8eR", "", "10"},
    {"wwiv5-door.sys", "1", "J\x81rgen M\x81ller", "Z\x9aRCHER B\x8eR", "Z\x81rich, ZH", "10"},
    {"wwiv5-door32.sys", "1", "J\x81rgen M\x81ller", "Z\x9aRCHER B\x8eR", "", "10"},
    {"wwiv5-dorinfo1.def", "1", "Z\x9aRCHER B\x8eR", "Z\x9aRCHER B\x8eR", "Z\x81rich, ZH", "10"},
    {"wwiv5-typed-door.sys", "1", "Jrgen Mller", "ZRCHER BR", "Zrich, ZH", "10"},
};

TEST(ReadDropFile, EveryBoardsSampleGivesItsCaller) {
  for (const SampleCase& c : kSamples) {
    SCOPED_TRACE(c.sample);
    testing::TempFolder folder;
    auto fileSystem = makeRealFileSystem();
    std::string sample = c.sample;
    // The last hyphen ends the prefix, which may hold others: enigma-node10-DORINFO0.DEF is
    // written as DORINFO0.DEF. The format, and at times the node, are taken from this name.
    std::string name = sample.substr(sample.rfind('-') + 1);
    testing::writeFile(folder.file(name),
                       readFile(std::string(VANDREL_FIXTURES_DIR) + "/dropfiles/" + sample));
    std::optional<DropFile> found = findDropFile(*fileSystem);
    ASSERT_TRUE(found);
    // Letter case is left out because findDropFile gives DOOR.SYS back in capitals even where the
    // disk holds door.sys.
    EXPECT_EQ(upperAscii(found->name), upperAscii(name));
    for (CallerName form : {CallerName::Real, CallerName::Handle}) {
      Configuration config;
      config.callerName = form;
      CallerRecord caller = readDropFile(*fileSystem, *found, config);
      EXPECT_EQ(caller.userName, form == CallerName::Real ? c.realName : c.handle);
      EXPECT_EQ(caller.node, c.node);
      EXPECT_EQ(caller.callingFrom, c.location);
      EXPECT_EQ(caller.securityLevel, c.level);
    }
  }
}

TEST(ReadDropFile, NodeGivesTheNodeWhereTheFileHasNone) {
  struct Case {
    const char* sample;
    const char* node;  // with NODE=7
  };
  // NODE=7 counts only where the file yields no node: DORINFO1.DEF gives none by its name, while
  // DORINFO3.DEF gives 3 and wins. CALLINFO.BBS can carry a node, but this sample has none. The
  // last file's own line says 1, which must not be mistaken for the default.
  const Case cases[] = {{"wwiv5-chain.txt", "7"},
                        {"wwiv5-dorinfo1.def", "7"},
                        {"wwiv5-callinfo.bbs", "7"},
                        {"layout-synchronet-DORINFO3.DEF", "3"},
                        {"wwiv5-door32.sys", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    testing::TempFolder folder;
    auto fileSystem = makeRealFileSystem();
    std::string sample = c.sample;
    std::string name = sample.substr(sample.rfind('-') + 1);
    testing::writeFile(folder.file(name),
                       readFile(std::string(VANDREL_FIXTURES_DIR) + "/dropfiles/" + sample));
    Configuration config;
    config.node = "7";
    EXPECT_EQ(readDropFile(*fileSystem, *findDropFile(*fileSystem), config).node, c.node);
  }
}

// The files are added from the least preferred format to the most and none is taken away, so each
// new one must win over those already there.
TEST(FindDropFile, DoorSysFirstThenTheOthersInTheirOrder) {
  testing::TempFolder folder;
  EXPECT_FALSE(findDropFile(*makeRealFileSystem()));
  // Each a run of its own: a run lists its folder once.
  for (const char* name :
       {"callinfo.bbs", "SFDOORS.DAT", "DORINFO2.DEF", "chain.txt", "door32.sys", "Door.Sys"}) {
    // The content does not matter here: the search goes by names and opens nothing.
    testing::writeFile(folder.file(name), "x\r\n");
    std::optional<DropFile> found = findDropFile(*makeRealFileSystem());
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->name, std::string(name) == "Door.Sys" ? "DOOR.SYS" : name);
  }
  testing::writeFile(folder.file("DORINFO.DEF"), "x\r\n");
  EXPECT_EQ(formatOf("DORINFO.DEF"), nullptr) << "a DORINFO without its node's character";
  EXPECT_EQ(formatOf("/srv/bbs/drop/node3/door32.sys"), &kDropFileFormats[1]);
}

}  // namespace
}  // namespace vandrel
