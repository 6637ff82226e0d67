// The RIPscrip scene in front of .RIP bulletins, through complete runs.
#include "bulletin/rip_scene.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/code_checks.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"

namespace vandrel {
namespace {

using testing::crlf;
using testing::FileOperation;
using testing::RunTest;

// The expected scene, written out rather than taken from defaultRipScene. The name goes in as
// given, so a test whose name needs escapes passes it already escaped. The program's version is
// spelled out too, so a new VANDREL_VERSION needs a change here.
std::string defaultScene(const std::string& bbsName) {
  return crlf({
      "!|1K|*|E|e|1K|*|1B000002007C040F000F080700000F08000000|Y00000100",
      "!|1U00000N820000<><>|1UGU00HK820000<><>|1B00000200LK0404000F080700000F08000000",
      "!|1U007OHI8I0000<>Vandrel v1.1 Last callers of this board\\",
      ".<>",
      "!|1U0000HH0Z0000<><>|1B00000206XS030B010F000800000F08000000",
      "!|1U3S08DG0R0000<>" + bbsName + "<>|w04052C0W11|#|#|#",
  });
}

// Runs the whole program in the fixture's folder and compares each .RIP file with a scene followed
// by the text bulletin of a second, separate run. Within this unnamed namespace the fixture's name
// hides the struct RipScene of the header.
class RipScene : public RunTest {
 protected:
  // The text bulletin the same configuration gives without the scene.
  std::string textBulletin(const std::string& bbsName, const std::string& switches = "") {
    TempFolderRun plain(bbsName, switches);
    return plain.bulletin;
  }

  // Does its whole run in the constructor and keeps only the bulletin's bytes, since the folder
  // and the other helpers are local to it. It makes its own file system, so a failure rule set on
  // the fixture's files does not reach the expected text.
  struct TempFolderRun {
    TempFolderRun(const std::string& bbsName, const std::string& switches) {
      testing::TempFolder other;
      testing::FixedClock fixedClock;
      ScreenGrid grid;
      testing::InstantKeyPress keyPress;
      auto fileSystem = makeRealFileSystem();
      testing::writeFile(other.file("KELVORIN.CFG"),
                         crlf({"BBSNAME=" + bbsName, "OUTFILE=PLAIN.TXT " + switches}));
      testing::writeFile(other.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
      testing::RecordingSystemLog systemLog;
      runProgram(Platform{*fileSystem, fixedClock, grid, keyPress, systemLog}, "");
      bulletin = testing::readFile(other.file("PLAIN.TXT"));
    }
    std::string bulletin;
  };

  // The caller must be the one TempFolderRun writes, or the two text bulletins would differ. A
  // failure rule has to be set before this call, which runs the program to its end.
  void runRip(const std::string& bbsName, const std::vector<std::string>& outfiles) {
    std::vector<std::string> config = {"BBSNAME=" + bbsName};
    for (const auto& line : outfiles) config.push_back("OUTFILE=" + line);
    writeConfig(config);
    writeCaller("Ada Lovelace");
    run();
  }
};

TEST_F(RipScene, DefaultSceneIsWrittenUsedAndDeleted) {
  runRip("Test BBS", {"B.RIP /NODE"});
  EXPECT_EQ(file("B.RIP"), defaultScene("Test BBS") + textBulletin("Test BBS", "/NODE"));
  EXPECT_FALSE(exists("MORVETH.RIP"));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_TRUE(exists("KELVORIN.1"));
}

TEST_F(RipScene, TheNameIsRipTextAndAnEmptyNameJoinsTheLabels) {
  runRip("", {"B.RIP"});
  EXPECT_EQ(file("B.RIP"), defaultScene("") + textBulletin(""));
  // With no name, the "<>" before it and the "<>" after it stand side by side.
  EXPECT_NE(file("B.RIP").find("!|1U3S08DG0R0000<><>|w04052C0W11|#|#|#\r\n"), std::string::npos);
  // "|" would end the label's command and begin another, "!" begin one, and a "\" at the end
  // carry the command on into the next line: each is escaped as RIPscrip text escapes it.
  std::filesystem::remove(folder.file("KELVORIN.1"));
  // The expected text comes from a fresh folder with no earlier caller, so the first run's history
  // must not show in the second bulletin.
  std::filesystem::remove(folder.file("KELVORIN.2"));
  runRip("A|B!C\\D\\", {"B.RIP"});
  EXPECT_EQ(file("B.RIP"), defaultScene("A\\|B\\!C\\\\D\\\\") + textBulletin("A|B!C\\D\\"));
}

// The label of the default scene, as the file holds it.
std::string sceneLabel(const std::string& bulletin) {
  std::size_t start = bulletin.find("!|1U3S08DG0R0000<>");
  // Where the first search fails, start is npos and this search finds nothing either, so one check
  // after both is enough.
  std::size_t end = bulletin.find("<>|w04052C0W11", start);
  if (start == std::string::npos || end == std::string::npos) return "(no label)";
  start += std::string_view("!|1U3S08DG0R0000<>").size();
  return bulletin.substr(start, end - start);
}

TEST_F(RipScene, TheLabelFormsNoBoardCodeInAColourLanguage) {
  // The name passes through two layers: the language's carry, then ripText. The label must hold up
  // for both readers, the board and the RIPscrip terminal.
  const std::string hostile = "@CLS@ |CL %UN \x1b[2J|07 x@";
  struct Case {
    const char* file;
    const char* switches;
    Language language;
  };
  const Case cases[] = {{"A.RIP", "/ANSI", Language::Ansi},
                        {"P.RIP", "/PIPE", Language::Pipe},
                        {"C.RIP", "/CTRLA", Language::CtrlA}};
  std::vector<std::string> outfiles;
  for (const Case& c : cases) outfiles.push_back(std::string(c.file) + " " + c.switches);
  runRip(hostile, outfiles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string label = sceneLabel(file(c.file));
    // RIPscrip's own escapes aside, what the board reads in the label.
    std::string text;
    // Undoes ripText: a backslash gives way to the character after it, so "\|07" is read as "|07",
    // and a doubled backslash as one.
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (label[i] == '\\' && i + 1 < label.size()) ++i;
      text += label[i];
    }
    std::vector<std::string> stray = testing::strayCodes(text, c.language);
    EXPECT_TRUE(stray.empty()) << "a board reads " << (stray.empty() ? "" : stray.front());
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (label[i] == '|' || label[i] == '!') {
        EXPECT_TRUE(i > 0 && label[i - 1] == '\\') << label;
      }
    }
  }
}

TEST_F(RipScene, NoCallerLineOfAPlainRipBulletinBeginsARipCommand) {
  // The command comes in by both routes, an old line of the history and the new caller's name.
  testing::writeFile(folder.file("KELVORIN.1"), crlf({"!|*|e|1K|T old caller"}));
  writeConfig({"BBSNAME=Test BBS", "OUTFILE=B.RIP"});
  writeCaller("!|*|e|1K|T");
  run();
  std::vector<std::string> lines = testing::linesOf(file("B.RIP"));
  // The check starts after the default scene's six lines, most of which begin with "!" themselves.
  std::size_t scene = 6;
  ASSERT_GT(lines.size(), scene);
  for (std::size_t i = scene; i < lines.size(); ++i) {
    // rfind from position 0 can match only at the start of the line, so this asks whether the line
    // begins with "!".
    EXPECT_NE(lines[i].rfind("!", 0), 0u) << "line " << i + 1 << ": " << lines[i];
  }
  EXPECT_TRUE(testing::contains(file("B.RIP"), "\r\n !|*|e|1K|T old caller\r\n"));
  // The history keeps the caller's line as it is; only the bulletin behind a scene guards it.
  EXPECT_EQ(file("KELVORIN.1").rfind("!|*|e|1K|T", 0), 0u);
}

TEST_F(RipScene, OneLineBeginningARipCommandAnywhereInALongHistoryIsGuarded) {
  // Beyond the first buffer, at the start of a buffer's run of whole lines, inside one, and a line
  // that ends in a bare LF, which is read on its own.
  struct Case {
    const char* name;
    std::size_t at;
    const char* end;
  };
  // The places around the first buffer's end depend on the length of a history line and on the
  // reader's buffer size. If either changes, 2298 and 2299 must be found again, or these cases
  // pass without testing that boundary. 5000 is one past the last line, so it changes none.
  const Case cases[] = {{"deep in the history", 4000, "\r\n"},
                        {"the last line", 4999, "\r\n"},
                        {"across the first buffer's end", 2298, "\r\n"},
                        {"right after the first buffer", 2299, "\r\n"},
                        {"a line read on its own", 3000, "\n"},
                        {"none", 5000, "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string history;
    for (std::size_t i = 0; i < 5000; ++i) {
      std::string line =
          testing::historyLine({.name = "Caller " + std::to_string(i), .from = "Somewhere, ST"});
      // Six characters replace six, so the line keeps its length and the lines after it their
      // places.
      if (i == c.at) line = "!|e|1K" + line.substr(6);
      history += line + (i == c.at ? c.end : "\r\n");
    }
    // Each case writes the history anew, over what the run before it left there.
    testing::writeFile(folder.file("KELVORIN.1"), history);
    // B.TXT comes from the same run and holds the same callers without the guard, so it serves as
    // the expected text.
    writeConfig({"BBSNAME=Test BBS", "OUTFILE=B.RIP", "OUTFILE=B.TXT"});
    writeCaller("New Caller");
    run();
    std::vector<std::string> lines = testing::linesOf(file("B.RIP"));
    std::vector<std::string> plain = testing::linesOf(file("B.TXT"));
    ASSERT_EQ(lines.size(), plain.size() + 6) << "the scene's six lines, then the bulletin's";
    for (std::size_t i = 0; i < plain.size(); ++i) {
      std::string guarded = plain[i].rfind("!", 0) == 0 ? " " + plain[i] : plain[i];
      ASSERT_EQ(lines[i + 6], guarded) << "line " << i + 1;
    }
    // The text bulletin must still hold the line without the blank: only the bulletin behind a
    // scene is guarded.
    EXPECT_EQ(testing::contains(file("B.TXT"), "\r\n!|e|1K"), c.at < 5000);
  }
}

// haveOwnScene asks for two bytes, so this file is deleted and the default scene is used.
TEST_F(RipScene, OneByteSceneFileCountsAsMissing) {
  testing::writeFile(folder.file("MORVETH.RIP"), "x");
  runRip("Test BBS", {"B.RIP"});
  EXPECT_EQ(file("B.RIP"), defaultScene("Test BBS") + textBulletin("Test BBS"));
  EXPECT_FALSE(exists("MORVETH.RIP"));
}

TEST_F(RipScene, ProvidedSceneIsCopiedUpToItsCtrlZAndKept) {
  // The literal is split after \x1A because the "e" of "editor" is a hex digit and would be read
  // into the escape.
  std::string scene =
      "!|own scene\r\n\x1A"
      "editor junk";
  // The lower-case name must be found as MORVETH.RIP. The same scene also serves the bulletin in
  // the subfolder, which has none of its own.
  testing::writeFile(folder.file("morveth.rip"), scene);
  std::filesystem::create_directory(folder.file("sub"));
  runRip("Test BBS", {"B.RIP", "SUB/C.RIP /@CODE"});
  EXPECT_EQ(file("B.RIP"), "!|own scene\r\n" + textBulletin("Test BBS"));
  EXPECT_EQ(file("sub/C.RIP"), "!|own scene\r\n" + textBulletin("Test BBS", "/@CODE"));
  // The copy stops at the Ctrl-Z, but the sysop's file keeps its bytes beyond it.
  EXPECT_EQ(file("morveth.rip"), scene);
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
}

TEST_F(RipScene, TwoRipBulletinsEachGetTheDefaultScene) {
  runRip("X", {"A.RIP", "B.RIP /@CODE /NODE"});
  EXPECT_EQ(file("A.RIP"), defaultScene("X") + textBulletin("X"));
  EXPECT_EQ(file("B.RIP"), defaultScene("X") + textBulletin("X", "/@CODE /NODE"));
  EXPECT_FALSE(exists("MORVETH.RIP"));
}

TEST_F(RipScene, SceneFileFailureTakesTheGeneralRouteEvenForAPlainNodeBulletin) {
  testing::writeFile(folder.file("MORVETH.RIP"), "!|scene\r\n");
  // The open that fails is the first look at the scene, in ripSceneFor, which catches nothing.
  // Only failures inside writeRipScene are swallowed.
  files.rule = testing::failOn(FileOperation::OpenForReading, "MORVETH.RIP",
                               FailureNumber::PermissionDenied);
  runRip("Test BBS", {"B.RIP /NODE"});
  EXPECT_EQ(file("KELVORIN.ERR"),
            "Error  70  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  opening MORVETH.RIP: a failure the test made\r\n");
  EXPECT_FALSE(exists("B.RIP"));
  EXPECT_FALSE(exists("KELVORIN.1")) << "no commit";
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty()) << "the working copies are given up";
}

TEST_F(RipScene, ASceneThatCannotBeWrittenLeavesTheTextBulletinAndReportsNothing) {
  // The scene is the first thing written into the new bulletin.
  int writes = 0;
  // The counter rises only for writes to the new bulletin, which is built under its name plus the
  // replacement mark. The first one fails and later ones succeed, so after writeRipScene restarts
  // the bulletin its text can be written.
  files.rule = [&](const FileOperation& operation) -> std::optional<FailureNumber> {
    bool bulletin = operation.name == std::string("B.RIP") + testing::kReplacementMark;
    if (bulletin && operation.kind == FileOperation::Write && ++writes == 1) {
      return FailureNumber::DiskFull;
    }
    return std::nullopt;
  };
  runRip("Test BBS", {"B.RIP"});
  EXPECT_EQ(file("B.RIP"), textBulletin("Test BBS"));
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());
  EXPECT_FALSE(exists("MORVETH.RIP"));
  EXPECT_FALSE(exists("KELVORIN.ERR"));
  EXPECT_TRUE(exists("KELVORIN.1")) << "the run goes on to the commit";
}

}  // namespace
}  // namespace vandrel
