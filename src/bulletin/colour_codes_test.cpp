/*
 * Checks the colour codes against expectations built a second way, so that one mistake is unlikely
 * to sit on both sides. The attribute is split here by division and remainder where the code under
 * test uses masks, and the tables are in PC order where that code goes through an ANSI order. The
 * fixed codes and the callers' text are compared with literals.
 */
#include "bulletin/colour_codes.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace vandrel {
namespace {

// Each language's codes for the eight PC colours, in PC order (black, blue, green, cyan, red,
// magenta, brown, light grey), written out from the boards' documentation.
constexpr const char* kAnsiForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
// Indexed by the PC colour itself: blue is 1 here and gives B, while in ANSI order 1 is red.
constexpr char kCtrlAForeground[8] = {'K', 'B', 'G', 'C', 'R', 'M', 'Y', 'W'};
constexpr char kCtrlABackground[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

TEST(ColourCode, EveryAttributeInEveryLanguage) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    SCOPED_TRACE(attribute);
    // Attribute 158 (0x9E) gives foreground 14, background 9 % 8 = 1, bright and blinking. The
    // codes are then @9E@, ESC[0;1;5;33;44m and |14|17, and for Ctrl-A the letters N, Y, H, the
    // digit 4 and I, each after its own Ctrl-A.
    int foreground = attribute % 16, background = (attribute / 16) % 8;
    bool bright = foreground >= 8, blink = attribute >= 128;

    char at[8];
    std::snprintf(at, sizeof at, "@%02X@", attribute);
    EXPECT_EQ(colourCode(ColourCodes::At, attribute), at);

    std::string ansi = "\x1b[0;";
    if (bright) ansi += "1;";
    if (blink) ansi += "5;";
    ansi += std::string(kAnsiForeground[foreground % 8]) + ";" + kAnsiBackground[background] + "m";
    EXPECT_EQ(colourCode(ColourCodes::Ansi, attribute), ansi);

    char pipe[8];
    std::snprintf(pipe, sizeof pipe, "|%02d|%02d", foreground, 16 + background);
    EXPECT_EQ(colourCode(ColourCodes::Pipe, attribute), pipe);

    std::string ctrlA = std::string("\x01N\x01") + kCtrlAForeground[foreground % 8];
    if (bright) ctrlA += "\x01H";
    ctrlA += std::string("\x01") + kCtrlABackground[background];
    if (blink) ctrlA += "\x01I";
    EXPECT_EQ(colourCode(ColourCodes::CtrlA, attribute), ctrlA);
  }
}

TEST(ColourCode, SpecialCodesAndTheEndOfTheFile) {
  EXPECT_EQ(clearScreenCode(ColourCodes::At), "@CLS@");
  EXPECT_EQ(clearScreenCode(ColourCodes::Ansi), "\x1b[2J\x1b[H");
  EXPECT_EQ(clearScreenCode(ColourCodes::Pipe), "|CL");
  EXPECT_EQ(clearScreenCode(ColourCodes::CtrlA), "\x01L");
  EXPECT_EQ(pauseCode(ColourCodes::At), "@PAUSE@");
  EXPECT_EQ(pauseCode(ColourCodes::Ansi), "") << "ANSI has no pause";
  EXPECT_EQ(pauseCode(ColourCodes::Pipe), "|PA");
  EXPECT_EQ(pauseCode(ColourCodes::CtrlA), "\x01P");
  EXPECT_EQ(endOfFile(ColourCodes::Ansi), "\x1b[0m");
  EXPECT_EQ(endOfFile(ColourCodes::Pipe), "");
}

TEST(CallerText, NeverTurnsIntoACode) {
  // One line with something for each language to react to, and a DEL at the end. Dropping a
  // control byte leaves the printable rest of its sequence, such as [2J.
  const std::string line = "Eve|07\x1b[2J\x01L@0C@ x\x7f";
  EXPECT_EQ(callerText(ColourCodes::At, line), line) << "the @-coded bulletin keeps its bytes";
  // The literal is split after \xB3 because a hex escape would take the digits 07 as its own.
  EXPECT_EQ(callerText(ColourCodes::Pipe, line),
            "Eve\xB3"
            "07[2JL@0C@ x");
  EXPECT_EQ(callerText(ColourCodes::Ansi, line), "Eve|07[2JL@0C@ x");
  EXPECT_EQ(callerText(ColourCodes::CtrlA, line), "Eve|07[2JL@0C@ x");
}

}  // namespace
}  // namespace vandrel
