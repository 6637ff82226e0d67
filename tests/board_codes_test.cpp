// Text from outside never becomes a board's code, through the real binary: a caller's name,
// location and node, old history lines and the BBS name that hold the codes of Synchronet,
// ENiGMA, Mystic or the Renegade family are written in ANSI, pipe and Ctrl-A bulletins so that no
// board reads a code in them, while the caller sees the same characters.
#include <gtest/gtest.h>

#include <sstream>

#include "support/binary_test.hpp"
#include "support/code_checks.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// The codes of the boards, and text that ends where a code would begin.
const char* const kHostileTexts[] = {
    "@HANGUP@", "@EXEC:X@", "@CLS@", "@BEEP@x", "|12",   "|CL",  "|PA",
    "%UN",      "%BN",      "ends@", "ends|",   "ends%", "@0C@", "|07|23",
};

struct Bulletin {
  const char* name;
  Language language;
};
constexpr Bulletin kBulletins[] = {
    {"ANSI.ANS", Language::Ansi}, {"PIPE.TXT", Language::Pipe}, {"CTRLA.TXT", Language::CtrlA}};

// What the caller sees of a text in the language: the pipe bulletin shows "|" as its look-alike.
std::string seen(const std::string& text, Language language) {
  std::string shown;
  for (char c : text)
    shown += language == Language::Pipe && c == '|' ? std::string("\xB3") : std::string(1, c);
  return shown;
}

class BoardCodes : public testing::BinaryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BoardCodes, TextFromOutsideFormsNoCodeAndShowsItsCharacters) {
  const std::string hostile = GetParam();
  writeFile(
      folder.file("KELVORIN.CFG"),
      crlf({"BBSNAME=Box " + hostile, "OUTFILE=ANSI.ANS /ANSI /@CLS",
            "OUTFILE=PIPE.TXT /PIPE /@CLS /@PAUSE", "OUTFILE=CTRLA.TXT /CTRLA /NODE /@PAUSE"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Eve " + hostile, "From " + hostile, "1"));
  writeFile(folder.file("KELVORIN.1"),
            crlf({testing::historyLine({.name = "Old " + hostile, .from = "At " + hostile})}));
  writeFile(folder.file("KELVORIN.2"),
            crlf({testing::historyLine(
                {.name = "Old " + hostile, .from = "At " + hostile, .node = "1"})}));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  for (const Bulletin& bulletin : kBulletins) {
    SCOPED_TRACE(bulletin.name);
    std::string bytes = readFile(folder.file(bulletin.name));
    std::vector<std::string> stray = testing::strayCodes(bytes, bulletin.language);
    EXPECT_TRUE(stray.empty()) << "a board reads " << (stray.empty() ? "" : stray.front());
    std::string visible = testing::visibleText(bytes, bulletin.language);
    for (const std::string& text :
         {"Last Callers to Box " + hostile, "Eve " + hostile, "From " + hostile, "At " + hostile}) {
      EXPECT_TRUE(contains(visible, seen(text, bulletin.language))) << text << " in\n" << visible;
    }
    // The title box is as wide as what the caller sees of the name.
    std::vector<std::string> lines = testing::linesOf(visible);
    auto top = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return contains(line, "\xDA"); });
    ASSERT_NE(top, lines.end());
    EXPECT_EQ((top + 1)->size(), top->size()) << *(top + 1);
  }
  // The plain bulletins keep every byte, as DOS boards expect them.
  writeFile(folder.file("KELVORIN.CFG"), crlf({"BBSNAME=Box " + hostile, "OUTFILE=PLAIN.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ann " + hostile, "From " + hostile, "1"));
  vandrel();
  EXPECT_TRUE(contains(readFile(folder.file("PLAIN.TXT")), "Last Callers to Box " + hostile));
}

INSTANTIATE_TEST_SUITE_P(Texts, BoardCodes, ::testing::ValuesIn(kHostileTexts),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return testing::caseName(param.index, param.param);
                         });

}  // namespace
}  // namespace vandrel
