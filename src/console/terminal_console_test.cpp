/*
 * Compares the exact bytes that TerminalConsole and PlainConsole write to a temporary file. The
 * terminal tests cover colour sequences, wrapping and the spelling of control bytes; the plain
 * ones cover output without a frame. A Captured is declared before the console that writes to it,
 * so it is destroyed after it and the file is still open for the console's last flush.
 */
#include "console/terminal_console.hpp"
#include "console/plain_console.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"

namespace vandrel {
namespace {

// Captures what a console writes to its stream.
class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    // C requires a flush or a repositioning between writing and reading one stream. A console's
    // own pending bytes are not reached from here, so it must have flushed before.
    std::fflush(file_);
    std::rewind(file_);
    std::string bytes;
    // An int, so that a byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file_)) != EOF) bytes += static_cast<char>(c);
    return bytes;
  }

 private:
  std::FILE* file_;
};

TEST(AnsiColour, MapsDosIndicesToAnsiColours) {
  EXPECT_EQ(ansi::colour(kBrightWhite, kBlue), "\x1b[0;97;44m");
  EXPECT_EQ(ansi::colour(kYellow, kBlue), "\x1b[0;93;44m");
  EXPECT_EQ(ansi::colour(kBlinkingRed, kBlue), "\x1b[0;5;31;44m");
  // DOS and ANSI number blue and red the other way round: 1 becomes 4 and 4 becomes 1.
  EXPECT_EQ(ansi::colour(1, 4), "\x1b[0;34;41m");
  EXPECT_EQ(ansi::colour(6, 0), "\x1b[0;33;40m");
  EXPECT_EQ(ansi::moveTo(4, 29), "\x1b[4;29H");
}

TEST(TerminalConsole, ShowsCp437AsUtf8AndKeepsItsOwnWrap) {
  Captured out;
  TerminalConsole console(out.file(), ScreenBytes::Utf8);
  console.clearScreen();
  console.moveCursor(1, 79);
  // The first two characters fill columns 79 and 80; the third forces the move to row 2, column 1.
  console.printText("\xCD\xB3x");
  console.endScreen();
  EXPECT_EQ(out.text(), std::string(ansi::kReset) + std::string(ansi::kClear) +
                            ansi::moveTo(1, 79) + "\xE2\x95\x90\xE2\x94\x82" + ansi::moveTo(2, 1) +
                            "x" + std::string(ansi::kReset) + ansi::moveTo(23, 1))
      << "the cursor ends below the frame";
}

TEST(TerminalConsole, NeverPassesControlBytesToTheTerminal) {
  Captured utf8Out, rawOut;
  {
    TerminalConsole utf8(utf8Out.file(), ScreenBytes::Utf8), raw(rawOut.file(), ScreenBytes::Ascii);
    for (Console* console : {static_cast<Console*>(&utf8), static_cast<Console*>(&raw)}) {
      console->moveCursor(1, 1);
      // 0x9B is the one-byte CSI of an 8-bit terminal.
      console->printText(
          "a\x1b[2Jb\xCD\x9B"
          "2J\x85");
    }
  }  // what the consoles hold goes out as they end
  // Control codes come out as their CP437 pictures: 0x1B as a left arrow, 0x9B as a cent sign. The
  // literal is split before "2J" because a hex escape would take the 2 as another digit.
  EXPECT_EQ(utf8Out.text(), ansi::moveTo(1, 1) +
                                "a\xE2\x86\x90[2Jb\xE2\x95\x90\xC2\xA2"
                                "2J\xC3\xA0");
  EXPECT_EQ(rawOut.text(), ansi::moveTo(1, 1) + "a?[2Jb=?2J?") << "ASCII where it is not UTF-8";
}

TEST(PlainConsole, WritesEachTextOnceAsALineWithoutFrame) {
  Captured out;
  PlainConsole console(out.file());
  setUpScreen(console);
  showScreenText(console, screenText(Shown::ConfigRead));
  showScreenText(console, screenText(Shown::ReadingCaller));
  // The blanks at the end of the suffix do not appear in the expected line.
  showScreenText(console, screenText(Shown::WritingFile), "B.TXT      ");
  showScreenText(console, screenText(Shown::CallerRead));
  // The finished text equals the one shown while writing, and the expected output holds it just
  // once.
  console.moveCursor(screenText(Shown::FileWritten).row, screenText(Shown::FileWritten).column);
  console.printLine("Writing File B.TXT");
  showScreenText(console, screenText(Shown::AllDone));
  EXPECT_EQ(out.text(),
            "\xE2\x94\x80[ Vandrel v1.1 ]\xE2\x94\x80\n"
            "Reading Config File...\n"
            "Reading Last Caller data...\n"
            "Writing File B.TXT\n"
            "All done!\n");
}

TEST(PlainConsole, MessagesBeforeTheScreenLookAsOnATerminal) {
  Captured plainOut, terminalOut;
  PlainConsole plain(plainOut.file());
  TerminalConsole terminal(terminalOut.file(), ScreenBytes::Utf8);
  // Neither console was cleared or placed, so the terminal one writes no escape sequence and
  // differs only in its CR LF.
  plain.printLine(std::string(screenText(Shown::ConfigNotFound).text) + "KELVORIN.CFG !!");
  terminal.printLine(std::string(screenText(Shown::ConfigNotFound).text) + "KELVORIN.CFG !!");
  EXPECT_EQ(plainOut.text(), "Input file not found: KELVORIN.CFG !!\n");
  EXPECT_EQ(terminalOut.text(), "Input file not found: KELVORIN.CFG !!\r\n");
}

}  // namespace
}  // namespace vandrel
