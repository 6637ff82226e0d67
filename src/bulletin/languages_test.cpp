/*
 * Checks the colour functions and the TextLanguage rows against codes spelled out by hand. The
 * first test builds what it expects from small tables indexed by PC colour, so it shares no code
 * with the functions it checks. The others call through the rows' function pointers, which also
 * shows that a row is wired to its own language's functions.
 */
#include "bulletin/languages.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace vandrel {
namespace {

// Each language's codes for the eight PC colours, in PC order (black, blue, green, cyan, red,
// magenta, brown, light grey), written out from the boards' documentation.
constexpr const char* kAnsiForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
constexpr char kCtrlAForeground[8] = {'K', 'B', 'G', 'C', 'R', 'M', 'Y', 'W'};
constexpr char kCtrlABackground[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

TEST(ColourCode, EveryAttributeInEveryLanguage) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    SCOPED_TRACE(attribute);
    // 0x9E, for example, is foreground 14 and, as 0x9E / 16 is 9 and 9 % 8 is 1, background 1 with
    // blink. That expects "@9E@", "0;1;5;33;44" between the ANSI bracket and the "m", and
    // "|14|17".
    int foreground = attribute % 16, background = (attribute / 16) % 8;
    bool bright = foreground >= 8, blink = attribute >= 128;

    char at[8];
    std::snprintf(at, sizeof at, "@%02X@", attribute);
    EXPECT_EQ(atColour(attribute), at);

    std::string ansi = "\x1b[0;";
    if (bright) ansi += "1;";
    if (blink) ansi += "5;";
    ansi += std::string(kAnsiForeground[foreground % 8]) + ";" + kAnsiBackground[background] + "m";
    EXPECT_EQ(ansiColour(attribute), ansi);

    // The pipe pair has no place for blink, so 0x0B and 0x8B both give "|11|16".
    char pipe[8];
    std::snprintf(pipe, sizeof pipe, "|%02d|%02d", foreground, 16 + background);
    EXPECT_EQ(pipeColour(attribute), pipe);

    std::string ctrlA = std::string("\x01N\x01") + kCtrlAForeground[foreground % 8];
    if (bright) ctrlA += "\x01H";
    ctrlA += std::string("\x01") + kCtrlABackground[background];
    if (blink) ctrlA += "\x01I";
    EXPECT_EQ(ctrlAColour(attribute), ctrlA);
  }
}

// Each language's row, written out from the boards' documentation.
TEST(TextLanguage, EachRowSpellsItsLanguagesCodes) {
  struct Row {
    const char* name;
    const TextLanguage& language;
    std::string colourOf0B, clearScreen, pause, endOfFile;
  };
  // The Ctrl-A literal is split because a hex escape takes in every hex digit after it: "\x01C" in
  // one piece would be the single byte 0x1C.
  const Row rows[] = {
      {"plain", kPlainText, "", "@CLS@", "@PAUSE@", ""},
      {"@-codes", kAtCodes, "@0B@", "@CLS@", "@PAUSE@", ""},
      {"ANSI", kAnsi, "\x1b[0;1;36;40m", "\x1b[2J\x1b[H", "", "\x1b[0m"},
      {"pipe", kPipe, "|11|16", "|CL", "|PA", ""},
      {"Ctrl-A", kCtrlA,
       "\x01N\x01"
       "C\x01H\x01"
       "0",
       "\x01L", "\x01P", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.language.colour(0x0B), row.colourOf0B);
    EXPECT_EQ(row.language.clearScreen, row.clearScreen);
    EXPECT_EQ(row.language.pause, row.pause) << "ANSI has no pause";
    EXPECT_EQ(row.language.endOfFile, row.endOfFile);
  }
}

TEST(TextLanguage, PlainTextAndAtCodesKeepTheCallersBytes) {
  const std::string line = "Eve|07\x1b[2J\x01L@0C@ x\x7f";
  std::string plain, coded;
  kPlainText.carry(line, 0x0B, plain);
  kAtCodes.carry(line, 0x0B, coded);
  EXPECT_EQ(plain, line);
  EXPECT_EQ(coded, line) << "the @-coded bulletin keeps its bytes";
  EXPECT_EQ(kAtCodes.shown(line), line);
  // Only the control bytes (ESC, Ctrl-A and DEL) drop out; the printable rest of each code stays.
  EXPECT_EQ(kAnsi.shown(line), "Eve|07[2JL@0C@ x") << "what the caller sees of it";
}

}  // namespace
}  // namespace vandrel
