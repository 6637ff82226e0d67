// The history files through complete runs: what each working copy takes from its history file,
// and what the commit makes of both.
#include "history/history_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::crlf;
using testing::FileOperation;
using testing::RunTest;

// Lines numbered from 1, so a test can tell which ones were kept; a count of 0 gives none.
std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

// The new entry goes on top: histories run from the newest caller to the oldest.
std::vector<std::string> withNew(const std::string& entry, std::vector<std::string> older) {
  older.insert(older.begin(), entry);
  return older;
}

// Runs the whole program over histories of a chosen length, with one plain bulletin and the caller
// Ada Lovelace.
class HistoryFiles : public RunTest {
 protected:
  void writeHistories(int plainLines, int nodeLines) {
    testing::writeFile(folder.file("KELVORIN.1"), crlf(numbered("plain ", plainLines)));
    testing::writeFile(folder.file("KELVORIN.2"), crlf(numbered("node ", nodeLines)));
  }
  void runWith(const std::string& numKeepLine) {
    std::vector<std::string> config = {"OUTFILE=B.TXT"};
    // An empty line leaves NUMKEEP out of the configuration, which must mean no limit.
    if (!numKeepLine.empty()) config.push_back(numKeepLine);
    writeConfig(config);
    writeCaller("Ada Lovelace");
    run();
  }
};

struct KeepCase {
  const char* numKeep;  // the NUMKEEP line, or none
  int historyLines;
  // Counts the new entry too, so one less than this is left for older ones.
  int resultLines;
};

// The limit includes the new entry: NUMKEEP=5 over 10 lines keeps 4 of them, NUMKEEP=1 none.
// Without NUMKEEP, or with -3 or 2.5, everything stays, so 4 lines become 5.
TEST_F(HistoryFiles, NumKeepBoundsEachFileOnItsOwn) {
  const KeepCase cases[] = {
      {"NUMKEEP=1", 3, 1},  {"NUMKEEP=2", 0, 1}, {"NUMKEEP=2", 5, 2},  {"NUMKEEP=5", 2, 3},
      {"NUMKEEP=5", 10, 5}, {"", 10, 11},        {"NUMKEEP=-3", 4, 5}, {"NUMKEEP=2.5", 4, 5},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(std::string(c.numKeep) + " over " + std::to_string(c.historyLines));
    writeHistories(c.historyLines, c.historyLines);
    runWith(c.numKeep);
    auto older = numbered("plain ", c.resultLines - 1);
    EXPECT_EQ(file("KELVORIN.1"), crlf(withNew(testing::kAdaPlainEntry, older)));
    EXPECT_EQ(file("KELVORIN.2"),
              crlf(withNew(testing::kAdaNodeEntry, numbered("node ", c.resultLines - 1))));
  }
  // Histories of different length under one limit: the 3 plain lines all stay, of the 7 node lines
  // only 4.
  writeHistories(3, 7);
  runWith("NUMKEEP=5");
  EXPECT_EQ(file("KELVORIN.1"), crlf(withNew(testing::kAdaPlainEntry, numbered("plain ", 3))));
  EXPECT_EQ(file("KELVORIN.2"), crlf(withNew(testing::kAdaNodeEntry, numbered("node ", 4))));
}

// Lines needn't have the layout of an entry to be carried over, and an empty one counts as a line.
// A last line without an end gets one, and from a Ctrl-Z on nothing is taken.
TEST_F(HistoryFiles, LinesPassThroughUnchangedUpToACtrlZ) {
  testing::writeFile(folder.file("KELVORIN.1"), "\r\nany, layout\r\nlast without end");
  testing::writeFile(folder.file("KELVORIN.2"),
                     "kept\r\n\x1A"
                     "dropped\r\n");
  runWith("");
  EXPECT_EQ(file("KELVORIN.1"),
            crlf({testing::kAdaPlainEntry, "", "any, layout", "last without end"}));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, "kept"}));
}

// The first run finds no history files, the second finds empty ones; both must give the same
// result and report no error.
TEST_F(HistoryFiles, FirstRunAndEmptyHistoriesStartWithTheNewEntry) {
  runWith("");
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry}));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  writeHistories(0, 0);
  runWith("");
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry}));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  EXPECT_FALSE(exists("KELVORIN.ERR"));
}

TEST_F(HistoryFiles, AMissingHistoryFileCountsAsEmptyAndTheOtherIsStillCopied) {
  testing::writeFile(folder.file("KELVORIN.2"), crlf({"node 1", "node 2"}));
  runWith("");
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry}));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, "node 1", "node 2"}));
  EXPECT_FALSE(exists("KELVORIN.ERR"));
}

// A history that can't be read costs only itself and the bulletin built on it. The run goes on
// with the other pair, then reports the error in KELVORIN.ERR and on the screen.
TEST_F(HistoryFiles, AnUnreadableHistoryIsReportedAndKeepsItselfAndItsBulletins) {
  struct Case {
    // Opening and reading fail at different points of the run but must have the same outcome,
    // except for the verb in the report.
    FileOperation::Kind kind;
    const char* history;
    const char* keptBulletin;  // built on that history
    const char* newBulletin;   // built on the other
  };
  const Case cases[] = {
      {FileOperation::Read, "KELVORIN.1", "B.TXT", "N.TXT"},
      {FileOperation::OpenForReading, "KELVORIN.1", "B.TXT", "N.TXT"},
      {FileOperation::Read, "KELVORIN.2", "N.TXT", "B.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.history) + (c.kind == FileOperation::Read ? " read" : " open"));
    writeHistories(3, 3);
    testing::writeFile(folder.file("B.TXT"), "old B\r\n");
    testing::writeFile(folder.file("N.TXT"), "old N\r\n");
    // Removed so that the report compared below can only come from this case's run.
    std::remove(folder.file("KELVORIN.ERR").c_str());
    // Taken before the run, to show afterwards that the history is unchanged to the byte.
    std::string old = file(c.history);
    files.rule = testing::failOn(c.kind, c.history, FailureNumber::DeviceIo);
    writeConfig({"OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE"});
    writeCaller("Ada Lovelace");
    run();
    EXPECT_EQ(file(c.history), old);
    std::string other = std::string(c.history) == "KELVORIN.1" ? "KELVORIN.2" : "KELVORIN.1";
    EXPECT_EQ(file(other), other == "KELVORIN.1"
                               ? crlf(withNew(testing::kAdaPlainEntry, numbered("plain ", 3)))
                               : crlf(withNew(testing::kAdaNodeEntry, numbered("node ", 3))));
    // The first letter of the bulletin's name, B or N, picks the old text written above.
    EXPECT_EQ(file(c.keptBulletin), std::string("old ") + c.keptBulletin[0] + "\r\n");
    EXPECT_NE(file(c.newBulletin).find("Ada Lovelace"), std::string::npos);
    EXPECT_EQ(file("KELVORIN.ERR"),
              "Error  57  occurred at 09:05:00 on 03-07-2026!!\r\n  " +
                  std::string(c.kind == FileOperation::Read ? "reading " : "opening ") + c.history +
                  ": a failure the test made\r\n");
    EXPECT_EQ(screen.textAt(9, 1, 47), "Error  57  occurred at 09:05:00 on 03-07-2026!!");
    EXPECT_EQ(screen.textAt(21, 26, 30), "Not all done: see KELVORIN.ERR");
    // The working copy of the failed history must be gone as well, not left beside it.
    EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  }
}

// Unlike a history that can't be read, a copy that can't be written stops the whole run: neither
// history changes, the bulletin keeps its old text, and the report names the file being written.
TEST_F(HistoryFiles, AWorkingCopyThatCannotBeWrittenEndsTheRunWithoutTouchingABulletin) {
  // Enough older entries that the working copy is written while they are copied.
  std::vector<std::string> many(3000, std::string(60, 'x'));
  // 3000 lines of 62 bytes with their ends, about 186 KB.
  testing::writeFile(folder.file("KELVORIN.1"), crlf(many));
  testing::writeFile(folder.file("B.TXT"), "old B\r\n");
  std::string old = file("KELVORIN.1");
  // The mark after the name limits the failure to the replacement being written; KELVORIN.1 itself
  // can still be read.
  files.rule =
      testing::failOn(FileOperation::Write, std::string("KELVORIN.1") + testing::kReplacementMark,
                      FailureNumber::DiskFull);
  runWith("");
  EXPECT_EQ(file("KELVORIN.1"), old);
  // The other history didn't exist before, and the ended run must not create it.
  EXPECT_FALSE(exists("KELVORIN.2"));
  EXPECT_EQ(file("B.TXT"), "old B\r\n");
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Error  61  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  writing KELVORIN.1 (new): a failure the test made\r\n");
  EXPECT_EQ(screen.textAt(21, 36, 9), std::string(9, ' ')) << "no All done!";
}

}  // namespace
}  // namespace vandrel
