// The words a person types: --help, --version and --check through the real binary, and every
// other word still the configuration's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::writeFile;

const char* const kHelp =
    "Usage: vandrel [CONFIG]\n"
    "       vandrel --check [CONFIG]\n"
    "       vandrel --help | --version\n"
    "\n"
    "Vandrel records the caller of a BBS and rewrites the board's last-callers\n"
    "bulletins. The BBS runs it after every call, in the folder that holds the\n"
    "caller's DOOR.SYS.\n"
    "\n"
    "  CONFIG     the configuration file; KELVORIN.CFG when none is named\n"
    "  --check    read the configuration as a run does and report every problem\n"
    "             with its line number, then the caller DOOR.SYS holds; writes\n"
    "             nothing; exit status 0 when nothing is wrong, 1 otherwise\n"
    "  --help     this text (also -h, -? and /?)\n"
    "  --version  the version\n"
    "\n"
    "A run reads DOOR.SYS in the current folder and writes the bulletins the\n"
    "configuration names. The histories KELVORIN.1 and KELVORIN.2, the lock\n"
    "KELVORIN.LCK and the error log KELVORIN.ERR are in the current folder, or in\n"
    "the folder HISTORYDIR= names. A run always exits with status 0: its screen\n"
    "and KELVORIN.ERR tell what happened.\n"
    "\n"
    "Vandrel 1.1\n"
    "See man vandrel.\n";

class CommandLine : public ::testing::Test {
 protected:
  testing::ProcessResult vandrel(const std::vector<std::string>& words) {
    return testing::runVandrel(folder.path(), words, "");
  }
  // Everything in the folder, the lock file included.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  testing::TempFolder folder;
};

TEST_F(CommandLine, HelpAndVersionAnswerAndTouchNoFile) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const char* word : {"--help", "-h", "-?", "/?"}) {
    SCOPED_TRACE(word);
    auto result = vandrel({word});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, kHelp);
  }
  auto version = vandrel({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "Vandrel 1.1\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "KELVORIN.CFG"}));
}

TEST_F(CommandLine, AnyOtherWordIsTheConfigurationsName) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--HELP"}, {"-help"}, {"--help", "x"}, {"/h"}}) {
    std::string name;
    for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto result = vandrel(words);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.output, "Input file not found: " + name + " !!")) << result.output;
  }
}

TEST_F(CommandLine, CheckOfAConfigurationWithoutFaultsNamesTheCaller) {
  fs::create_directory(folder.file("text"));
  writeFile(folder.file("BOARD.CFG"),
            crlf({"BBSNAME=Harbour Light", "EXCLUDE=Sysop,Guest", "NUMKEEP=15",
                  "OUTFILE=text/bull1.txt /NODE /@CODE", "", "notes below are never read"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  auto result = vandrel({"--check", "board.cfg"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "BOARD.CFG\n"
            "  no findings\n"
            "DOOR.SYS: \"Ada Lovelace\" from \"Media, PA\", node \"2\", security level \"100\": "
            "recorded.\n"
            "Nothing is wrong.\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"BOARD.CFG", "DOOR.SYS", "text"}));

  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Guest"));
  result = vandrel({"--check", "board.cfg"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(contains(result.output, "not recorded, Person marked as 'EXCLUDE'.."))
      << result.output;
}

TEST_F(CommandLine, CheckReportsEveryProblemWithItsLine) {
  struct Case {
    std::vector<std::string> config;
    std::string finding;  // the line of the table, or of the caller
    int exitCode;
  };
  fs::create_directory(folder.file("text"));
  const Case cases[] = {
      {{"OUTFILE=A.TXT", ";comment"},
       "     2  Unknown Line: ;comment; a run stops here and writes nothing",
       1},
      {{"BBSNAME=X", "", "OUTFILE=A.TXT"},
       "     2  a blank line ends the configuration before any OUTFILE=",
       1},
      {{"BBSNAME=X"}, "     -  No 'OUTFILE=' specified!", 1},
      {{"NUMKEEP=l5", "OUTFILE=A.TXT"},
       "     1  NUMKEEP= \"l5\" reads as no number; a run stops here and writes nothing",
       1},
      {{"EXCLUDE=Sysop, Guest", "OUTFILE=A.TXT"},
       "     1  EXCLUDE= entry \" Guest\" begins or ends with a blank, which belongs to the "
       "name: it matches no caller",
       1},
      {{"OUTFILE=A.TXT /NOED"},
       "     1  no such switch: \"/NOED\" (the switches are /NODE, /@CLS, /@PAUSE, /@CODE, /ANSI, "
       "/PIPE, /CTRLA and /HTML)",
       1},
      {{"OUTFILE=b.txt/NODE"},
       "     1  the switch /NODE is part of the name \"b.txt/NODE\": put a blank before it",
       1},
      {{"OUTFILE=nowhere/b.txt"}, "     1  the folder of \"nowhere/b.txt\" does not exist", 1},
      {{"OUTFILE=A.TXT", "OUTFILE=kelvorin.2"}, "     2  Bulletin would overwrite: KELVORIN.2", 1},
      {{"BBSNAME=" + std::string(51, 'n'), "OUTFILE=A.TXT"},
       "     1  BBSNAME= has 51 characters: the bulletins show the first 50",
       1},
      {{"HISTORYDIR=missing", "OUTFILE=A.TXT"},
       "     1  the folder of the histories (HISTORYDIR=) does not exist",
       1},
      {{"\xEF\xBB\xBF"
        "BBSNAME=Caf\xC3\xA9",
        "OUTFILE=A.TXT\t"},
       "     -  note: UTF-8 text, read into code page 437 (a character it lacks becomes ?)",
       0},
      {{"OUTFILE=A.TXT /@CODE/@PAUSE /node", "OUTFILE=text/B.TXT"}, "  no findings", 0},
  };
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config.front());
    writeFile(folder.file("KELVORIN.CFG"), crlf(c.config));
    auto result = vandrel({"--check"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_TRUE(contains(result.output, "\n" + c.finding + "\n")) << result.output;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "KELVORIN.CFG", "text"}));

  fs::remove(folder.file("DOOR.SYS"));
  auto noCaller = vandrel({"--check"});
  EXPECT_TRUE(contains(noCaller.output, "No DOOR.SYS in this folder: no caller to check.\n"));
  writeFile(folder.file("DOOR.SYS"), "too short\r\n");
  auto shortDropFile = vandrel({"--check"});
  EXPECT_EQ(shortDropFile.exitCode, 1);
  EXPECT_TRUE(contains(shortDropFile.output, "DOOR.SYS cannot be read: error 62.\n"));
  auto missing = vandrel({"--check", "nothere.cfg"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(contains(missing.output, "Input file not found: NOTHERE.CFG !!")) << missing.output;
}

}  // namespace
}  // namespace vandrel
