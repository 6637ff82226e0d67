// The status screen in a real terminal emulator: vandrel runs in an 80x25 tmux pane.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

// Returns the command's standard output alone. A command that cannot be started gives an empty
// string, and the exit status is dropped, so callers judge by the text.
std::string shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// Takes only lines that a line feed ends: "a\nb" gives just "a". Empty lines are kept, so an index
// into the result is a row of the pane.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  return result;
}

// Takes a string because a frame character such as "═" is several bytes in UTF-8, which the
// repeating constructor of std::string cannot take as one char.
std::string repeat(int n, const std::string& piece) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    socket = "vandrel-test-" + std::to_string(::getpid());
    firstSocket = socket;
  }
  void TearDown() override { tmux("kill-server 2>/dev/null"); }
  // Ends this server and moves to a socket of its own: a new session on the old socket may meet
  // the old server still going, which takes it down with it.
  void nextServer() {
    tmux("kill-server 2>/dev/null");
    socket = firstSocket + "-" + std::to_string(++servers);
  }
  std::string tmux(const std::string& arguments) {
    return shell("tmux -L " + socket + " " + arguments);
  }
  void start(const std::string& command, const std::string& size = "-x 80 -y 25",
             const std::string& language = "C.UTF-8") {
    tmux("-f /dev/null new-session -d " + size + " \"cd '" + folder.path() +
         "' && LANG=" + language + " LC_ALL=" + language + " " + command + "\"");
  }
  // The pane once it shows the text, or what it showed when a minute had passed.
  std::string waitFor(const std::string& text, const std::string& flags = "") {
    std::string pane;
    for (int i = 0; i < 1200; ++i) {
      pane = tmux("capture-pane -p " + flags);
      if (pane.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pane;
  }
  testing::TempFolder folder;
  std::string socket, firstSocket;
  int servers = 0;
};

TEST_F(Terminal, FrameAndTitleAppearInBrightWhiteOnBlue) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  testing::writeFile(folder.file("KELVORIN.CFG"), "BBSNAME=Test\r\nOUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  start(std::string(VANDREL_BINARY) + "; sleep 30");
  auto screen = lines(waitFor("All done!"));
  // Rows count from 0, so the frame's last row, 21, needs 22 of them.
  ASSERT_GE(screen.size(), 22u);
  // A full row is 80 columns: two corners, 24 + 36 of fill and 15 characters around the version
  // leave three for the version itself.
  EXPECT_EQ(screen[0],
            "╒" + repeat(24, "═") + "─[ Vandrel v" VANDREL_VERSION " ]─" + repeat(36, "═") + "╕");
  // The text rows fill the 78 columns between the edges: here 27 + 22 + 29.
  EXPECT_EQ(screen[3],
            "│" + std::string(27, ' ') + "Reading Config File..." + std::string(29, ' ') + "│");
  EXPECT_EQ(screen[7], "│" + std::string(25, ' ') + "Reading Last Caller data..." +
                           std::string(26, ' ') + "│");
  EXPECT_EQ(screen[11],
            "│" + std::string(13, ' ') + "Writing File B.TXT" + std::string(47, ' ') + "│");
  EXPECT_EQ(screen[20], "│" + std::string(34, ' ') + "All done!" + std::string(35, ' ') + "│");
  EXPECT_EQ(screen[21], "╘" + repeat(78, "═") + "╛");
  // The rows between the top and "All done!" hold nothing but the frame's edges, apart from the
  // three checked above.
  for (std::size_t row = 1; row <= 19; ++row) {
    if (row == 3 || row == 7 || row == 11) continue;
    EXPECT_EQ(screen[row], "│" + std::string(78, ' ') + "│") << "row " << row + 1;
  }

  // Colours: bright white (97) on blue (44) for the frame, yellow (93) for a step under way.
  auto coloured = lines(tmux("capture-pane -p -e"));
  ASSERT_GE(coloured.size(), 21u);
  // Searching backwards from position 0 can match only at the start, so this asks whether the row
  // begins with these sequences and the corner.
  EXPECT_EQ(coloured[0].rfind("\x1b[97m\x1b[44m╒", 0), 0u) << coloured[0];
  std::size_t done = coloured[20].find("All done!");
  ASSERT_NE(done, std::string::npos);
  // Finds the last sequence before the text. The comparison takes everything from there up to the
  // text, so nothing may stand between the colour and the "A".
  std::size_t escape = coloured[20].rfind("\x1b[", done);
  ASSERT_NE(escape, std::string::npos);
  EXPECT_EQ(coloured[20].substr(escape, done - escape), "\x1b[93m") << coloured[20];
}

TEST_F(Terminal, AKeyEndsThePauseUnechoedAndTheModeIsRestored) {
  VANDREL_SKIP_UNDER_WINE("strace and its own terminal");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // strace stops the run as its pause starts to wait for a key, so the key goes in during the
  // pause whatever the speed; afterwards the shell's stty shows whether the terminal is back in
  // its line mode.
  start(std::string("strace -o /dev/null -e inject=poll:signal=STOP:when=1 ") + VANDREL_BINARY +
        "; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'; sleep 30");
  std::string tty = tmux("display -p '#{pane_tty}'");
  std::string group = tmux("display -p '#{pane_pid}'");
  tty.erase(tty.find_last_not_of('\n') + 1);
  group.erase(group.find_last_not_of('\n') + 1);
  // The key once the terminal is in the pause's mode, where the terminal itself echoes nothing.
  for (int i = 0; i < 1200; ++i) {
    if (testing::contains(shell("stty -F " + tty + " -a"), "-icanon")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tmux("send-keys q");
  // The run goes on: a CONT that comes before the stop is lost, so it is sent until it took.
  std::string pane;
  for (int i = 0; i < 1200; ++i) {
    shell("kill -CONT -" + group + " 2>/dev/null");
    pane = tmux("capture-pane -p");
    if (testing::contains(pane, "icanon")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(pane.find("\nicanon"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("-icanon"), std::string::npos) << pane;
  EXPECT_EQ(pane.find('q'), std::string::npos) << "the key is not echoed";
}

TEST_F(Terminal, ASignalInThePauseGivesTheTerminalBackItsModesAndColours) {
  VANDREL_SKIP_UNDER_WINE("strace and its own terminal");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    // strace delivers the signal as the pause starts to wait for a key, whatever the speed.
    start(std::string("strace -o /dev/null -e inject=poll:signal=") + signal + ":when=1 " +
          VANDREL_BINARY + "; echo; echo ended; stty -a | tr ' ' '\\n' | grep -x -- '-\\?" +
          "\\(icanon\\|echo\\)'; sleep 30");
    std::string pane = waitFor("ended");
    pane = waitFor("echo");
    EXPECT_NE(pane.find("\nicanon"), std::string::npos) << pane;
    EXPECT_NE(pane.find("\necho"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("-icanon"), std::string::npos) << pane;
    // The shell's own text after the run is in the terminal's own colours, not on blue.
    std::string coloured = tmux("capture-pane -p -e");
    std::size_t ended = coloured.find("ended");
    ASSERT_NE(ended, std::string::npos);
    std::size_t blue = coloured.rfind("\x1b[44m", ended);
    std::size_t plain = coloured.rfind("\x1b[49m", ended);
    EXPECT_TRUE(blue == std::string::npos || (plain != std::string::npos && plain > blue))
        << coloured;
    nextServer();
  }
}

TEST_F(Terminal, EveryEndingLeavesTheFrameWholeAndTheCursorBelowIt) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  const char* const configurations[] = {
      "OUTFILE=B.TXT\r\n;comment\r\n",    // Unknown Line
      "BBSNAME=X\r\n",                    // No 'OUTFILE=' specified!
      "BYPASS=100\r\nOUTFILE=B.TXT\r\n",  // the sysop's own login
      "OUTFILE=nowhere/b.txt /NODE\r\n",  // Bad File Name
      "OUTFILE=nowhere/b.txt\r\n",        // an error line
      "OUTFILE=B.TXT\r\n",                // All done!
  };
  for (const char* configuration : configurations) {
    SCOPED_TRACE(configuration);
    testing::writeFile(folder.file("KELVORIN.CFG"), configuration);
    std::filesystem::remove(folder.file("KELVORIN.1"));
    std::filesystem::remove(folder.file("KELVORIN.2"));
    nextServer();
    start("bash --norc -i");
    waitFor("bash");
    tmux(std::string("send-keys '") + VANDREL_BINARY + " </dev/null; echo next-out\"\"put' Enter");
    auto screen = lines(waitFor("next-output"));
    auto coloured = lines(tmux("capture-pane -p -e"));
    ASSERT_GE(screen.size(), 24u);
    EXPECT_EQ(screen[21], "╘" + repeat(78, "═") + "╛") << "the frame's last row";
    for (std::size_t row = 1; row < 21; ++row) {
      // The error line stands where the cursor was, from column 1, as it always has.
      bool frame = screen[row].rfind("│", 0) == 0 || screen[row].rfind("Error  ", 0) == 0;
      EXPECT_TRUE(frame) << "row " << row + 1 << ": " << screen[row];
    }
    std::size_t next = 0;
    while (next < screen.size() && screen[next].rfind("next-output", 0) != 0) ++next;
    EXPECT_GE(next, 22u) << "the shell went on inside the frame";
    ASSERT_LT(next, coloured.size());
    EXPECT_EQ(coloured[next].find("\x1b[0;"), std::string::npos) << "colours left on";
  }
}

TEST_F(Terminal, ASmallTerminalGetsPlainLines) {
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // 60 by 20 is smaller than the 80 columns and 25 rows of the full screen, in both directions.
  start(std::string(VANDREL_BINARY) + " </dev/null; echo ended; sleep 30", "-x 60 -y 20");
  std::string pane = waitFor("ended");
  // One string with its line feeds: the steps must follow one another directly, with no blank row
  // or edge between them.
  EXPECT_NE(pane.find("Reading Config File...\nReading Last Caller data...\nWriting File B.TXT\n"
                      "All done!\n"),
            std::string::npos)
      << pane;
  EXPECT_EQ(pane.find("╒"), std::string::npos) << pane;
}

TEST_F(Terminal, ATerminalThatIsNotUtf8GetsAFrameItShows) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // The last argument sets LANG and LC_ALL to C, a locale that does not announce UTF-8.
  start(std::string(VANDREL_BINARY) + " </dev/null; echo ended; sleep 30", "-x 80 -y 25", "C");
  auto screen = lines(waitFor("ended"));
  ASSERT_GE(screen.size(), 22u);
  EXPECT_EQ(screen[0],
            "+" + repeat(24, "=") + "-[ Vandrel v" VANDREL_VERSION " ]-" + repeat(36, "=") + "+");
  EXPECT_EQ(screen[3],
            "|" + std::string(27, ' ') + "Reading Config File..." + std::string(29, ' ') + "|");
  EXPECT_EQ(screen[21], "+" + repeat(78, "=") + "+");
  for (const std::string& line : screen) {
    for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line;
    // None of the expected texts has a semicolon, so one here would be foreign, for instance part
    // of a colour sequence shown as text.
    EXPECT_EQ(line.find(';'), std::string::npos) << line;
  }
}

// One cell of a pane as capture-pane -e shows it: its character and the SGR state it has.
struct Cell {
  // One character as its UTF-8 bytes, so a frame character is a string of three.
  std::string glyph;
  bool bold = false;
  // 39 and 49 are the SGR codes for the terminal's own colours, the state before anything is set.
  int foreground = 39, background = 49;
};

// The pane's cells, row by row, read from its text with escape sequences.
std::vector<std::vector<Cell>> cellsOf(const std::string& pane) {
  // Starts with one row because a line feed opens the next one. Text that ends in a line feed
  // therefore leaves an empty row at the end.
  std::vector<std::vector<Cell>> rows(1);
  // Not reset at a line feed: colours hold across rows until a sequence changes them.
  Cell state;
  for (std::size_t at = 0; at < pane.size();) {
    if (pane[at] == '\n') {
      rows.emplace_back();
      ++at;
    } else if (pane.compare(at, 2, "\x1b[") == 0) {
      // Every sequence is read as an SGR one, which "m" ends; the pane's text must contain no
      // other kind.
      std::size_t end = pane.find('m', at);
      std::string parameters = pane.substr(at + 2, end - at - 2);
      at = end + 1;
      std::size_t from = 0;
      // Runs once even for an empty list, so "\x1b[m" counts as code 0, a reset. With "1;37;44" it
      // takes 1, 37 and 44, then sets from to 8, past the length of 7, and stops.
      while (from <= parameters.size()) {
        std::size_t semicolon = parameters.find(';', from);
        int code = std::atoi(parameters.substr(from, semicolon - from).c_str());
        from = semicolon == std::string::npos ? parameters.size() + 1 : semicolon + 1;
        if (code == 0) state = Cell{};
        if (code == 1) state.bold = true;
        if (code == 22) state.bold = false;
        if ((code >= 30 && code <= 37) || code == 39) state.foreground = code;
        if ((code >= 40 && code <= 47) || code == 49) state.background = code;
        // Bright colours become bold plus the plain colour, so 97 is stored as bold 37. A test
        // need not know which of the two spellings the pane uses.
        if (code >= 90 && code <= 97) {
          state.bold = true;
          state.foreground = code - 60;
        }
      }
    } else {
      // The first byte of a UTF-8 character tells its length: "═" starts with 0xE2, so three bytes
      // make one cell. This keeps a cell's index equal to its column as long as each character is
      // one column wide.
      std::size_t length = 1;
      auto lead = static_cast<unsigned char>(pane[at]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      Cell cell = state;
      cell.glyph = pane.substr(at, length);
      rows.back().push_back(cell);
      at += length;
    }
  }
  return rows;
}

TEST_F(Terminal, AnAnsiBulletinShowsItsLinesInTheirColours) {
  testing::writeFile(folder.file("KELVORIN.CFG"), "BBSNAME=Test\r\nOUTFILE=B.ANS /ANSI /@CLS\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // The run happens outside tmux; the pane shows just the finished bulletin, turned from CP437
  // into the terminal's UTF-8.
  ASSERT_EQ(testing::runBinary(folder.path(), {}, testing::noFixedTime()).exitCode, 0);
  start("iconv -f CP437 -t UTF-8 B.ANS; echo; echo shown; sleep 30");
  waitFor("shown");
  auto rows = cellsOf(tmux("capture-pane -p -e"));
  ASSERT_GE(rows.size(), 12u);
  struct Expected {
    std::size_t row;  // counted from 0: the clear-screen line and a blank line come first
    std::size_t column;
    std::string glyph;
    int foreground, background;  // bright in every case
  };
  // A background of 40 is black that the bulletin sets, as opposed to 49, the terminal's own.
  const Expected cells[] = {
      {2, 29, "┌", 37, 44}, {3, 29, "│", 37, 44}, {3, 31, "L", 37, 44}, {4, 52, "┘", 37, 44},
      {7, 0, "N", 37, 40},  {8, 0, "═", 31, 40},  {9, 0, "A", 36, 40},  {9, 43, "M", 36, 40},
  };
  for (const Expected& cell : cells) {
    SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column));
    // Rows differ in length, so the column is checked before it is used; the row is covered by the
    // 12 demanded above.
    ASSERT_LT(cell.column, rows[cell.row].size());
    const Cell& shown = rows[cell.row][cell.column];
    EXPECT_EQ(shown.glyph, cell.glyph);
    EXPECT_TRUE(shown.bold);
    EXPECT_EQ(shown.foreground, cell.foreground);
    EXPECT_EQ(shown.background, cell.background);
  }
  // The reset at the end of the file gives the terminal its own colours back.
  std::size_t shownRow = 0;
  // Finds the row of "shown" by its first character. Empty rows are passed over before their first
  // cell would be looked at.
  while (shownRow < rows.size() && (rows[shownRow].empty() || rows[shownRow][0].glyph != "s")) {
    ++shownRow;
  }
  ASSERT_LT(shownRow, rows.size());
  EXPECT_EQ(rows[shownRow][0].foreground, 39);
  EXPECT_FALSE(rows[shownRow][0].bold);
}

TEST_F(Terminal, AnAnsiBulletinShowsTheBoardsCodesOfCallersAsTheirCharacters) {
  // The place a caller gave, full of codes that boards act on. It is expected back unchanged,
  // character for character.
  const std::string hostile = "@HANGUP@ |12 %UN @EXEC:X@";
  testing::writeFile(folder.file("KELVORIN.CFG"),
                     "BBSNAME=Box |CL @CLS@\r\nOUTFILE=B.ANS /ANSI\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Eve", hostile));
  // The expected line includes the time 09:05 and the date 03-07, which hold only with the clock
  // fixed.
  if (!testing::haveFaketime()) GTEST_SKIP() << "libfaketime is not installed";
  ASSERT_EQ(testing::runBinary(folder.path()).exitCode, 0);
  start("iconv -f CP437 -t UTF-8 B.ANS; echo; echo shown; sleep 30");
  std::string pane = waitFor("shown");
  // The board's name has such codes too, and the box's edge right after it shows that they count
  // with their full width.
  EXPECT_NE(pane.find("Last Callers to Box |CL @CLS@ │"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Eve                         09:05   03-07  " + hostile), std::string::npos)
      << pane;
}

TEST_F(Terminal, ARunInTheBackgroundIsNotStoppedAndEnds) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // An interactive shell with job control, as a sysop's; stty tostop makes a background write
  // stop a job that the system is allowed to stop.
  start("bash --norc -i");
  waitFor("bash");
  // The single quotes leave $! and $? to the bash in the pane. The word is split so that the typed
  // line does not contain "exit=", and wait hands on the exit code of the background run.
  tmux("send-keys 'stty tostop; " + std::string(VANDREL_BINARY) +
       " & wait $!; echo \"ex\"\"it=$?\"' Enter");
  std::string pane = waitFor("exit=");
  EXPECT_NE(pane.find("exit=0"), std::string::npos) << pane;
  // Exit code 0 alone would not prove that the run did its work, so the history must hold the
  // caller.
  EXPECT_NE(testing::readFile(folder.file("KELVORIN.1")).find("Ada Lovelace"), std::string::npos);
}

// The bytes of each --screen form: the title as the plain lines of a pipe write it, and the
// frame's corner as the terminal gets it.
struct ScreenForm {
  // The value given to --screen=, also used to name the files of each round.
  const char* word;
  std::string title, corner;
};

const ScreenForm kScreenForms[] = {
    {"cp437", "\xC4[ Vandrel v" VANDREL_VERSION " ]\xC4", "\xD5\xCD\xCD"},
    {"utf8", "\xE2\x94\x80[ Vandrel v" VANDREL_VERSION " ]\xE2\x94\x80",
     "\xE2\x95\x92\xE2\x95\x90"},
    {"ascii", "-[ Vandrel v" VANDREL_VERSION " ]-", "+=="},
};

// Checks what can be told from the bytes alone. The ASSERT in the ASCII branch leaves this
// function at the first wrong byte, and the calling test goes on.
void expectFormsBytes(const ScreenForm& form, const std::string& bytes) {
  if (form.word == std::string("utf8")) {
    EXPECT_TRUE(isValidUtf8(bytes));
  }
  if (form.word == std::string("ascii")) {
    for (char c : bytes) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII";
  }
  if (form.word == std::string("cp437")) {
    // CP437 text cannot be recognised as such, so this only rules out the two bytes that begin the
    // UTF-8 corner.
    EXPECT_EQ(bytes.find("\xE2\x95"), std::string::npos) << "no UTF-8 frame";
  }
}

// The data of each write(2) to standard output in an strace log written with -xx.
std::vector<std::string> writesToStandardOutput(const std::string& trace) {
  std::vector<std::string> writes;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // The text searched for is ten characters long, so the data begins at + 10. Lines about other
    // descriptors or calls are passed over.
    std::size_t at = line.find("write(1, \"");
    if (at == std::string::npos) continue;
    std::string data;
    // With -xx each byte is four characters: write(1, "\x41\x42", 2) gives "AB". The loop ends at
    // the closing quote, where no "\x" follows.
    for (std::size_t i = at + 10; i + 3 < line.size() && line.compare(i, 2, "\\x") == 0; i += 4) {
      data += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
    }
    writes.push_back(data);
  }
  return writes;
}

TEST(ScreenBytes, EachFormReachesAPipeAsItsBytes) {
  testing::TempFolder folder;
  testing::writeFile(folder.file("KELVORIN.CFG"), "BBSNAME=Caf\x82\r\nOUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const ScreenForm& form : kScreenForms) {
    SCOPED_TRACE(form.word);
    for (const char* history : {"KELVORIN.1", "KELVORIN.2"})
      std::filesystem::remove(folder.file(history));
    // The locale says otherwise: the option decides.
    testing::RunOptions options = testing::noFixedTime();
    options.environment = {"LC_ALL=C.UTF-8"};
    if (form.word == std::string("utf8")) options.environment = {"LC_ALL=C"};
    auto result =
        testing::runBinary(folder.path(), {std::string("--screen=") + form.word}, options);
    // The title has to be the first line, with no byte before it.
    EXPECT_EQ(result.output.rfind(form.title + "\n", 0), 0u) << result.output;
    EXPECT_TRUE(testing::contains(result.output, "All done!\n")) << result.output;
    expectFormsBytes(form, result.output);
  }
}

TEST_F(Terminal, EachScreenFormReachesTheTerminalAsItsBytesInWholeCharacters) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const ScreenForm& form : kScreenForms) {
    SCOPED_TRACE(form.word);
    nextServer();
    for (const char* history : {"KELVORIN.1", "KELVORIN.2"})
      std::filesystem::remove(folder.file(history));
    std::string bytes = folder.file(std::string("pane.") + form.word);
    std::string trace = folder.file(std::string("trace.") + form.word);
    std::string go = folder.file("go");
    std::filesystem::remove(go);
    // The run starts once the pane's bytes go to the file.
    start("sh -c 'while [ ! -e go ]; do sleep 0.05; done; exec strace -o " + trace +
          " -e trace=write -xx -s 1000000 " + VANDREL_BINARY + " --screen=" + form.word +
          "' </dev/null; echo ended; sleep 30");
    tmux("pipe-pane -o 'cat >> " + bytes + "'");
    testing::writeFile(go, "");
    waitFor("ended");
    tmux("pipe-pane");  // flushes and ends the copy
    std::string written = testing::readFile(bytes);
    EXPECT_TRUE(testing::contains(written, form.corner)) << "the frame's corner";
    EXPECT_TRUE(testing::contains(written, "All done!"));
    expectFormsBytes(form, written);
    // Each write ends between two characters, so a board that decodes each read on its own
    // never splits one.
    auto writes = writesToStandardOutput(testing::readFile(trace));
    EXPECT_GT(writes.size(), 0u);
    for (const std::string& data : writes) {
      if (form.word == std::string("utf8")) {
        EXPECT_TRUE(isValidUtf8(data)) << data;
      }
    }
  }
}

TEST_F(Terminal, AQuietRunShowsNothingAndWaitsForNoKey) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // The terminal is the run's standard input: only the option keeps it from the pause.
  start(std::string(VANDREL_BINARY) + " --screen=none; echo ended $?; sleep 30");
  std::string pane = waitFor("ended");
  EXPECT_EQ(pane.substr(0, pane.find_last_not_of('\n') + 1), "ended 0") << pane;
  EXPECT_TRUE(testing::contains(testing::readFile(folder.file("B.TXT")), "Ada Lovelace"));
  // Piped, too, the run writes no byte, and what went wrong still reaches KELVORIN.ERR.
  testing::writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=nowhere/B.TXT\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Grace Hopper"));
  auto result = testing::runBinary(folder.path(), {"--screen=none"}, testing::noFixedTime());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(testing::contains(testing::readFile(folder.file("KELVORIN.ERR")), "nowhere"));
}

TEST_F(Terminal, ShowDrawsATemplatedBulletinInItsColoursWithTheCallersTextLiteral) {
  VANDREL_SKIP_UNDER_WINE("its own terminal");
  // A caller whose name holds the codes of every board, and an escape an old line kept.
  testing::writeFile(folder.file("KELVORIN.CFG"),
                     "BBSNAME=Harbour\r\nOUTFILE=last.ans /ANSI\r\nTEMPLATE=last.ans art.ans\r\n");
  testing::writeFile(folder.file("art.ans"),
                     "\x1b[1;33mLast callers\r\n\x1b[1;36m{{NAME:28}}\x1b[0;32m{{LOCATION}}\r\n");
  testing::writeFile(
      folder.file("KELVORIN.1"),
      testing::crlf({testing::historyLine({.name = "@CLS@ |12 %UN", .from = "Here"}),
                     testing::historyLine({.name = "Old\x1b[2J", .from = "There"})}));
  start(std::string(VANDREL_BINARY) + " --show=LAST.ANS; echo shown; sleep 30");
  std::string pane = waitFor("shown");
  EXPECT_NE(pane.find("Last callers"), std::string::npos) << pane;
  EXPECT_NE(pane.find("@CLS@ |12 %UN"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Here"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Old"), std::string::npos) << "the escape cleared the pane:\n" << pane;
  // The template's colours as the terminal took them: yellow (33), cyan (36) and green (32).
  std::string coloured = tmux("capture-pane -p -e");
  auto colourBefore = [&](const std::string& text) {
    std::size_t at = coloured.find(text);
    std::size_t escape = at == std::string::npos ? at : coloured.rfind("\x1b[", at);
    return escape == std::string::npos ? std::string() : coloured.substr(escape, at - escape);
  };
  EXPECT_EQ(colourBefore("Last callers"), "\x1b[33m") << coloured;
  EXPECT_EQ(colourBefore("Old"), "\x1b[36m") << coloured;
  EXPECT_EQ(colourBefore("Here"), "\x1b[49m") << "green (32) on black first, then " << coloured;
  EXPECT_NE(coloured.find("\x1b[32m\x1b[49mHere"), std::string::npos) << coloured;
  // Into a pipe, the bulletin's own bytes.
  auto piped = testing::runBinary(folder.path(), {"--show=last.ans"}, testing::noFixedTime());
  EXPECT_EQ(piped.output.rfind("\x1b[1;33mLast callers\n", 0), 0u) << piped.output;
}

// A pipe bulletin as a board that reads pipe codes shows it: each |NN as the colour it sets.
std::string pipesAsAnsi(const std::string& bulletin) {
  std::string ansi;
  // Both colours are kept between codes because each code changes one of them while the sequence
  // written names both.
  int foreground = 7, background = 0;
  for (std::size_t at = 0; at < bulletin.size(); ++at) {
    // Needs two digits after the bar, both within the text; any other "|" is copied as it stands.
    if (bulletin[at] == '|' && at + 2 < bulletin.size() && std::isdigit(bulletin[at + 1]) &&
        std::isdigit(bulletin[at + 2])) {
      int code = (bulletin[at + 1] - '0') * 10 + (bulletin[at + 2] - '0');
      // 0 to 15 set the text colour and 16 to 23 the background. A higher code changes neither,
      // but is still taken out of the text.
      if (code < 16) foreground = code;
      if (code >= 16 && code < 24) background = code - 16;
      // Translates between two orders of the same eight colours: pipe codes count blue as 1 and
      // red as 4, ANSI the reverse.
      static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      // For |12 the foreground is 12: at least 8, so bold, and 12 & 7 is 4, which maps to 1. On
      // black that gives "\x1b[0;1;31;40m". The leading 0 clears the bold of an earlier code.
      ansi += "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") + "3" +
              std::to_string(kAnsi[foreground & 7]) + ";4" + std::to_string(kAnsi[background]) +
              "m";
      // With the loop's own step this passes the bar and both digits.
      at += 2;
      continue;
    }
    ansi += bulletin[at];
  }
  return ansi;
}

TEST_F(Terminal, BulletinsDrawnFromTheExampleTemplatesShowTheirArtAndTheirCallers) {
  const std::string templates = std::string(VANDREL_SOURCE_DIR) + "/examples/templates/";
  // Copied next to the configuration, so the TEMPLATE= lines can use bare names.
  for (const char* name : {"lastcall.ans", "lastcall.pip"}) {
    testing::writeFile(folder.file(name), testing::readFile(templates + name));
  }
  testing::writeFile(folder.file("KELVORIN.CFG"),
                     "BBSNAME=Test\r\nOUTFILE=FRAMED.ANS /ANSI\r\nOUTFILE=PIPED.TXT /PIPE\r\n"
                     "TEMPLATE=FRAMED.ANS lastcall.ans\r\nTEMPLATE=PIPED.TXT lastcall.pip\r\n");
  testing::writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // An older caller, so that the bulletins have two lines. The code in the name has to appear as
  // plain characters, which the "@" expected in column 11 checks: "Bob " starts in column 7.
  testing::writeFile(folder.file("KELVORIN.1"),
                     testing::crlf({testing::historyLine({.name = "Bob @CLS@", .from = "Town"})}));
  ASSERT_EQ(testing::runBinary(folder.path(), {}, testing::noFixedTime()).exitCode, 0);
  std::string framed = testing::readFile(folder.file("FRAMED.ANS"));
  EXPECT_EQ(framed.find("SAUCE"), std::string::npos) << "the art's SAUCE record is left out";
  // The terminal does not know pipe codes, so the bulletin is translated first; its characters
  // stay CP437 until iconv.
  testing::writeFile(folder.file("PIPED.ANS"),
                     pipesAsAnsi(testing::readFile(folder.file("PIPED.TXT"))));
  // Both in one terminal, one below the other: the second's rows begin at the ninth.
  start(
      "iconv -f CP437 -t UTF-8 FRAMED.ANS; echo; iconv -f CP437 -t UTF-8 PIPED.ANS; echo; "
      "echo shown; sleep 30");
  waitFor("shown");
  auto rows = cellsOf(tmux("capture-pane -p -e"));
  ASSERT_GE(rows.size(), 18u);
  struct Expected {
    std::size_t row, column;
    std::string glyph;
    int foreground;
    bool bold;
  };
  // The frame, the title, then the first caller's line and the second's in their stripes.
  const Expected cells[] = {
      {0, 0, "╔", 34, true},   {0, 77, "╗", 34, true}, {1, 2, "L", 37, true},
      {1, 18, "T", 37, true},  {4, 4, "1", 33, true},  {4, 7, "A", 37, true},
      {4, 33, "M", 37, false}, {5, 4, "2", 33, false}, {5, 7, "B", 36, false},
      {5, 11, "@", 36, false}, {6, 0, "╚", 34, true},
  };
  // Both templates are held to the same table, shifted by the row where each begins: the "╚" of
  // row 6 is looked for in rows 6 and 15.
  for (std::size_t first : {std::size_t{0}, std::size_t{9}}) {
    SCOPED_TRACE(first == 0 ? "FRAMED.ANS" : "PIPED.TXT");
    for (const Expected& cell : cells) {
      SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column));
      ASSERT_LT(first + cell.row, rows.size());
      // A row may be shorter than the column asked for, so a missing cell fails here before it is
      // read.
      ASSERT_LT(cell.column, rows[first + cell.row].size());
      const Cell& seen = rows[first + cell.row][cell.column];
      EXPECT_EQ(seen.glyph, cell.glyph);
      EXPECT_EQ(seen.foreground, cell.foreground);
      EXPECT_EQ(seen.bold, cell.bold);
    }
  }
}

}  // namespace
}  // namespace vandrel
