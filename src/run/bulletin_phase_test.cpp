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

std::string times(int n, const std::string& piece) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// The expected bulletin, spelled out from the layout of each form.
struct Expected {
  bool coded, node, cls, pause;
  std::string bbsName;
  int indent;
  std::vector<std::string> data;

  std::string text() const {
    std::string open = coded ? "@1F@" : "", close = coded ? "@0F@" : "";
    std::string pad(static_cast<std::size_t>(indent), ' ');
    std::string rule = times(static_cast<int>(bbsName.size()) + 18, "\xC4");
    std::vector<std::string> lines;
    if (cls) lines.push_back("@CLS@");
    lines.push_back("");
    lines.push_back(pad + open + "\xDA" + rule + "\xBF" + close);
    lines.push_back(pad + open + "\xB3 Last Callers to " + bbsName + " \xB3" + close);
    lines.push_back(pad + open + "\xC0" + rule + "\xD9" + close);
    lines.push_back("");
    lines.push_back("");
    std::string header = node ? "NAME                        TIME    DATE   NODE  WHERE FROM"
                              : "NAME                        TIME    DATE   WHERE FROM";
    std::string equals = times(25, "\xCD") + "  " + times(6, "\xCD") + "  " + times(6, "\xCD") +
                         "  " +
                         (node ? times(4, "\xCD") + "  " + times(30, "\xCD") : times(35, "\xCD"));
    lines.push_back((coded ? "@0F@" : "") + header);
    lines.push_back((coded ? "@0C@" : "") + equals);
    for (const auto& line : data) lines.push_back((coded ? "@0B@" : "") + line);
    if (pause) {
      lines.push_back("");
      lines.push_back("@PAUSE@");
    }
    return crlf(lines);
  }
};

class Bulletins : public RunTest {
 protected:
  void writeHistory() {
    testing::writeFile(folder.file("KELVORIN.1"), crlf(kOldPlain));
    testing::writeFile(folder.file("KELVORIN.2"), crlf(kOldNode));
  }
  // The new caller, then the old ones; an empty line further down is listed too.
  std::vector<std::string> listed(bool node) {
    std::vector<std::string> lines = node ? kOldNode : kOldPlain;
    lines.insert(lines.begin(), node ? testing::kAdaNodeEntry : testing::kAdaPlainEntry);
    return lines;
  }
};

TEST_F(Bulletins, EachFormByteForByte) {
  struct Case {
    const char* switches;
    bool coded, node, cls, pause;
  };
  const Case cases[] = {
      {"", false, false, false, false},
      {"/@CLS /@PAUSE", false, false, true, true},
      {"/NODE", false, true, false, false},
      {"/NODE /@CLS /@PAUSE", false, true, true, true},
      {"/@CODE", true, false, false, false},
      {"/@CODE /@CLS/@PAUSE", true, false, true, true},
      {"/@CODE /NODE", true, true, false, false},
      {"/@code /node /@cls /@pause", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    writeHistory();
    writeConfig({"BBSNAME=Test BBS", std::string("OUTFILE=bull.txt ") + c.switches});
    writeCaller("Ada Lovelace");
    run();
    Expected expected{c.coded, c.node, c.cls, c.pause, "Test BBS", 27, listed(c.node)};
    EXPECT_EQ(file("bull.txt"), expected.text());
  }
}

TEST_F(Bulletins, TitleBoxFitsEmptyAndFullNames) {
  for (const std::string& name : {std::string(), std::string(50, 'W'), std::string("  Lead")}) {
    SCOPED_TRACE(name.size());
    std::filesystem::remove(folder.file("KELVORIN.1"));
    std::filesystem::remove(folder.file("KELVORIN.2"));
    writeConfig({"BBSNAME=" + name, "OUTFILE=B.TXT /@CODE"});
    writeCaller("Ada Lovelace");
    run();
    Expected expected{true,       false, false,
                      false,      name,  name.empty() ? 31 : name.size() == 50 ? 6 : 28,
                      {testing::kAdaPlainEntry}};
    EXPECT_EQ(file("B.TXT"), expected.text());
  }
}

TEST_F(Bulletins, StatusLinesShowWhileEachBulletinIsWritten) {
  writeConfig({"OUTFILE=VERYLONGBULLETINNAME.TXT", "OUTFILE=SUB/B.TXT"});
  writeCaller("Ada Lovelace");
  std::filesystem::create_directory(folder.file("sub"));
  run();
  // The second status covers the first only as far as its own blanks reach.
  EXPECT_EQ(screen.textAt(12, 15, 40), "Writing File SUB/B.TXT          E.TXT   ");
  EXPECT_EQ(screen.cell(12, 15).foreground, kBrightWhite);
  EXPECT_EQ(screen.cell(12, 37).foreground, kYellow) << "blanks of the yellow line stay yellow";
  EXPECT_TRUE(exists("sub/B.TXT"));
  EXPECT_EQ(file("sub/B.TXT"), file("VERYLONGBULLETINNAME.TXT"));
}

TEST_F(Bulletins, RepeatCallerLeavesEverythingAsItWas) {
  testing::writeFile(folder.file("KELVORIN.1"), crlf({testing::kAdaPlainEntry.substr(0, 24) + "other columns"}));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  testing::writeFile(folder.file("B.TXT"), "old bulletin\r\n");
  writeConfig({"OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  auto before = testing::folderContents(folder.path());
  run();
  EXPECT_EQ(testing::folderContents(folder.path()), before);
  EXPECT_EQ(screen.textAt(15, 28, 24), "Output Files Unchanged..");
  EXPECT_EQ(screen.rowText(16), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(keys.waits, 1);
}

TEST_F(Bulletins, NamesDifferingInCaseAreDifferentCallers) {
  testing::writeFile(folder.file("KELVORIN.1"),
                     crlf({"ADA LOVELACE                09:00   03-07  X"}));
  writeConfig({"OUTFILE=B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry, "ADA LOVELACE                09:00   03-07  X"}));
}

TEST_F(Bulletins, RepeatFoundOnlyAtALaterBulletinKeepsTheEarlierOnes) {
  testing::writeFile(folder.file("KELVORIN.1"), crlf(kOldPlain));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  writeConfig({"OUTFILE=A.TXT", "OUTFILE=B.TXT /NODE"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_FALSE(exists("B.TXT"));
  EXPECT_EQ(file("KELVORIN.1"), crlf(kOldPlain));
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
  EXPECT_FALSE(exists("KELVORIN.TP1"));
}

TEST_F(Bulletins, MissingHistorySkipsTheCheckAndListsEveryLine) {
  // KELVORIN.1 is missing, so the node history's top caller is not compared.
  testing::writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, "", "Z"}));
  writeConfig({"OUTFILE=B.TXT /NODE"});
  writeCaller("Ada Lovelace");
  run();
  Expected expected{false, true, false, false, "", 31, {testing::kAdaNodeEntry, testing::kAdaNodeEntry, "", "Z"}};
  EXPECT_EQ(file("B.TXT"), expected.text());
  EXPECT_EQ(file("KELVORIN.2"), crlf({testing::kAdaNodeEntry, testing::kAdaNodeEntry, "", "Z"}));
}

TEST_F(Bulletins, AnEmptyTopLineOfTheHistoryIsLeftOut) {
  testing::writeFile(folder.file("KELVORIN.1"), crlf({"", "Z"}));
  testing::writeFile(folder.file("KELVORIN.2"), crlf({"", "Z"}));
  writeConfig({"OUTFILE=B.TXT /@CODE"});
  writeCaller("Ada Lovelace");
  run();
  Expected expected{true, false, false, false, "", 31, {testing::kAdaPlainEntry, "Z"}};
  EXPECT_EQ(file("B.TXT"), expected.text());
  EXPECT_EQ(file("KELVORIN.1"), crlf({testing::kAdaPlainEntry, "", "Z"}));
}

TEST_F(Bulletins, EmptyFileNameTakesTheGeneralRoute) {
  writeConfig({"OUTFILE= B.TXT"});
  writeCaller("Ada Lovelace");
  run();
  EXPECT_EQ(file("KELVORIN.ERR"), "Error  52  occurred at 09:05:00 on 03-07-2026!!\r\n");
  EXPECT_FALSE(exists("KELVORIN.1"));
}

TEST_F(Bulletins, ReadFailureInTheCheckOfACodedBulletinIsABadFileName) {
  writeHistory();
  writeConfig({"OUTFILE=C.TXT /@CODE"});
  writeCaller("Ada Lovelace");
  int reads = 0;
  files.rule = [&](const testing::FileOperation& operation) -> std::optional<FailureNumber> {
    // The read of the first working copy back for the bulletin.
    if (operation.kind == FileOperation::Read && operation.name == "KELVORIN.TP1" && ++reads == 1) {
      return FailureNumber::DeviceIo;
    }
    return std::nullopt;
  };
  run();
  EXPECT_EQ(screen.textAt(18, 10, 23), "Bad File Name:  C.TXT!!");
  EXPECT_FALSE(exists("KELVORIN.ERR"));
  EXPECT_FALSE(exists("KELVORIN.TP1"));
  EXPECT_EQ(file("KELVORIN.1"), crlf(kOldPlain));
}

TEST_F(Bulletins, WriteFailureOfAPlainNodeBulletinIsABadFileName) {
  writeHistory();
  writeConfig({"OUTFILE=N.TXT /NODE"});
  writeCaller("Ada Lovelace");
  files.rule =
      testing::failOn(FileOperation::Close, std::string("N.TXT") + testing::kReplacementMark,
                      FailureNumber::DiskFull);
  run();
  EXPECT_EQ(screen.textAt(18, 10, 23), "Bad File Name:  N.TXT!!");
  EXPECT_FALSE(exists("KELVORIN.ERR"));
  EXPECT_EQ(file("KELVORIN.2"), crlf(kOldNode));
  EXPECT_FALSE(exists("N.TXT")) << "no half-written bulletin";
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "no temporary file left behind";
}

TEST_F(Bulletins, ANewBulletinTakesTheConfigurationsCaseAndAnExistingOneIsFoundInAnyCase) {
  writeHistory();
  std::filesystem::create_directory(folder.file("Text"));
  testing::writeFile(folder.file("Text/OLD.TXT"), "old\r\n");
  testing::writeFile(folder.file("Text/Both.txt"), "old\r\n");
  testing::writeFile(folder.file("Text/BOTH.TXT"), "other\r\n");
  writeConfig({"OUTFILE=text/New.Txt", "OUTFILE=TEXT/old.txt", "OUTFILE=Text/Both.txt"});
  writeCaller("Ada Lovelace");
  run();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.file("Text"))) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"New.Txt", "OLD.TXT", "Both.txt", "BOTH.TXT"}));
  EXPECT_NE(file("Text/New.Txt").find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(file("Text/OLD.TXT").find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(file("Text/Both.txt").find("Ada Lovelace"), std::string::npos) << "the exact name";
  EXPECT_EQ(file("Text/BOTH.TXT"), "other\r\n");
  EXPECT_EQ(screen.textAt(12, 15, 26), "Writing File TEXT/BOTH.TXT") << "shown in capitals";
}

}  // namespace
}  // namespace vandrel
