// Whole bulletins, byte for byte, from complete runs over a history of callers.
#include "run/bulletin_phase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "console/screen_texts.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::crlf;
using testing::FileOperation;
using testing::RunTest;

// Newest caller first, with the name from column 1, the time from 29, the date from 37 and the
// place from 44. The blank line in the middle is there because the bulletins have to carry it
// over.
const std::vector<std::string> kOldPlain = {
    "Grace Hopper                21:14   03-06  Arlington, VA",
    "",
    "Alan Turing                 19:02   03-06  Wilmslow",
};
const std::vector<std::string> kOldNode = {
    "Grace Hopper                21:14   03-06   3     Arlington, VA",
    "",
    "Alan Turing                 19:02   03-06   1     Wilmslow",
};

// The working copy of KELVORIN.1, as the faulty file system names what is written to replace it.
const std::string kPlainCopy = std::string("KELVORIN.1") + testing::kReplacementMark;

std::string rule(std::size_t width, char c) {
  return std::string(width, c);
}

// The title box of "Test BBS", 27 blanks in, and of an empty name, 31 blanks in; then the two
// blank lines before the column headers.
const std::string kTestBox = rule(26, '\xC4');
// Between the borders stand a blank, the 16 characters of "Last Callers to ", the name and a
// blank: 1 + 16 + 8 + 1 = 26. The indent is half of what that width leaves of 80 columns, (80 -
// 26) / 2 = 27. kTestBox has to stay above the titles, since these constants are built in the
// order they are defined.
const std::vector<std::string> kPlainTitle = {
    "",
    rule(27, ' ') + "\xDA" + kTestBox + "\xBF",
    rule(27, ' ') + "\xB3 Last Callers to Test BBS \xB3",
    rule(27, ' ') + "\xC0" + kTestBox + "\xD9",
    "",
    "",
};
// The @ codes do not count in the centring: 27 blanks come before @1F@, as many as in the title
// without codes. The blank lines around the box carry no code.
const std::vector<std::string> kCodedTitle = {
    "",
    rule(27, ' ') + "@1F@\xDA" + kTestBox + "\xBF@0F@",
    rule(27, ' ') + "@1F@\xB3 Last Callers to Test BBS \xB3@0F@",
    rule(27, ' ') + "@1F@\xC0" + kTestBox + "\xD9@0F@",
    "",
    "",
};
const std::string kPlainHeader = "NAME                        TIME    DATE   WHERE FROM";
const std::string kNodeHeader = "NAME                        TIME    DATE   NODE  WHERE FROM";
// The parts add up to 25 + 2 + 6 + 2 + 6 + 2 + 35 = 78 characters; the node form ends in 4 + 2 +
// 30 instead of 35 and is 79 long.
const std::string kPlainRule =
    rule(25, '\xCD') + "  " + rule(6, '\xCD') + "  " + rule(6, '\xCD') + "  " + rule(35, '\xCD');
const std::string kNodeRule = rule(25, '\xCD') + "  " + rule(6, '\xCD') + "  " + rule(6, '\xCD') +
                              "  " + rule(4, '\xCD') + "  " + rule(30, '\xCD');

const std::vector<std::string> kEmptyNameTitle = {
    "",
    rule(31, ' ') + "\xDA" + rule(18, '\xC4') + "\xBF",
    rule(31, ' ') + "\xB3 Last Callers to  \xB3",
    rule(31, ' ') + "\xC0" + rule(18, '\xC4') + "\xD9",
    "",
    "",
};
const std::vector<std::string> kEmptyNameCodedTitle = {
    "",
    rule(31, ' ') + "@1F@\xDA" + rule(18, '\xC4') + "\xBF@0F@",
    rule(31, ' ') + "@1F@\xB3 Last Callers to  \xB3@0F@",
    rule(31, ' ') + "@1F@\xC0" + rule(18, '\xC4') + "\xD9@0F@",
    "",
    "",
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

class Bulletins : public RunTest {
 protected:
  void writeHistory() {
    testing::writeFile(folder.file("KELVORIN.1"), crlf(kOldPlain));
    testing::writeFile(folder.file("KELVORIN.2"), crlf(kOldNode));
  }
};

// The eight cases are the plain and the node list, with and without @ codes, with and without the
// @CLS@ and @PAUSE@ lines. Comparing whole files fixes the line ends and the order of the parts
// too.
TEST_F(Bulletins, EachFormByteForByte) {
  const std::vector<std::string> plainList = {
      "Ada Lovelace                09:05   03-07  Media, PA",
      "Grace Hopper                21:14   03-06  Arlington, VA",
      "",
      "Alan Turing                 19:02   03-06  Wilmslow",
  };
  const std::vector<std::string> nodeList = {
      "Ada Lovelace                09:05   03-07   2     Media, PA",
      "Grace Hopper                21:14   03-06   3     Arlington, VA",
      "",
      "Alan Turing                 19:02   03-06   1     Wilmslow",
  };
  // With /@CODE every list line starts with @0B@, so the blank one becomes a line that holds just
  // the code.
  const std::vector<std::string> codedList = {
      "@0B@Ada Lovelace                09:05   03-07  Media, PA",
      "@0B@Grace Hopper                21:14   03-06  Arlington, VA",
      "@0B@",
      "@0B@Alan Turing                 19:02   03-06  Wilmslow",
  };
  const std::vector<std::string> codedNodeList = {
      "@0B@Ada Lovelace                09:05   03-07   2     Media, PA",
      "@0B@Grace Hopper                21:14   03-06   3     Arlington, VA",
      "@0B@",
      "@0B@Alan Turing                 19:02   03-06   1     Wilmslow",
  };
  const std::vector<std::string> cls = {"@CLS@"}, pause = {"", "@PAUSE@"};
  const std::vector<std::string> plainColumns = {kPlainHeader, kPlainRule};
  const std::vector<std::string> nodeColumns = {kNodeHeader, kNodeRule};
  const std::vector<std::string> codedColumns = {"@0F@" + kPlainHeader, "@0C@" + kPlainRule};
  const std::vector<std::string> codedNodeColumns = {"@0F@" + kNodeHeader, "@0C@" + kNodeRule};
  struct Case {
    const char* switches;
    std::vector<std::string> lines;
  };
  // The sixth case leaves out the blank between two switches and the last one writes them in small
  // letters; both have to be read like the usual spelling.
  const Case cases[] = {
      {"", joined({kPlainTitle, plainColumns, plainList})},
      {"/@CLS /@PAUSE", joined({cls, kPlainTitle, plainColumns, plainList, pause})},
      {"/NODE", joined({kPlainTitle, nodeColumns, nodeList})},
      {"/NODE /@CLS /@PAUSE", joined({cls, kPlainTitle, nodeColumns, nodeList, pause})},
      {"/@CODE", joined({kCodedTitle, codedColumns, codedList})},
      {"/@CODE /@CLS/@PAUSE", joined({cls, kCodedTitle, codedColumns, codedList, pause})},
      {"/@CODE /NODE", joined({kCodedTitle, codedNodeColumns, codedNodeList})},
      {"/@code /node /@cls /@pause",
       joined({cls, kCodedTitle, codedNodeColumns, codedNodeList, pause})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    // Written again for each case: the run before has put Ada Lovelace on top of the histories,
    // and with her still there the next run would count as a repeat and leave bull.txt as it was.
    writeHistory();
    writeConfig({"BBSNAME=Test BBS", std::string("OUTFILE=bull.txt ") + c.switches});
    writeCaller("Ada Lovelace");
    run();
    EXPECT_EQ(file("bull.txt"), crlf(c.lines));
  }
}

// Name and content come from different lines: the file keeps the spelling B.TXT, but holds the
// node columns of the last line.
TEST_F(Bulletins, TwoLinesNamingOneFileInTwoCasesWriteOneFileTheLaterLines) {
  // Names are found whatever their case: one bulletin, whether it is there already or not.
  for (bool there : {false, true}) {
    SCOPED_TRACE(there ? "there already" : "a new bulletin");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::filesystem::remove_all(entry);
    }
    writeConfig({"BBSNAME=Test BBS", "OUTFILE=B.TXT", "OUTFILE=b.txt /NODE"});
    writeCaller("Ada Lovelace");
    writeHistory();
    if (there) testing::writeFile(folder.file("B.TXT"), "old\r\n");
    run();
    EXPECT_TRUE(exists("B.TXT"));
    EXPECT_FALSE(exists("b.txt"));
    EXPECT_TRUE(testing::contains(file("B.TXT"), kNodeHeader)) << "the later line's content";
  }
}

TEST_F(Bulletins, TitleBoxFitsEmptyAndFullNames) {
  struct Case {
    std::string name;
    std::vector<std::string> box;
  };
  // The width inside the box is 18 plus the length of the name, so 18, 68 and 24, and the indent
  // (80 - width) / 2 gives 31, 6 and 28. The two blanks before Lead belong to the name and count
  // in its length.
  const Case cases[] = {
      {"",
       {rule(31, ' ') + "@1F@\xDA" + rule(18, '\xC4') + "\xBF@0F@",
        rule(31, ' ') + "@1F@\xB3 Last Callers to  \xB3@0F@",
        rule(31, ' ') + "@1F@\xC0" + rule(18, '\xC4') + "\xD9@0F@"}},
      {rule(50, 'W'),
       {rule(6, ' ') + "@1F@\xDA" + rule(68, '\xC4') + "\xBF@0F@",
        rule(6, ' ') + "@1F@\xB3 Last Callers to " + rule(50, 'W') + " \xB3@0F@",
        rule(6, ' ') + "@1F@\xC0" + rule(68, '\xC4') + "\xD9@0F@"}},
      {"  Lead",
       {rule(28, ' ') + "@1F@\xDA" + rule(24, '\xC4') + "\xBF@0F@",
        rule(28, ' ') + "@1F@\xB3 Last Callers to   Lead \xB3@0F@",
        rule(28, ' ') + "@1F@\xC0" + rule(24, '\xC4') + "\xD9@0F@"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    // Without histories the list holds just the new entry, and the run of the case before cannot
    // make this caller a repeat.
    std::filesystem::remove(folder.file("KELVORIN.1"));
    std::filesystem::remove(folder.file("KELVORIN.2"));
    writeConfig({"BBSNAME=" + c.name, "OUTFILE=B.TXT /@CODE"});
    writeCaller("Ada Lovelace");
    run();
    EXPECT_EQ(file("B.TXT"),
              crlf(joined({{""},
                           c.box,
                           {"", "", "@0F@" + kPlainHeader},
                           {"@0C@" + kPlainRule, "@0B@" + testing::kAdaPlainEntry}})));
  }
}

TEST_F(Bulletins, StatusLinesShowWhileEachBulletinIsWritten) {
  // The first status fills columns 15 to 51, the text of the second columns 15 to 36. The blanks
  // after it reach column 46, so the last five characters of the long name, E.TXT, stay in columns
  // 47 to 51.
  writeConfig({"OUTFILE=VERYLONGBULLETINNAME.TXT", "OUTFILE=SUB/B.TXT"});
  writeCaller("Ada Lovelace");
  // The folder is made in small letters but configured as SUB: the bulletin goes into the folder
  // that is there, and the status shows the configured spelling.
  std::filesystem::create_directory(folder.file("sub"));
  run();
  // The second status covers the first only as far as its own blanks reach.
  EXPECT_EQ(screen.textAt(12, 15, 40), "Writing File SUB/B.TXT          E.TXT   ");
  EXPECT_EQ(screen.cell(12, 15).foreground, kBrightWhite);
  EXPECT_EQ(screen.cell(12, 37).foreground, kYellow) << "blanks of the yellow line stay yellow";
  EXPECT_TRUE(exists("sub/B.TXT"));
  EXPECT_EQ(file("sub/B.TXT"), file("VERYLONGBULLETINNAME.TXT"));
}

TEST_F(Bulletins, ALongNameIsShownByItsEndInsideTheFrame) {
  // The path is 5 + 40 + 1 + 13 = 59 characters long, but after "Writing File " just the 52
  // columns from 28 to 79 are left before the border, so its start cannot be shown.
  std::string folders = "text/" + std::string(40, 'd') + "/";
  std::filesystem::create_directories(folder.file(folders));
  writeConfig({"OUTFILE=" + folders + "bulletin1.txt", "OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  std::string whole = folders + "bulletin1.txt";
  EXPECT_TRUE(exists(folders + "bulletin1.txt"));
  // The second, short name's blanks reach only as far as the frame's inner edge.
  EXPECT_EQ(screen.textAt(12, 15, 65),
            "Writing File B.TXT" + std::string(6, ' ') + whole.substr(whole.size() - 41));
  // A status running past column 79 would write over the right border or into the next row, so the
  // check covers rows 2 to 21 and not row 12 alone.
  for (int row = 2; row <= 21; ++row) {
    EXPECT_EQ(screen.cell(row, 1).character, '\xB3') << "left border of row " << row;
    EXPECT_EQ(screen.cell(row, 80).character, '\xB3') << "right border of row " << row;
  }
}

TEST_F(Bulletins, RepeatCallerLeavesEverythingAsItWas) {
  // This line agrees with the run's entry in its first 24 characters and in nothing after them. It
  // still makes the caller a repeat, so time, date and place play no part in the check.
  testing::writeFile(folder.file("KELVORIN.1"),
                     crlf({testing::kAdaPlainEntry.substr(0, 24) + "other columns"}));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  testing::writeFile(folder.file("B.TXT"), "old bulletin\r\n");
  writeConfig({"OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  // Taken once all set-up files are written, so that a changed history, a new log or a temporary
  // file left by the run would show as a difference.
  auto before = testing::folderContents(folder.path());
  run();
  EXPECT_EQ(testing::folderContents(folder.path()), before);
  EXPECT_EQ(screen.textAt(15, 28, 24), "Output Files Unchanged..");
  EXPECT_EQ(screen.rowText(16), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(keys.waits, 1);
}

// File names are matched whatever their case, but callers' names letter for letter: the old line
// stays and the new entry goes above it.
TEST_F(Bulletins, NamesDifferingInCaseAreDifferentCallers) {
  testing::writeFile(folder.file("KELVORIN.1"),
                     crlf({"ADA LOVELACE                09:00   03-07  X"}));
  writeConfig({"OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_EQ(file("KELVORIN.1"),
            crlf({testing::kAdaPlainEntry, "ADA LOVELACE                09:00   03-07  X"}));
}

// A.TXT passes its check, as KELVORIN.1 has Grace Hopper on top; B.TXT then finds Ada Lovelace on
// top of KELVORIN.2. The order of the two lines matters: with B.TXT first, the repeat would be
// found before A.TXT had its turn, and the test would not show that A.TXT is dropped.
TEST_F(Bulletins, RepeatFoundOnlyAtALaterBulletinChangesNoBulletin) {
  testing::writeFile(folder.file("KELVORIN.1"), crlf(kOldPlain));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  writeConfig({"OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_FALSE(exists("A.TXT")) << "no bulletin takes its place unless every one does";
  EXPECT_FALSE(exists("B.TXT"));
  EXPECT_EQ(file("KELVORIN.1"), crlf(kOldPlain));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

TEST_F(Bulletins, MissingHistorySkipsTheCheckAndListsEveryLine) {
  // KELVORIN.1 is missing, so the node history's top caller is not compared.
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, "", "Z"}));
  writeConfig({"OUTFILE=B.TXT /NODE"});
  writeCaller("Ada Lovelace");
  run();
  // No BBSNAME= is configured, so the title is that of an empty name. The old entry stays below
  // the new one although the two are equal.
  EXPECT_EQ(file("B.TXT"),
            crlf(joined({kEmptyNameTitle,
                         {kNodeHeader, kNodeRule},
                         {testing::kAdaNodeEntry, testing::kAdaNodeEntry, "", "Z"}})));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, testing::kAdaNodeEntry, "", "Z"}));
}

TEST_F(Bulletins, AnEmptyTopLineOfTheHistoryIsLeftOut) {
  // A blank line that would come right after the new entry is left out of the bulletin but kept in
  // the history. The one further down in kOldPlain is shown.
  testing::writeFile(folder.file("KELVORIN.1"), crlf({"", "Z"}));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({"", "Z"}));
  writeConfig({"OUTFILE=B.TXT /@CODE"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_EQ(file("B.TXT"), crlf(joined({kEmptyNameCodedTitle,
                                        {"@0F@" + kPlainHeader, "@0C@" + kPlainRule},
                                        {"@0B@" + testing::kAdaPlainEntry, "@0B@Z"}})));
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry, "", "Z"}));
}

TEST_F(Bulletins, EmptyFileNameTakesTheGeneralRoute) {
  // The blank right after the = leaves the name empty, whatever follows it. The run reports this
  // as error 52 with the configuration's line, not as a bad file name, and records no caller.
  writeConfig({"OUTFILE= B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Error  52  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  KELVORIN.CFG line 1: OUTFILE= names no file\r\n");
  EXPECT_FALSE(exists("KELVORIN.1"));
}

TEST_F(Bulletins, ReadFailureInTheCheckOfACodedBulletinIsABadFileName) {
  writeHistory();
  writeConfig({"OUTFILE=C.TXT /@CODE"});
  writeCaller("Ada Lovelace");
  // Goes up just for matching reads, because the kind and the name are tested first in the
  // condition: the first such read fails and later ones go through. The rule holds it by
  // reference, so it has to outlive run().
  int reads = 0;
  files.rule = [&](const testing::FileOperation& operation) -> std::optional<FailureNumber> {
    // The read of the first working copy back for the bulletin.
    if (operation.kind == FileOperation::Read && operation.name == kPlainCopy && ++reads == 1) {
      return FailureNumber::DeviceIo;
    }
    return std::nullopt;
  };
  run();
  EXPECT_EQ(screen.textAt(18, 10, 23), "Bad File Name:  C.TXT!!");
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Stopped at 09:05:00 on 03-07-2026: Bad File Name:  C.TXT!!\r\n"
            "  reading KELVORIN.1 (new): a failure the test made\r\n");
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  // The new copy of the history was already being read back when the run failed, yet the history
  // itself still has its old lines: the copy would take its place at the commit.
  EXPECT_EQ(file("KELVORIN.1"), crlf(kOldPlain));
}

TEST_F(Bulletins, WriteFailureOfAPlainNodeBulletinIsABadFileNameAndOfItsPlaceAnError) {
  // Flushing the bulletin where it is written belongs to its writing; taking its place is the
  // commit's.
  struct Case {
    FileOperation::Kind kind;
    const char* shown;
  };
  // The file and the failure are the same in both cases, so the step in which the failure falls
  // decides alone what is shown.
  const Case cases[] = {{FileOperation::Sync, "Bad File Name:  N.TXT!!"},
                        {FileOperation::Close, "Error  61  occurred"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    writeHistory();
    // The log of the first case names the same file, so left in place it would satisfy the check
    // of the second.
    std::filesystem::remove(folder.file("KELVORIN.ERR"));
    writeConfig({"OUTFILE=N.TXT /NODE"});
    writeCaller("Ada Lovelace");
    files.rule = testing::failOn(c.kind, std::string("N.TXT") + testing::kReplacementMark,
                                 FailureNumber::DiskFull);
    run();
    EXPECT_TRUE(screen.contains(c.shown));
    EXPECT_TRUE(testing::contains(file("KELVORIN.ERR"), "N.TXT (new): a failure the test made"));
    EXPECT_FALSE(exists("N.TXT")) << "no half-written bulletin";
    EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "no temporary file left behind";
  }
}

TEST_F(Bulletins, ANewBulletinTakesTheConfigurationsCaseAndAnExistingOneIsFoundInAnyCase) {
  writeHistory();
  std::filesystem::create_directory(folder.file("Text"));
  testing::writeFile(folder.file("Text/OLD.TXT"), "old\r\n");
  testing::writeFile(folder.file("Text/Both.txt"), "old\r\n");
  testing::writeFile(folder.file("Text/BOTH.TXT"), "other\r\n");
  // The three lines cover a new file in an existing folder, a file found under another case, and
  // two files that differ in case alone, where the exact spelling wins. The last needs a file
  // system that tells case apart.
  writeConfig({"OUTFILE=text/New.Txt", "OUTFILE=TEXT/old.txt", "OUTFILE=Text/Both.txt"});
  writeCaller("Ada Lovelace");
  run();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.file("Text"))) {
    names.insert(entry.path().filename().string());
  }
  // The full set shows that no old.txt was added beside OLD.TXT and that no temporary file is
  // left.
  EXPECT_EQ(names, (std::set<std::string>{"New.Txt", "OLD.TXT", "Both.txt", "BOTH.TXT"}));
  EXPECT_NE(file("Text/New.Txt").find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(file("Text/OLD.TXT").find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(file("Text/Both.txt").find("Ada Lovelace"), std::string::npos) << "the exact name";
  EXPECT_EQ(file("Text/BOTH.TXT"), "other\r\n");
  EXPECT_EQ(screen.textAt(12, 15, 26), "Writing File Text/Both.txt") << "shown as spelled";
}

}  // namespace
}  // namespace vandrel
