// The words a person types: --help, --version and --check through the real binary, and every
// other word still the configuration's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "run/command_line.hpp"
#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::writeFile;

// What the check says of the system log on this machine.
std::string systemLogLine() {
  // The answer comes from the machine, so the expected text holds with or without a log. stat
  // follows a symbolic link, so /dev/log may be a link to the socket, but a plain file of that
  // name does not count.
  struct stat log {};
  // Windows always has its event log.
  bool there = testing::underWine() || (::stat("/dev/log", &log) == 0 && S_ISSOCK(log.st_mode));
  // Both texts end with a newline because the tests join them between whole lines of the expected
  // output.
  return there ? "Each run writes its line to the system log.\n"
               : "This machine has no system log for a run's line.\n";
}

// gtest builds a new fixture for each test, so each test has a TempFolder object of its own and
// lays its own configuration and drop file in it before it calls the program.
class CommandLine : public ::testing::Test {
 protected:
  // Runs the real binary for the fixture's folder and hands back its exit code and output. The
  // environment takes NAME=value strings, as "LC_ALL=C"; a test that leaves it out adds nothing.
  testing::ProcessResult vandrel(const std::vector<std::string>& words,
                                 const std::vector<std::string>& environment = {}) {
    testing::RunOptions options;
    options.fixedTime = false;
    options.input = "";
    options.environment = environment;
    return testing::runBinary(folder.path(), words, options);
  }
  // Everything in the folder, the lock file included.
  std::vector<std::string> names() {
    // The names are those at the top of the folder: what lies in a folder below, such as text, is
    // not listed, and a file whose content changed looks the same here.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      found.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so they are sorted before a test
    // compares them. The order is by byte: capitals come before small letters, DOOR.SYS before
    // text.
    std::sort(found.begin(), found.end());
    return found;
  }
  testing::TempFolder folder;
};

// A configuration and a caller lie ready, so a help word mistaken for a run would have a bulletin
// to write. The list of names at the end shows that no B.TXT, history or lock came of it.
TEST_F(CommandLine, HelpAndVersionAnswerAndTouchNoFile) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // The answer to --help is the measure: the three other spellings must give the same text to the
  // byte, and the checks of the content then need to read it once.
  std::string help = vandrel({"--help"}).output;
  for (const char* word : {"-h", "-?", "/?"}) {
    SCOPED_TRACE(word);
    auto result = vandrel({word});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, help);
  }
  // What the help must say: how the program is called, every option and every switch with its
  // words, the version, within 80 columns.
  EXPECT_EQ(help.rfind("Usage: vandrel ", 0), 0u) << help;
  for (const CommandOption& option : kCommandOptions) {
    EXPECT_TRUE(contains(help, "  " + std::string(option.word))) << option.word;
    // The field also may hold several words with blanks between them; the stream splits them and
    // each is sought by itself. An empty field gives the loop no turn.
    std::istringstream also{std::string(option.also)};
    for (std::string word; also >> word;) EXPECT_TRUE(contains(help, word)) << word;
  }
  for (const ScreenBytesName& name : kScreenBytesNames) {
    EXPECT_TRUE(contains(help, std::string(name.name))) << name.name;
  }
  for (const OutFileSwitch& known : kOutFileSwitches) {
    // The two blanks before and the one after make this a whole word in a column. Without the last
    // blank, a switch would pass on a longer one that begins with it, as /NODE on /NODES.
    EXPECT_TRUE(contains(help, "  " + std::string(known.word) + " ")) << known.word;
    EXPECT_TRUE(contains(help, std::string(known.help))) << known.word;
  }
  // VANDREL_VERSION is a string literal, which the compiler joins to its neighbours. The newlines
  // around it ask for a line that holds the version and nothing else.
  EXPECT_TRUE(contains(help, "\nVandrel " VANDREL_VERSION "\n"));
  std::istringstream lines(help);
  // getline drops the newline, so the size is that of the text alone and a line of exactly 80
  // passes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  for (const char* word : {"--version", "-V"}) {
    auto version = vandrel({word});
    EXPECT_EQ(version.exitCode, 0);
    // The whole output is compared, so the version must come without a banner or a second line.
    EXPECT_EQ(version.output, "Vandrel " VANDREL_VERSION "\n");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "KELVORIN.CFG"}));
}

// Each case must end with exit code 2 and print its own message, followed at once by the usage,
// and leave the folder as it was.
TEST_F(CommandLine, AWordBeginningWithTwoDashesThatIsNoOptionIsAUsageError) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // The cases show what the reading of words holds to. --HELP is refused, so capitals matter;
  // --chek is found after a name as well as before one. A known option used wrongly gets a message
  // of its own, not "no such option". The test lays no file under /tmp/saved, and the complaint
  // there is about the name.
  const Case cases[] = {
      {{"--chek"}, "vandrel: no such option: --chek\n"},
      {{"--verbose", "my.cfg"}, "vandrel: no such option: --verbose\n"},
      {{"--HELP"}, "vandrel: no such option: --HELP\n"},
      {{"my.cfg", "--chek"}, "vandrel: no such option: --chek\n"},
      {{"--dropfile"}, "vandrel: --dropfile takes a value: --dropfile=FILE\n"},
      {{"--show=B.TXT", "--check"},
       "vandrel: --show= goes alone: it shows a bulletin as a rebuild would make it\n"},
      {{"--help", "x"}, "vandrel: --help takes nothing more\n"},
      {{"--screen=vga"}, "vandrel: no such screen: \"vga\"\n"},
      {{"--check", "--dropfile=/tmp/saved/wwiv-door.sys"},
       "vandrel: --dropfile=/tmp/saved/wwiv-door.sys: the name is none of " + dropFileNames() +
           "; keep the file under the name the board gave it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    auto result = vandrel(c.words);
    // The exit code is tested before the jump for wine, so that it is still checked where the
    // message cannot be.
    EXPECT_EQ(result.exitCode, 2);
    // What wine's program writes on standard error does not reach the test.
    if (testing::underWine()) continue;
    // rfind with position 0 can match only at the very beginning, so this is a "starts with": the
    // message must be the first thing printed, with no line between it and the usage.
    EXPECT_EQ(result.output.rfind(c.message + "Usage: vandrel ", 0), 0u) << result.output;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "KELVORIN.CFG"})) << "no file touched";
}

// The board's files hold code page 437, and the answer must come out in the character set of
// whoever reads it. Byte 81 is a u with two dots there; UTF-8 writes it as C3 BC, and ASCII has
// nothing for it.
TEST_F(CommandLine, AnswersHonourTheLocale) {
  // The line ;x is one the check complains of, so the output tested below for plain ASCII holds a
  // finding and not just the caller.
  writeFile(folder.file("KELVORIN.CFG"), crlf({"BBSNAME=Caf\x82", "OUTFILE=A.TXT", ";x"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("J\x81rgen"));
  auto utf8 = vandrel({"--check"});
  EXPECT_TRUE(contains(utf8.output, "\"J\xC3\xBCrgen\"")) << utf8.output;
  // A Windows console has a code page of its own, not the locale's.
  if (testing::underWine()) return;
  // LC_ALL outranks LANG, so both are set: a value for either that the test inherits cannot decide
  // the result.
  auto ascii = vandrel({"--check"}, {"LANG=C", "LC_ALL=C"});
  EXPECT_TRUE(contains(ascii.output, "\"J?rgen\"")) << ascii.output;
  std::string help = vandrel({"--help"}, {"LC_ALL=C"}).output;
  // The cast matters: where char is signed, a byte such as C3 is negative and would pass as less
  // than 80 hex.
  for (char c : ascii.output + help) {
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII under LANG=C";
  }
}

// -h, -? and /? ask for help, but their near misses do not. They become the name of a
// configuration, which is then not found.
TEST_F(CommandLine, AnyOtherWordIsTheConfigurationsName) {
  // The first element spells out its type because a braced list in a range-for needs one to
  // deduce; the others follow it.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-help"}, {"-HELP"}, {"/h"}, {"a", "b.cfg"}}) {
    std::string name;
    // Several words make one name with a blank between them: a and b.cfg become "a b.cfg", and in
    // capitals "A B.CFG", as the message shows it.
    for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
    // toupper is defined for the values of unsigned char and EOF, so a char that may be negative
    // is cast first.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto result = vandrel(words);
    // A run that finds no configuration says so on the screen and still ends with 0. A --check of
    // a missing one ends with 1, as the last lines of CheckReportsEveryProblemWithItsLine show.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.output, "Input file not found: " + name + " !!")) << result.output;
  }
}

TEST_F(CommandLine, CheckOfAConfigurationWithoutFaultsNamesTheCaller) {
  // The folder of the bulletin must be there, since the check counts a missing one as a finding.
  fs::create_directory(folder.file("text"));
  // The file is laid in capitals and asked for as board.cfg: the check finds it and heads its
  // report with the word as typed. The blank line ends the configuration, so the notes after it
  // bring no "Unknown Line".
  writeFile(folder.file("BOARD.CFG"),
            crlf({"BBSNAME=Harbour Light", "EXCLUDE=Sysop,Guest", "NUMKEEP=15",
                  "OUTFILE=text/bull1.txt /NODE /@CODE", "", "notes below are never read"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  auto result = vandrel({"--check", "board.cfg"});
  EXPECT_EQ(result.exitCode, 0);
  // This compares the whole report, so an added, lost or reordered line fails here, where the
  // other tests look for one piece of it.
  EXPECT_EQ(
      result.output,
      "board.cfg\n"
      "  no findings\n" +
          std::string("DOOR.SYS: \"Ada Lovelace\" from \"Media, PA\", node \"2\" (its line 4), "
                      "security level \"100\".\n") +
          "A run keeps no call log: no page, feed or template field needs one.\n" +
          systemLogLine() +
          "Nothing is wrong.\n"
          "A run here would record the caller: \"All done!\".\n");
  // The check leaves no lock, history or error log behind, although it has worked out what a run
  // would do.
  EXPECT_EQ(names(), (std::vector<std::string>{"BOARD.CFG", "DOOR.SYS", "text"}));

  // Guest is the second name of EXCLUDE=. Leaving out a caller is what the configuration asks for,
  // so the exit code stays 0.
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Guest"));
  result = vandrel({"--check", "board.cfg"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(contains(result.output,
                       "\nA run here would change nothing: \"Output Files Unchanged..\", \"Person "
                       "marked as 'EXCLUDE'..\".\n"))
      << result.output;

  // A drop file that gives no security level gives none that BYPASS= could leave out.
  writeFile(folder.file("BOARD.CFG"), crlf({"BYPASS=255,0", "OUTFILE=text/bull1.txt"}));
  // The fourth argument is the security level. The two before it are given because C++ cannot skip
  // a default argument. BYPASS= lists 0 on purpose: an empty level read as the number 0 would
  // leave the caller out.
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace", "Media, PA", "2", ""));
  result = vandrel({"--check", "board.cfg"});
  EXPECT_TRUE(contains(result.output,
                       "security level \"\", which is none: no BYPASS= level leaves the caller "
                       "out.\n"))
      << result.output;
  // The verdict must agree with the sentence about the level: the caller is recorded, not passed
  // over.
  EXPECT_TRUE(contains(result.output, "A run here would record the caller")) << result.output;
}

// The last line of the report foretells the run. Each case starts from an empty folder, lays one
// situation and compares that line in full.
TEST_F(CommandLine, CheckEndsWithWhatARunHereWouldDo) {
  struct Case {
    const char* name;
    std::vector<std::string> config;
    std::function<void()> lay;  // the folder beyond the configuration and a DOOR.SYS
    // The verdict is what follows "A run here ", up to the end of the report.
    std::string verdict;
    // 0 goes with a run that would record the caller or change nothing, 1 with one that would
    // fail, stop or record in part.
    int exitCode;
  };
  std::string dropFiles = std::string(VANDREL_FIXTURES_DIR) + "/dropfiles/";
  // The lambdas hold the fixture's folder by reference and run later, inside the loop. A folder
  // named KELVORIN.1 serves as the unreadable history, since a folder cannot be read as a file
  // whatever rights the tester has; taking away permissions would not stop root.
  const Case cases[] = {
      {"a run", {"OUTFILE=A.TXT"}, [] {}, "would record the caller: \"All done!\".", 0},
      {"DROPFILE= names a missing file",
       {"DROPFILE=drop/door32.sys", "OUTFILE=A.TXT"},
       [&] { fs::remove(folder.file("DOOR.SYS")); },
       "would fail: \"You MUST run Vandrel from the directory where DOOR.SYS is located!\" "
       "(reading " +
           testing::shownPath(folder.file("drop/door32.sys")) + ": " + testing::noSuchPath() + ").",
       1},
      {"a repeat caller",
       {"OUTFILE=A.TXT /NODE"},
       [&] {
         // Both histories begin with the caller. The configuration writes with /NODE, so the
         // verdict must name KELVORIN.2, the one that holds the entry with the node.
         writeFile(folder.file("KELVORIN.1"), crlf({testing::kAdaPlainEntry}));
         writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
       },
       "would change nothing: \"Output Files Unchanged..\" (the caller repeats the newest entry "
       "of KELVORIN.2: the same first 24 characters).",
       0},
      {"a history folder missing",
       {"HISTORYDIR=missing", "OUTFILE=A.TXT"},
       [] {},
       "would fail: \"History folder not found: missing\" (HISTORYDIR= " +
           testing::shownPath(folder.file("missing")) +
           ": no such folder (or it cannot be reached)).",
       1},
      {"an unreadable history",
       {"OUTFILE=A.TXT"},
       [&] { fs::create_directory(folder.file("KELVORIN.1")); },
       "would record the caller in part: \"Not all done: see KELVORIN.ERR\" (KELVORIN.1: Error "
       "75: reading " +
           testing::shownPath(folder.file("KELVORIN.1")) + ": a folder).",
       1},
      {"a plain bulletin with the node column whose folder is missing",
       {"OUTFILE=nowhere/b.txt /NODE"},
       [] {},
       "would stop: \"Bad File Name:  " + testing::shownName("nowhere/b.txt") + "!!\" (writing " +
           testing::shownPath(folder.file("nowhere/b.txt")) + ": " + testing::noSuchPath() + ").",
       1},
      {"a filtered caller",
       {"BYPASS=100", "OUTFILE=A.TXT"},
       [] {},
       "would change nothing: \"Output Files Unchanged..\", \"Person's Security Level marked as "
       "'BYPASS'..\".",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What an earlier case laid, such as the folder KELVORIN.1, would change the verdict of the
    // next.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("KELVORIN.CFG"), crlf(c.config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    // This comes after the two files are written, because one case takes DOOR.SYS away again.
    c.lay();
    auto result = vandrel({"--check"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    // The search starts at the second last character to pass over the closing newline. With
    // "ab\ncd\n", 6 characters long, it starts at 4, finds the newline at 2 and cuts from 3:
    // "cd\n". A report of one line has no earlier newline; npos + 1 is then 0 and the whole is
    // taken.
    std::string last =
        result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1);
    EXPECT_EQ(last, "A run here " + c.verdict + "\n") << result.output;
  }

  // A board whose folder is empty between calls: a drop file it wrote, given to the check, and
  // where the node came from.
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=A.TXT"}));
  struct Given {
    const char* sample;
    std::string read;
  };
  // The three samples get their node in three ways: the first falls back to node 1, the second has
  // it in the file's name, the third on a line of the file.
  const Given given[] = {
      {"wwiv5-chain.txt",
       ": \"J\xC3\xBCrgen M\xC3\xBCller\" from \"\", node \"1\" (the file names none, nor NODE=: "
       "node 1)"},
      {"layout-synchronet-DORINFO3.DEF", "node \"3\" (the file's name)"},
      {"sbbs-DOOR32.SYS", "(its line 11)"},
  };
  for (const Given& g : given) {
    SCOPED_TRACE(g.sample);
    std::string sample = g.sample;
    // The part after the last dash is the name the board gave: layout-synchronet-DORINFO3.DEF is
    // written as DORINFO3.DEF. The prefix has to go, since --dropfile refuses a name it does not
    // know, and here the 3 is the node.
    std::string path = folder.file("captured/" + sample.substr(sample.rfind('-') + 1));
    writeFile(path, testing::readFile(dropFiles + sample));
    // The options before or after the configuration's name, a value after "=" or as a word.
    auto result = g.sample == std::string("sbbs-DOOR32.SYS")
                      ? vandrel({"KELVORIN.CFG", "--check", "--dropfile", path})
                      : vandrel({"--check", "--dropfile=" + path});
    EXPECT_TRUE(contains(result.output, g.read)) << result.output;
    EXPECT_TRUE(contains(result.output, "A run here would record the caller")) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
  }
  // Without --check the option is a usage error, hence 2 and not the 1 of a failed check.
  EXPECT_EQ(vandrel({"--dropfile=x.sys"}).exitCode, 2) << "only with --check";
}

// The text of the check is cut out and then sought in the log of a real run, so the two cannot
// drift apart in their words.
TEST_F(CommandLine, ARunNotesAWordThatIsNoSwitchAsTheCheckDoes) {
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const char* word : {"/NDOE", "/@CODEX"}) {
    SCOPED_TRACE(word);
    // The log of the word before would stand first and hide whether this run begins its own with a
    // note. On the first turn there is no file, which fs::remove answers with false and no error.
    fs::remove(folder.file("KELVORIN.ERR"));
    writeFile(folder.file("KELVORIN.CFG"), crlf({std::string("OUTFILE=B.TXT ") + word}));
    std::string check = vandrel({"--check"}).output;
    // If the check said nothing of the switch, find gives npos and substr throws, which fails the
    // test.
    std::string said = check.substr(check.find("no such switch"));
    said = said.substr(0, said.find('\n'));
    // Each turn has a caller of its own. The first run records its caller, and the same one again
    // would be a repeat, with "Output Files Unchanged.." in place of "All done!".
    writeFile(folder.file("DOOR.SYS"), testing::doorSys(std::string("Caller ") + word));
    auto run = vandrel({});
    EXPECT_TRUE(contains(run.output, "All done!")) << run.output;
    std::string log = testing::readFile(folder.file("KELVORIN.ERR"));
    // The note in the log names the file and the line before the words of the check, and ends with
    // CR LF, where the check's output has a bare newline.
    EXPECT_TRUE(contains(log, ": KELVORIN.CFG line 1: " + said + "\r\n")) << log;
    EXPECT_EQ(log.rfind("Note at ", 0), 0u) << log;
  }
  // The run reads the line as ever: /@CODEX writes @-codes.
  EXPECT_TRUE(contains(testing::readFile(folder.file("B.TXT")), "@0B@"));
}

// A --check of a configuration without faults: notes at most.
void expectNoFindings(const testing::ProcessResult& result) {
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "Nothing is wrong.\n")) << result.output;
  std::istringstream lines(result.output);
  // Entries of the findings table begin with two blanks. Of those lines only "no findings", the
  // table's heading and notes may appear: "     1  note: ..." passes, "     1  no such switch"
  // does not.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.find("  ") != 0 || contains(line, "no findings") ||
                contains(line, "line  finding") || contains(line, "note: "))
        << "a finding: " << line;
  }
}

// Examples that the check itself complained of would mislead, so the demo, the start of every
// golden case and the package's configuration are held to it.
TEST_F(CommandLine, CheckFindsNothingWrongInTheConfigurationsThatComeWithVandrel) {
  std::vector<fs::path> folders = {fs::path(VANDREL_SOURCE_DIR) / "examples/demo"};
  for (const auto& entry : fs::directory_iterator(fs::path(VANDREL_SOURCE_DIR) / "tests/golden")) {
    // The folder named before is what gets checked; plain files beside the golden cases are passed
    // over.
    if (entry.is_directory()) folders.push_back(entry.path() / "before");
  }
  for (const fs::path& source : folders) {
    SCOPED_TRACE(source.string());
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    fs::copy(source, folder.path(), fs::copy_options::recursive);
    // The demo takes its template from examples/templates/, as make demo copies it.
    if (source.filename() == "demo") {
      fs::copy(fs::path(VANDREL_SOURCE_DIR) / "examples/templates/lastcall.ans", folder.path());
    }
    // No name is given, so each copied folder must hold a configuration under the default name.
    expectNoFindings(vandrel({"--check"}));
  }
  // The package's example, with the board's folders below this one.
  std::string config =
      testing::replaced(testing::readFile(VANDREL_SOURCE_DIR "/examples/board/VANDREL.CFG"),
                        "/srv/bbs", folder.path());
  // The example's text was read and its /srv/bbs paths turned to this folder above; now the last
  // golden case is cleared away so that nothing of it is checked along.
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
  // The example points to these folders, and a missing one would count as a finding.
  for (const char* made : {"history", "text", "www"}) fs::create_directory(folder.file(made));
  writeFile(folder.file("VANDREL.CFG"), config);
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  auto example = vandrel({"--check", "VANDREL.CFG"});
  expectNoFindings(example);
  EXPECT_TRUE(contains(example.output, "A run here would record the caller: \"All done!\".\n"))
      << example.output;
}

// Each case is a whole configuration and one line the report must hold. The last lays the same
// fault as the first, but looks for the verdict about the run and not the table's entry.
TEST_F(CommandLine, CheckReportsEveryProblemWithItsLine) {
  struct Case {
    std::vector<std::string> config;
    std::string finding;  // the line of the table, or of the caller
    // Notes leave the exit code at 0, and a finding makes it 1. The case with two colour languages
    // ends with 0 for that reason, although the check has something to say.
    int exitCode;
  };
  // Two cases write or keep files in text, so it must exist; the folders nowhere and missing must
  // not.
  fs::create_directory(folder.file("text"));
  // The number is the line of the configuration, and a dash stands where a finding belongs to no
  // line. Limits are tried one past the edge: 51 characters for 50, 11 digits for 10. The byte
  // order mark is a literal apart from BBSNAME because a hex escape runs on over hex digits and
  // would swallow the B.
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
       "     1  no such switch: \"/NOED\" (the switches are " + switchWords() +
           "): a run goes on without it",
       1},
      {{"OUTFILE=A.TXT /@CODEX"},
       "     1  no such switch: \"/@CODEX\" (the switches are " + switchWords() +
           "): a run takes the /@CODE in it",
       1},
      {{"OUTFILE=b.txt/NODE"},
       "     1  the switch /NODE is part of the name \"b.txt/NODE\": put a blank before it",
       1},
      {{"OUTFILE=nowhere/b.txt"}, "     1  the folder of \"nowhere/b.txt\" does not exist", 1},
      {{"OUTFILE=A.TXT", "OUTFILE=kelvorin.2"},
       "     2  Bulletin would overwrite: " + testing::shownName("kelvorin.2"),
       1},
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
      {{"OUTFILE=b.htm/HTML"},
       "     1  the switch /HTML is part of the name \"b.htm/HTML\": put a blank before it",
       1},
      {{"OUTFILE=b.txt/NODE /@CLS"},
       "     1  the switch /NODE is part of the name \"b.txt/NODE\" and does not count: put a "
       "blank before it",
       1},
      {{"OUTFILE=A.TXT /PIPE /ANSI"},
       "     1  note: more than one colour language: /PIPE, the first, counts, not /ANSI",
       0},
      {{"NUMKEEP=12345678901", "OUTFILE=A.TXT"},
       "     1  NUMKEEP= \"12345678901\" has more than 10 characters: the first 10 count",
       1},
      {{"HISTORYDIR=text", "OUTFILE=A.TXT"},
       "     1  note: HISTORYDIR= \"text\" is relative: each node keeps the histories in that "
       "folder below its own",
       0},
      {{"OUTFILE=A.TXT", ";comment"},
       "A run here would stop: \"Unknown Line: ;comment\" (KELVORIN.CFG line 2).",
       1},
  };
  // One drop file serves the whole loop, since a check changes nothing in the folder.
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config.front());
    writeFile(folder.file("KELVORIN.CFG"), crlf(c.config));
    auto result = vandrel({"--check"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    // The newlines on both sides ask for the whole line, so a finding with more text after it, or
    // another number before it, fails.
    EXPECT_TRUE(contains(result.output, "\n" + c.finding + "\n")) << result.output;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"DOOR.SYS", "KELVORIN.CFG", "text"}));

  // The lock is tried without waiting for another run that holds it.
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=A.TXT"}));
  // The test holds the lock itself until the check has returned. A check that waited for it would
  // never come back.
  int held = testing::holdLock(folder.file("KELVORIN.LCK"));
  ASSERT_GE(held, 0);
  auto locked = vandrel({"--check"});
  ::close(held);
  // A held lock is news about the moment, not a fault of the configuration, so it is a note and
  // the exit code stays 0.
  EXPECT_TRUE(contains(locked.output, "     -  note: another run holds the lock now\n"))
      << locked.output;
  EXPECT_EQ(locked.exitCode, 0);
  // The file outlives the closed lock and is removed, so that the checks below start without it.
  fs::remove(folder.file("KELVORIN.LCK"));

  fs::remove(folder.file("DOOR.SYS"));
  auto noCaller = vandrel({"--check"});
  // The configuration is without fault, yet the missing caller counts as the one problem and gives
  // exit code 1. The expected text stops within the verdict.
  EXPECT_TRUE(
      contains(noCaller.output,
               "No drop file (" + dropFileNames() + " in this folder): no caller to check.\n" +
                   "A run keeps no call log: no page, feed or template field needs one.\n" +
                   systemLogLine() +
                   "1 problem.\nA run here "
                   "would fail: \"You MUST run Vandrel from the directory where DOOR.SYS is "
                   "located!\""))
      << noCaller.output;
  EXPECT_EQ(noCaller.exitCode, 1);
  // One line where DOOR.SYS needs 15: the check reports the error with both numbers.
  writeFile(folder.file("DOOR.SYS"), "too short\r\n");
  auto shortDropFile = vandrel({"--check"});
  EXPECT_EQ(shortDropFile.exitCode, 1);
  EXPECT_TRUE(contains(shortDropFile.output,
                       "DOOR.SYS cannot be read: error 62: DOOR.SYS has 1 line, 15 needed.\n"));
  auto missing = vandrel({"--check", "nothere.cfg"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(contains(missing.output, "Input file not found: NOTHERE.CFG !!")) << missing.output;
}

}  // namespace
}  // namespace vandrel
