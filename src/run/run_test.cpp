// Complete runs in-process: the exits, the status texts and the routes of the error trap.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "console/screen_texts.hpp"
#include "console/terminal_console.hpp"
#include "run/sequence.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::FileOperation;
using testing::RunTest;

// The tests compare whole lines, time included, so they rely on the fixture's clock reading
// 09:05:00 on 03-07-2026 in run after run.
constexpr const char* kErrorLine62 = "Error  62  occurred at 09:05:00 on 03-07-2026!!";

class RunSequence : public RunTest {
 protected:
  // Compares the whole text but the colours of its first cell alone. Rows and columns count from
  // 1, with the frame's left edge in column 1.
  void expectText(int row, int column, const std::string& text, int foreground) {
    EXPECT_EQ(screen.textAt(row, column, text.size()), text) << "row " << row;
    EXPECT_EQ(screen.cell(row, column).foreground, foreground) << text;
    EXPECT_EQ(screen.cell(row, column).background, kBlue) << text;
  }
  std::map<std::string, std::string> folderNow() { return testing::folderContents(folder.path()); }
};

// A blank tail gives the default name, and a blank inside the tail belongs to the name. The byte
// 0x82, a small accented e in code page 437, stays as it is while the t between two of them is
// raised.
TEST(ConfigFileName, ComesFromTheWholeTailUpperCasedAndTrimmed) {
  EXPECT_EQ(configFileNameFrom(""), "KELVORIN.CFG");
  EXPECT_EQ(configFileNameFrom("   "), "KELVORIN.CFG");
  EXPECT_EQ(configFileNameFrom("  my.cfg  "), "MY.CFG");
  EXPECT_EQ(configFileNameFrom("a b.cfg"), "A B.CFG");
  EXPECT_EQ(configFileNameFrom("c:\\bbs\\\x82t\x82.cfg"), "C:\\BBS\\\x82T\x82.CFG");
}

TEST_F(RunSequence, MissingConfigurationIsNamedBeforeAnyScreenAndLogged) {
  run("  my.cfg  ");
  EXPECT_EQ(screen.unplacedOutput(), "Input file not found: MY.CFG !!\n");
  // The whole folder is compared, so a stray file would fail the test too. The message has the
  // name in capitals, while the detail line has the path as typed, which is the one the run tried
  // to open.
  EXPECT_EQ(folderNow(), (std::map<std::string, std::string>{
                             {"KELVORIN.ERR",
                              "Stopped at 09:05:00 on 03-07-2026: Input file not found: MY.CFG "
                              "!!\r\n  reading " +
                                  folder.file("my.cfg") + ": No such file or directory\r\n"}}));
  ASSERT_EQ(systemLog.lines.size(), 1u);
  EXPECT_EQ(systemLog.lines[0].severity, Severity::Error);
  EXPECT_EQ(systemLog.lines[0].text,
            "no caller read: not recorded: Input file not found: MY.CFG !! (reading " +
                folder.file("my.cfg") + ": No such file or directory); configuration " +
                folder.file("my.cfg"));
  EXPECT_EQ(keys.waits, 0);
}

TEST_F(RunSequence, ConfigurationIsFoundAsTypedThenInAnyCase) {
  testing::writeFile(folder.file("my.cfg"), "OUTFILE=B.TXT\r\n");
  // No drop file is there yet. Getting as far as the complaint about DOOR.SYS shows that the
  // configuration was found and read.
  run("my.cfg");
  EXPECT_EQ(screen.unplacedOutput(),
            "You MUST run Vandrel from the directory where DOOR.SYS is located!\n");
  EXPECT_TRUE(testing::contains(file("KELVORIN.ERR"), "\r\n  no DOOR.SYS, DOOR32.SYS"));
  // Both spellings in the folder: the one typed.
  writeCaller("Ada Lovelace");
  testing::writeFile(folder.file("MY.CFG"), "OUTFILE=UPPER.TXT\r\n");
  run("my.cfg");
  EXPECT_TRUE(exists("B.TXT"));
  EXPECT_FALSE(exists("UPPER.TXT"));
  std::filesystem::remove(folder.file("my.cfg"));
  // The caller differs from the one before in these runs, so that the check for repeat callers
  // cannot keep the bulletin from being written.
  writeCaller("Grace Hopper");
  run("my.cfg");
  EXPECT_TRUE(exists("UPPER.TXT"));
  // A folder of each spelling: the file is found where it is.
  testing::writeFile(folder.file("bbs/x.cfg"), "OUTFILE=LOWER.TXT\r\n");
  // The empty BBS folder is a decoy: the search must not settle on it when the file is in bbs.
  std::filesystem::create_directory(folder.file("BBS"));
  writeCaller("Alan Turing");
  run("bbs/x.cfg");
  EXPECT_TRUE(exists("LOWER.TXT"));
  testing::writeFile(folder.file("BBS/Y.CFG"), "OUTFILE=CAPITALS.TXT\r\n");
  writeCaller("Ada Lovelace");
  // Now the folder typed exists but does not hold the file, so the search has to go on to the
  // folder of the other spelling.
  run("bbs/Y.CFG");
  EXPECT_TRUE(exists("CAPITALS.TXT"));
}

TEST_F(RunSequence, ConfigurationStopsBlinkRedAtRowTwentyWithoutPause) {
  writeCaller("Ada Lovelace");
  writeConfig({"OUTFILE=B.TXT", ";comment"});
  run();
  // Colour 4 is red and adding 16 makes it blink, so the cell is expected to hold 20.
  const int blinkingRed = 16 + 4;
  expectText(20, 10, "Unknown Line: ;comment", blinkingRed);
  // Still yellow, because the run stopped inside this step. A step that is finished turns bright
  // white, as the test of a whole commit expects.
  expectText(4, 29, "Reading Config File...", kYellow);
  EXPECT_EQ(keys.waits, 0);

  // A long line is cut inside the frame, its start kept; the frame stays whole.
  writeConfig({std::string(70, 'x')});
  run();
  // The 14 characters of "Unknown Line: ", 53 of the line and 3 dots make 70, which fill columns
  // 10 to 79. The 71st character read is the frame's right edge in column 80.
  EXPECT_EQ(screen.textAt(20, 10, 71), "Unknown Line: " + std::string(53, 'x') + "...\xB3");
  // A text that ran past the edge would spill into the next row, so that row must still begin with
  // the frame and a blank.
  EXPECT_EQ(screen.textAt(21, 1, 2), "\xB3 ");

  writeConfig({});
  run();
  expectText(20, 10, "No 'OUTFILE=' specified!", blinkingRed);
  // Each stop is logged with what stopped it; nothing else is written.
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Stopped at 09:05:00 on 03-07-2026: Unknown Line: ;comment\r\n"
            "  KELVORIN.CFG line 2\r\n"
            "Stopped at 09:05:00 on 03-07-2026: Unknown Line: " +
                std::string(53, 'x') +
                "...\r\n"
                "  KELVORIN.CFG line 1\r\n"
                "Stopped at 09:05:00 on 03-07-2026: No 'OUTFILE=' specified!\r\n"
                "  KELVORIN.CFG\r\n");
  // The three are the drop file, the configuration and the log: no history and no bulletin came of
  // the stopped runs.
  EXPECT_EQ(folderNow().size(), 3u);
  ASSERT_EQ(systemLog.lines.size(), 3u);
  EXPECT_EQ(systemLog.lines[0].text,
            "no caller read: not recorded: Unknown Line: ;comment (KELVORIN.CFG line 2); "
            "configuration " +
                folder.file("KELVORIN.CFG"));
}

TEST_F(RunSequence, CommitReplacesHistoriesAndEndsWithAllDone) {
  writeConfig({"BBSNAME=Test", "OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  expectText(4, 29, "Reading Config File...", kBrightWhite);
  expectText(8, 27, "Reading Last Caller data...", kBrightWhite);
  expectText(12, 15, "Writing File B.TXT", kBrightWhite);
  expectText(21, 36, "All done!", kYellow);
  EXPECT_EQ(screen.cursor().row, 23);
  EXPECT_EQ(screen.cursor().column, 1);
  EXPECT_EQ(keys.waits, 1);
  // With no earlier history there is nothing to carry over, so the file is exactly the new entry
  // and its line end.
  EXPECT_EQ(file("KELVORIN.1"), testing::kAdaPlainEntry + "\r\n");
  EXPECT_EQ(file("KELVORIN.2"), testing::kAdaNodeEntry + "\r\n");
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_FALSE(exists("KELVORIN.ERR"));
}

// What a terminal has been sent when the pause begins: a board that relays the program's output
// only while it runs loses whatever comes later.
struct PauseWatch : KeyPress {
  std::FILE* out = nullptr;
  std::vector<long> sentAtPause;
  // The stream's position is the count of bytes written up to the pause. Returning at once stands
  // in for the key press, so the test does not wait.
  bool waitForKey(std::chrono::milliseconds) override {
    std::fflush(out);
    sentAtPause.push_back(std::ftell(out));
    return true;
  }
};

TEST_F(RunSequence, EveryByteOfTheScreenIsSentBeforeThePause) {
  writeCaller("Ada Lovelace");
  // The two values lead to the two exits that pause: the first records the caller, the second
  // leaves the files unchanged because the caller is excluded.
  for (const char* exclude : {"EXCLUDE=NONE", "EXCLUDE=Ada Lovelace"}) {
    SCOPED_TRACE(exclude);
    writeConfig({exclude, "OUTFILE=B.TXT"});
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    PauseWatch watch;
    watch.out = out;
    {
      // The inner block destroys the console before the file is measured, so bytes its destructor
      // might write count as sent after the pause.
      TerminalConsole terminal(out, ScreenBytes::Utf8);
      runProgram(Platform{files, clock, terminal, watch, systemLog}, "");
    }
    std::fseek(out, 0, SEEK_END);
    long sent = std::ftell(out);
    std::fclose(out);
    ASSERT_EQ(watch.sentAtPause.size(), 1u);
    EXPECT_GT(sent, 0);
    EXPECT_EQ(watch.sentAtPause[0], sent) << "bytes written after the pause";
  }
}

TEST_F(RunSequence, UnchangedExitCentresTheReasonAndTouchesNothing) {
  writeConfig({"EXCLUDE=sysop", "OUTFILE=B.TXT"});
  writeCaller("SysOp");
  // Taken once the configuration and the drop file are written, so a difference at the end can
  // only come from the run.
  auto before = folderNow();
  run();
  expectText(8, 27, "Reading Last Caller data...", kBrightWhite);
  // This text has 24 characters from column 28 and the next has 28 from column 26. Both have their
  // middle between columns 39 and 40, which is the centring the test is named for.
  expectText(15, 28, "Output Files Unchanged..", kYellow);
  expectText(16, 26, "Person marked as 'EXCLUDE'..", kBrightWhite);
  // The run ends with the cursor below the frame, where the shell goes on.
  EXPECT_TRUE(screen.ended());
  EXPECT_EQ(screen.cursor().row, kBelowFrameRow);
  EXPECT_EQ(screen.cursor().column, 1);
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(folderNow(), before);
}

TEST_F(RunSequence, GeneralRouteShowsAndLogsTheErrorLine) {
  writeConfig({"OUTFILE=B.TXT"});
  // Fourteen lines are one fewer than the drop file needs, the nearest miss there is.
  testing::writeFile(folder.file("DOOR.SYS"), testing::crlf(std::vector<std::string>(14, "x")));
  // The log ends with the DOS end-of-file mark 0x1A. The content expected below no longer has it:
  // the new lines take its place, since a reader that stops at the mark would not see lines behind
  // it.
  testing::writeFile(folder.file("KELVORIN.ERR"), "earlier line\r\n\x1A");
  run();
  expectText(9, 1, kErrorLine62, kYellow);
  EXPECT_EQ(file("KELVORIN.ERR"), std::string("earlier line\r\n") + kErrorLine62 +
                                      "\r\n  DOOR.SYS has 14 lines, 15 needed\r\n");
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_FALSE(exists("B.TXT"));
  EXPECT_EQ(keys.waits, 0);
}

TEST_F(RunSequence, GeneralRouteGivesUpTheWorkingCopiesAndKeepsTheHistories) {
  // The folder NOWHERE does not exist, so the bulletin fails while it is being written, before the
  // commit. The old histories must therefore come through byte for byte.
  writeConfig({"OUTFILE=NOWHERE/B.TXT"});
  writeCaller("Ada Lovelace");
  testing::writeFile(folder.file("KELVORIN.1"), "old plain\r\n");
  testing::writeFile(folder.file("KELVORIN.2"), "old node\r\n");
  run();
  // The screen names the bulletin that failed; the log says which file and why.
  expectText(12, 15, "Writing File NOWHERE/B.TXT", kYellow);
  expectText(13, 1, "Error  76  occurred at 09:05:00 on 03-07-2026!!", kYellow);
  EXPECT_EQ(file("KELVORIN.1"), "old plain\r\n");
  EXPECT_EQ(file("KELVORIN.2"), "old node\r\n");
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_EQ(file("KELVORIN.ERR"), "Error  76  occurred at 09:05:00 on 03-07-2026!!\r\n  writing " +
                                      folder.file("NOWHERE/B.TXT") +
                                      ": No such file or directory\r\n");
  ASSERT_EQ(systemLog.lines.size(), 1u);
  EXPECT_EQ(systemLog.lines[0].text, "node 2, \"Ada Lovelace\": not recorded: Error 76: writing " +
                                         folder.file("NOWHERE/B.TXT") +
                                         ": No such file or directory; configuration " +
                                         folder.file("KELVORIN.CFG"));
}

TEST_F(RunSequence, PlainNodeBulletinRouteNamesTheFileAndGivesUpTheWorkingCopies) {
  // The same kind of failure as in the test before, but on a /NODE bulletin, which takes another
  // route: "Bad File Name" with the name as the configuration spells it, and a "Stopped" line in
  // the log in the place of an error line.
  writeConfig({"OUTFILE=A.TXT", "OUTFILE=nowhere\\b.txt /NODE"});
  writeCaller("Ada Lovelace");
  testing::writeFile(folder.file("KELVORIN.1"), "old plain\r\n");
  run();
  expectText(18, 10, "Bad File Name:  nowhere\\b.txt!!", kYellow);
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Stopped at 09:05:00 on 03-07-2026: Bad File Name:  nowhere\\b.txt!!\r\n  writing " +
                folder.file("nowhere\\b.txt") + ": No such file or directory\r\n");
  EXPECT_EQ(file("KELVORIN.1"), "old plain\r\n");
  EXPECT_FALSE(exists("A.TXT")) << "no bulletin takes its place unless every one does";
  EXPECT_EQ(keys.waits, 0);
}

TEST_F(RunSequence, FailureOfTheTrapItselfEndsWithAFatalReport) {
  writeConfig({"OUTFILE=B.TXT"});
  testing::writeFile(folder.file("DOOR.SYS"), "too short\r\n");
  // Two failures meet here: the short drop file gives error 62, and logging it gives error 61
  // because the rule refuses the append. With the system log off as well, the screen is the last
  // place left for a report.
  files.rule =
      testing::failOn(FileOperation::OpenForAppending, "KELVORIN.ERR", FailureNumber::DiskFull);
  systemLog.takes = false;
  run();
  expectText(9, 1, kErrorLine62, kYellow);
  EXPECT_EQ(screen.textAt(10, 1, 46), "Fatal: error 61 while handling error 62; run e");
  EXPECT_FALSE(exists("KELVORIN.ERR"));

  // Where the system log takes the run's line, that line carries both failures.
  systemLog.takes = true;
  run();
  // Row 10 shows just the frame's edge and 45 blanks: the fatal report is not printed when the
  // system log has taken the line.
  EXPECT_EQ(screen.textAt(10, 1, 46), std::string(46, ' ').replace(0, 1, "\xB3"));
  // One line, though two runs were made, because the first ran while the system log took nothing.
  ASSERT_EQ(systemLog.lines.size(), 1u);
  EXPECT_EQ(
      systemLog.lines[0].text,
      "no caller read: not recorded: Error 62: DOOR.SYS has 1 line, 15 needed; no error log "
      "took it: Error 61: appending to KELVORIN.ERR: a failure the test made; configuration " +
          folder.file("KELVORIN.CFG"));
}

TEST_F(RunSequence, AHistoryMadeOrReplacedMeanwhileIsNeverReplacedAgain) {
  // Another run beside this one (its lock file removed under it) commits first: this run puts
  // nothing in place, whether the histories were there when it read them or not.
  for (bool there : {true, false}) {
    SCOPED_TRACE(there ? "histories there" : "no histories yet");
    std::filesystem::remove(folder.file("KELVORIN.1"));
    std::filesystem::remove(folder.file("KELVORIN.2"));
    std::filesystem::remove(folder.file("KELVORIN.ERR"));
    writeConfig({"OUTFILE=B.TXT"});
    writeCaller("Ada Lovelace");
    if (there) testing::writeFile(folder.file("KELVORIN.1"), "old plain\r\n");
    // The rule is used as a hook, not to make a failure. It acts when the run starts to write its
    // commit record, after the histories were read and before the first rename, and returning
    // nothing lets the operation go on.
    files.rule = [&](const FileOperation& operation) -> std::optional<FailureNumber> {
      if (operation.kind == FileOperation::StartReplacing && operation.name == "KELVORIN.JNL") {
        testing::writeFile(folder.file("OTHER"), "another run's\r\n");
        // Renaming a second file over the history gives the name a different file, as another
        // run's commit would. Writing into the old file could leave its identity the same, and
        // identity is what the run compares with the file it read.
        std::filesystem::rename(folder.file("OTHER"), folder.file("KELVORIN.1"));
      }
      return std::nullopt;
    };
    run();
    EXPECT_TRUE(screen.contains("Error  57  occurred"));
    EXPECT_EQ(file("KELVORIN.1"), "another run's\r\n");
    EXPECT_FALSE(exists("KELVORIN.2"));
    EXPECT_FALSE(exists("B.TXT"));
    EXPECT_TRUE(testing::contains(file("KELVORIN.ERR"), "KELVORIN.1: another run replaced it"));
    EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  }
}

TEST_F(RunSequence, FailedCommitKeepsTheOldHistory) {
  writeConfig({"OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  testing::writeFile(folder.file("KELVORIN.1"), "old plain\r\n");
  testing::writeFile(folder.file("KELVORIN.2"), "old node\r\n");
  // Closing is where buffered bytes may first fail to reach the disk, so the new history has to be
  // closed without failure before it may replace the old one. Here that close fails, and neither
  // history changes.
  files.rule =
      testing::failOn(FileOperation::Close, std::string("KELVORIN.1") + testing::kReplacementMark,
                      FailureNumber::DeviceIo);
  run();
  expectText(23, 1, "Error  57  occurred at 09:05:00 on 03-07-2026!!", kBrightWhite);
  EXPECT_EQ(file("KELVORIN.1"), "old plain\r\n");
  EXPECT_EQ(file("KELVORIN.2"), "old node\r\n");
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "the working copies are given up";
  EXPECT_FALSE(exists("B.TXT")) << "the bulletins follow the histories";
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Error  57  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  closing KELVORIN.1 (new): a failure the test made\r\n");
}

TEST_F(RunSequence, HistoryDirHoldsTheHistoriesTheLockAndTheLog) {
  std::filesystem::create_directory(folder.file("shared"));
  writeConfig({"HISTORYDIR=shared", "OUTFILE=B.TXT /NODE"});
  writeCaller("Ada Lovelace");
  // Only the shared folder holds an old history. Finding "Old Caller" in the bulletin below
  // therefore proves that the history was read from there.
  testing::writeFile(folder.file("shared/KELVORIN.2"), "Old Caller\r\n");
  run();
  expectText(21, 36, "All done!", kYellow);
  // rfind from position 0 can match only at the start, so this checks that the new caller stands
  // first in the history.
  EXPECT_EQ(file("shared/KELVORIN.2").rfind("Ada Lovelace", 0), 0u);
  EXPECT_TRUE(exists("shared/KELVORIN.1"));
  EXPECT_TRUE(exists("shared/KELVORIN.LCK"));
  EXPECT_NE(file("B.TXT").find("Old Caller"), std::string::npos);
  for (const char* own : {"KELVORIN.1", "KELVORIN.2", "KELVORIN.LCK"}) {
    EXPECT_FALSE(exists(own)) << own << " in the run's folder";
  }

  // A failure is logged beside the histories, the drop file still read in the run's folder.
  testing::writeFile(folder.file("DOOR.SYS"), "too short\r\n");
  run();
  EXPECT_EQ(file("shared/KELVORIN.ERR"),
            kErrorLine62 + std::string("\r\n  DOOR.SYS has 1 line, 15 needed\r\n"));
  EXPECT_FALSE(exists("KELVORIN.ERR"));

  // A folder that is not there is named, and the failure logged in the run's own folder.
  writeConfig({"HISTORYDIR=missing", "OUTFILE=B.TXT"});
  writeCaller("Grace Hopper");
  run();
  expectText(20, 10, "History folder not found: missing", kBlinkingRed);
  expectText(21, 1, "Error  76  occurred at 09:05:00 on 03-07-2026!!", kBlinkingRed);
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Error  76  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  HISTORYDIR= " +
                folder.file("missing") + ": no such folder (or it cannot be reached)\r\n");
  // The failed run leaves the folder of the earlier configuration alone: Grace Hopper was not
  // recorded there, and Ada Lovelace is still the newest entry.
  EXPECT_EQ(file("shared/KELVORIN.2").rfind("Ada Lovelace", 0), 0u);
}

}  // namespace
}  // namespace vandrel
