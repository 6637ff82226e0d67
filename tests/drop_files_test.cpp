// Every board's drop file through the real binary: the run finds the one the board wrote, reads
// DOOR.SYS first as ever, takes the file DROPFILE= names wherever it is, lists the handle for
// CALLERNAME=HANDLE and takes the node from NODE= where the file has none.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

std::string sample(const std::string& name) {
  return readFile(std::string(VANDREL_FIXTURES_DIR) + "/dropfiles/" + name);
}

class DropFiles : public testing::BinaryTest {
 protected:
  void configure(std::vector<std::string> lines) {
    lines.push_back("OUTFILE=B.TXT /NODE");
    writeFile(folder.file("KELVORIN.CFG"), crlf(lines));
  }
  // The first line of the node history: name, time, date, node and location of the caller.
  std::string recorded() {
    std::string history = readFile(folder.file("KELVORIN.2"));
    return history.substr(0, history.find("\r\n"));
  }
  static std::string entry(const std::string& name, const std::string& node,
                           const std::string& from) {
    return testing::historyLine(
        {.name = name, .from = from, .node = node, .time = "09:05", .date = "03-07"});
  }
};

TEST_F(DropFiles, TheRunReadsTheDropFileTheBoardWrote) {
  struct Case {
    const char* sample;
    const char* name;  // as the board names it
    std::string entry;
  };
  // A door32.sys with LF line ends and no line end after its last line, as Talisman writes it.
  const Case cases[] = {
      {"talisman-door32.sys", "door32.sys", entry("Robbie Whiting", "1", "")},
      {"layout-synchronet-DORINFO3.DEF", "DORINFO3.DEF",
       entry("Z\x81RCHER B\x84R", "3", "Z\x81RICH, CH")},
      {"wwiv5-chain.txt", "chain.txt", entry("J\x81rgen M\x81ller", "1", "")},
      {"sbbs-SFDOORS.DAT", "SFDOORS.DAT", entry("Marlin", "1", "Port |12Isaac @BEEP@ @CLS@")},
      {"layout-synchronet-CALLINFO.BBS", "CALLINFO.BBS",
       entry("Z\x81rcher B\x84r", "3", "Z\x81rich, CH")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : fs::directory_iterator(folder.path())) fs::remove_all(file);
    configure({});
    writeFile(folder.file(c.name), sample(c.sample));
    auto result = vandrel();
    ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
    EXPECT_EQ(recorded(), c.entry);
    EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), c.entry));
  }
}

// The text as Windows PowerShell's Out-File saves it: UTF-16 with its byte-order mark, little- or
// big-endian.
std::string utf16(const std::string& text, bool bigEndian) {
  std::string utf8 = isValidUtf8(text) ? text : "", out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  if (utf8.empty()) {
    for (char c : text) {
      auto byte = static_cast<unsigned char>(c);
      utf8 += byte < 0x80 ? std::string(1, c) : std::string(cp437Glyph(byte));
    }
  }
  auto unit = [&](std::uint32_t u) {
    char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (std::size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    std::uint32_t point = length == 1 ? byte : byte & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += length;
    if (point >= 0x10000) {
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      unit(point);
    }
  }
  return out;
}

TEST_F(DropFiles, AFileSavedAsUtf16IsReadAsItsText) {
  struct Case {
    const char* sample;
    const char* name;
    std::string entry;
  };
  const Case cases[] = {
      {"wwiv5-dorinfo1.def", "DORINFO1.DEF", entry("Z\x9aRCHER B\x8eR", "1", "Z\x81rich, ZH")},
      {"layout-synchronet-DORINFO3.DEF", "DORINFO3.DEF",
       entry("Z\x81RCHER B\x84R", "3", "Z\x81RICH, CH")},
      {"sbbs-DOOR32.SYS", "DOOR32.SYS", ""},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
      for (const auto& file : fs::directory_iterator(folder.path())) fs::remove_all(file);
      configure({});
      // What the same file gives in the bytes the board wrote.
      writeFile(folder.file(c.name), sample(c.sample));
      ASSERT_TRUE(contains(vandrel().output, "All done!"));
      std::string expected = c.entry.empty() ? recorded() : c.entry;
      for (const auto& file : fs::directory_iterator(folder.path())) fs::remove_all(file);
      configure({});
      writeFile(folder.file(c.name), utf16(sample(c.sample), bigEndian));
      auto result = vandrel();
      ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
      EXPECT_EQ(recorded(), expected);
    }
  }
}

TEST_F(DropFiles, DoorSysBesideAnotherIsReadAsEver) {
  configure({});
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  writeFile(folder.file("DOOR32.SYS"), sample("sbbs-DOOR32.SYS"));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_EQ(recorded(), testing::kAdaNodeEntry);
}

TEST_F(DropFiles, TheKeysChooseTheFileTheNameAndTheNode) {
  // A door's folder with no drop file of its own: the board's drop folder holds it.
  fs::create_directories(folder.file("drop/node3"));
  writeFile(folder.file("drop/node3/door32.sys"), sample("enigma-door32.sys"));
  configure({"DROPFILE=" + folder.file("drop/node3/door32.sys"), "CALLERNAME=HANDLE"});
  auto handle = vandrel();
  ASSERT_TRUE(contains(handle.output, "All done!")) << handle.output;
  EXPECT_EQ(recorded(), entry("Z\x81rcher B\x84r", "3", ""));
  // The check says which file it read, its format and the caller.
  auto check = vandrel({"--check"});
  EXPECT_TRUE(contains(check.output, folder.file("drop/node3/door32.sys") +
                                         " (DOOR32.SYS): \"Zürcher Bär\" from \"\", node \"3\""))
      << check.output;

  // The real name; and NODE= where the file has no node.
  writeFile(folder.file("chain.txt"), sample("wwiv5-chain.txt"));
  configure({"CALLERNAME=REAL", "NODE=4"});
  auto real = vandrel();
  ASSERT_TRUE(contains(real.output, "All done!")) << real.output;
  EXPECT_EQ(recorded(), entry("J\x81rgen M\x81ller", "4", ""));

  // A DROPFILE= no format has stops the run before it writes.
  configure({"DROPFILE=" + folder.file("drop/node3/caller.txt")});
  auto unknown = vandrel();
  EXPECT_TRUE(contains(unknown.output, "Unknown Line: DROPFILE=")) << unknown.output;
}

TEST_F(DropFiles, AShortFileTakesTheRouteOfAShortDoorSysAndNoneTheRouteOfNoDoorSys) {
  configure({});
  writeFile(folder.file("door32.sys"), "2\n7\n38400\n");
  auto short32 = vandrel();
  EXPECT_TRUE(contains(short32.output, "Error  62  occurred")) << short32.output;
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
            "Error  62  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  door32.sys has 3 lines, 11 needed\r\n");
  auto check = vandrel({"--check"});
  EXPECT_TRUE(contains(check.output,
                       "door32.sys (DOOR32.SYS) cannot be read: error 62: "
                       "door32.sys has 3 lines, 11 needed.\n"))
      << check.output;
  EXPECT_TRUE(contains(check.output,
                       "A run here would fail: \"Error  62  occurred\" "
                       "(door32.sys has 3 lines, 11 needed).\n"))
      << check.output;
  EXPECT_EQ(check.exitCode, 1);
  fs::remove(folder.file("door32.sys"));
  auto none = vandrel();
  EXPECT_EQ(none.output, "You MUST run Vandrel from the directory where DOOR.SYS is located!\n");
}

TEST_F(DropFiles, NoBulletinMayTakeADropFilesPlace) {
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const char* name : {"door32.sys", "CHAIN.TXT", "DORINFO5.DEF", "sfdoors.dat"}) {
    SCOPED_TRACE(name);
    writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=A.TXT", std::string("OUTFILE=") + name}));
    auto result = vandrel();
    EXPECT_TRUE(contains(result.output, "Bulletin would overwrite:")) << result.output;
    EXPECT_FALSE(testing::pathExists(folder.file("A.TXT")));
  }
}

}  // namespace
}  // namespace vandrel
