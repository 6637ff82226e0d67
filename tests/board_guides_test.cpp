// The board guides of docs/ hold to examples/boards/: every block and script a guide shows is a
// file of its board there, as it is, and the files of one board agree with each other; each
// script, started as its board starts it, with a drop file that board wrote, changes folder, finds
// the drop file and records the caller through the real binary, and each board's way of keeping a
// drop file keeps one the check reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/switches.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

const std::string kSource = VANDREL_SOURCE_DIR;
const std::string kGuides = kSource + "/examples/boards";
const std::string kDropFiles = kSource + "/tests/fixtures/dropfiles";

// A board's guide, docs/<folder>.md; empty when there is none.
std::string guideOf(const std::string& folder) {
  std::string path = kSource + "/docs/" + folder + ".md";
  return testing::pathExists(path) ? testing::readFile(path) : "";
}

struct Block {
  std::string caption;  // the last line before it that is not blank
  std::string text;     // its lines without the fence's indentation, each ended by LF
};

std::vector<Block> blocksOf(const std::string& markdown) {
  std::vector<std::string> lines = testing::linesOf(markdown);
  std::vector<Block> blocks;
  std::string caption;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t indent = lines[i].find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (lines[i].compare(indent, std::string::npos, "```") != 0) {
      caption = lines[i];
      continue;
    }
    Block block{caption, ""};
    for (++i; i < lines.size(); ++i) {
      std::size_t at = lines[i].find_first_not_of(' ');
      if (at != std::string::npos && lines[i].compare(at, std::string::npos, "```") == 0) break;
      block.text += (lines[i].size() > indent ? lines[i].substr(indent) : "") + "\n";
    }
    blocks.push_back(block);
    caption.clear();
  }
  return blocks;
}

// The file of examples/boards/ a caption names, the last in backticks: "wwiv/chain.json".
std::string fileNamedBy(const std::string& caption) {
  const std::string mark = "`examples/boards/";
  std::size_t at = caption.rfind(mark);
  if (at == std::string::npos) return "";
  std::size_t begin = at + mark.size();
  return caption.substr(begin, caption.find('`', begin) - begin);
}

// Every file of the guides, as "board/name".
std::vector<std::string> guideFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kGuides)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), kGuides).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string guideFile(const std::string& name) {
  return testing::readFile(kGuides + "/" + name);
}

// The place a script's header gives it: "# /wwiv/vandrel-door TEMP: ..." is /wwiv/vandrel-door.
std::string placeOfScript(const std::string& text) {
  std::vector<std::string> lines = testing::linesOf(text);
  if (lines.size() < 2 || lines[1].rfind("# /", 0) != 0) return "";
  std::size_t end = lines[1].find_first_of(" :", 2);
  return lines[1].substr(2, end - 2);
}

struct Board {
  const char* folder;  // in examples/boards/, and its guide's name in docs/
  const char* name;    // as the languages table names it
  const char* shows;   // the file of its guide that shows the bulletins, if one does
};

const Board kBoards[] = {
    {"enigma", "ENiGMA½", "lastcallers.hjson"},
    {"wwiv", "WWIV", "gfiles.json"},
    {"synchronet", "Synchronet", "lastcall.ini"},
    {"mystic", "Mystic", nullptr},
    {"dos", "DOS boards", nullptr},
};

// The OUTFILE= lines of a configuration, above its first blank line.
std::vector<std::string> outFiles(const std::string& configuration) {
  std::vector<std::string> lines;
  for (const std::string& line : testing::linesOf(configuration)) {
    if (line.empty()) break;
    if (line.rfind("OUTFILE=", 0) == 0) lines.push_back(line.substr(8));
  }
  return lines;
}

std::string settingOf(const std::string& configuration, const std::string& key) {
  for (const std::string& line : testing::linesOf(configuration)) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

TEST(BoardGuides, EachGuideShowsEveryFileOfItsBoardAsItIs) {
  std::set<std::string> shown;
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.folder);
    std::string guide = guideOf(board.folder);
    ASSERT_FALSE(guide.empty()) << "no guide docs/" << board.folder << ".md";
    std::vector<Block> blocks = blocksOf(guide);
    ASSERT_GE(blocks.size(), 3u);
    for (const Block& block : blocks) {
      std::string name = fileNamedBy(block.caption);
      EXPECT_FALSE(name.empty()) << "a block whose caption names no file of examples/boards/: "
                                 << block.caption << "\n"
                                 << block.text;
      if (name.empty()) continue;
      EXPECT_EQ(fs::path(name).parent_path().string(), board.folder)
          << name << " is another board's";
      ASSERT_TRUE(testing::pathExists(kGuides + "/" + name)) << name;
      EXPECT_EQ(block.text, testing::replaced(guideFile(name), "\r\n", "\n")) << name;
      shown.insert(name);
    }
  }
  for (const std::string& file : guideFiles()) {
    EXPECT_EQ(shown.count(file), 1u) << "no guide shows " << file;
  }
}

TEST(BoardGuides, EveryScriptIsExecutableAndStartedFromWhereTheGuidePutsIt) {
  int scripts = 0;
  for (const std::string& file : guideFiles()) {
    std::string text = guideFile(file);
    if (text.rfind("#!", 0) != 0) continue;
    ++scripts;
    SCOPED_TRACE(file);
    struct stat info {};
    ASSERT_EQ(::stat((kGuides + "/" + file).c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "not executable";
    std::string place = placeOfScript(text);
    ASSERT_FALSE(place.empty()) << "its second line names no place: " << text;
    std::string name = fs::path(file).filename().string();
    EXPECT_EQ(fs::path(place).filename().string(), name);
    // Every other file of its board that starts a script of that name starts it there, and the
    // guide names the place outside the script too.
    std::string board = fs::path(file).parent_path().string();
    for (const std::string& other : guideFiles()) {
      if (other == file || fs::path(other).parent_path().string() != board) continue;
      std::string starter = guideFile(other);
      for (std::size_t at = 0; (at = starter.find("/" + name, at)) != std::string::npos; ++at) {
        std::size_t begin = starter.find_last_of(" \"\t\n", at) + 1;
        EXPECT_EQ(starter.substr(begin, at + 1 + name.size() - begin), place) << other;
      }
    }
    std::string guide = guideOf(board);
    std::size_t mentions = 0;
    for (std::size_t at = 0; (at = guide.find(place, at)) != std::string::npos; ++at) ++mentions;
    EXPECT_GE(mentions, 2u) << "the guide says nowhere how the board starts " << place;
  }
  EXPECT_GE(scripts, 5);
}

TEST(BoardGuides, EachBoardShowsTheBulletinsItsConfigurationWritesInALanguageItReads) {
  // The languages table of the templates guide.
  std::string languages = testing::readFile(kSource + "/docs/templates.md");
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.folder);
    std::string configuration = guideFile(std::string(board.folder) + "/VANDREL.CFG");
    std::vector<std::string> bulletins = outFiles(configuration);
    ASSERT_FALSE(bulletins.empty());
    for (const std::string& bulletin : bulletins) {
      std::string name = bulletin.substr(0, bulletin.find(' '));
      std::string file = name.substr(name.find_last_of("/\\") + 1);
      if (board.shows != nullptr) {
        EXPECT_TRUE(
            testing::contains(guideFile(std::string(board.folder) + "/" + board.shows), file))
            << board.shows << " does not show " << file;
      }
      // The languages table names the board beside the language of each bulletin.
      for (const OutFileSwitch& known : kOutFileSwitches) {
        if (known.effect != SwitchEffect::Language ||
            !testing::contains(bulletin, " " + std::string(known.word))) {
          continue;
        }
        std::string mark = "| `" + std::string(known.word) + "` |";
        std::size_t row = languages.find(mark);
        ASSERT_NE(row, std::string::npos) << "the languages table has no row " << mark;
        std::string line = languages.substr(row, languages.find('\n', row) - row);
        std::string suits = line.substr(line.rfind('|', line.size() - 2));
        EXPECT_TRUE(testing::contains(suits, board.name)) << line;
        EXPECT_FALSE(testing::contains(suits, std::string("not ") + board.name)) << line;
      }
    }
  }
}

// One way a board starts its script for a caller.
struct Route {
  const char* name;
  const char* board;                   // its folder in examples/boards/
  const char* root;                    // the board's folder as the guide writes it
  const char* script;                  // where the guide puts the script, below the root
  const char* configuration;           // where the guide puts VANDREL.CFG, below the root
  std::vector<std::string> arguments;  // "{temp}" is the drop file's folder, "{drop}" the file
  std::vector<std::string> environment;
  const char* startsIn;    // the folder the board starts it in, below the root
  const char* dropFolder;  // the folder the board writes the drop files to, below the root
  std::vector<std::pair<const char*, const char*>> dropFiles;  // a sample, the board's name for it
  const char* caller;  // the name the histories then begin with, in code page 437
  bool quiet = false;  // --screen=none: the run shows nothing
};

const std::vector<std::pair<const char*, const char*>> kWwivDropFiles = {
    {"wwiv5-door.sys", "door.sys"},         {"wwiv5-door32.sys", "door32.sys"},
    {"wwiv5-chain.txt", "chain.txt"},       {"wwiv5-dorinfo1.def", "dorinfo1.def"},
    {"wwiv5-callinfo.bbs", "callinfo.bbs"}, {"wwiv5-pcboard.sys", "pcboard.sys"},
};

const Route kRoutes[] = {
    {"ENiGMA's door, at logon or at log-off",
     "enigma",
     "/opt/enigma-bbs",
     "doors/vandrel.sh",
     "VANDREL.CFG",
     {"{drop}"},
     {},
     "",
     "drop/node3",
     {{"enigma-DOOR.SYS", "DOOR.SYS"}},
     "Z\x81rcher B\x84r"},
    {"WWIV's LOGOFF_CMD",
     "wwiv",
     "/wwiv",
     "vandrel-logoff",
     "VANDREL.CFG",
     {"{temp}"},
     {},
     "",
     "e/1/temp",
     kWwivDropFiles,
     "Z\x9aRCHER B\x8eR"},
    {"WWIV's LOGON_CMD",
     "wwiv",
     "/wwiv",
     "vandrel-logon",
     "VANDREL.CFG",
     {"{temp}"},
     {},
     "",
     "e/1/temp",
     kWwivDropFiles,
     "Z\x9aRCHER B\x8eR",
     true},
    {"WWIV's chain",
     "wwiv",
     "/wwiv",
     "vandrel-door",
     "VANDREL.CFG",
     {"{temp}", "1"},
     {},
     "",
     "e/1/temp",
     kWwivDropFiles,
     "Z\x9aRCHER B\x8eR"},
    {"Synchronet's event",
     "synchronet",
     "/sbbs",
     "exec/vandrel-event",
     "ctrl/VANDREL.CFG",
     {},
     {"SBBSNODE={temp}/"},
     "ctrl",
     "node1",
     {{"sbbs-DOOR.SYS", "DOOR.SYS"}},
     "Marlin"},
    {"Mystic's door",
     "mystic",
     "/mystic",
     "vandrel-door",
     "VANDREL.CFG",
     {"1"},
     {},
     "",
     "temp1",
     {{"layout-mystic-door32.sys", "door32.sys"}},
     "Z\x81rcher B\x84r"},
};

// A board's folders as its guide lays them out below a scratch folder: every script of the board
// where its header puts it, the configuration, the history folder its first step makes and the
// bulletins' folders, and vandrel on the PATH of the board's user.
struct LaidBoard {
  std::string root;           // the board's folder
  std::string configuration;  // the configuration's path
  std::string histories;      // HISTORYDIR=
  std::vector<std::string> bulletins;
  std::vector<std::string> environment;
  // A path of the guide's, such as /wwiv/vandrel-logoff, on this board.
  std::string below(const std::string& name) const {
    return name.empty() ? root : root + "/" + name;
  }
};

LaidBoard layBoard(const testing::TempFolder& folder, const std::string& board,
                   const std::string& boardRoot, const std::string& configurationPlace) {
  LaidBoard laid;
  laid.root = folder.file("board");
  auto onBoard = [&](const std::string& text) {
    return testing::replaced(text, boardRoot, laid.root);
  };
  for (const std::string& file : guideFiles()) {
    if (fs::path(file).parent_path().string() != board) continue;
    std::string text = guideFile(file);
    if (text.rfind("#!", 0) != 0) continue;
    std::string script = onBoard(placeOfScript(text));
    fs::create_directories(fs::path(script).parent_path());
    testing::writeFile(script, onBoard(text));
    // With the mode bits the guide gives it.
    fs::permissions(script, fs::status(kGuides + "/" + file).permissions());
  }
  std::string configuration = onBoard(guideFile(board + "/VANDREL.CFG"));
  laid.configuration = laid.below(configurationPlace);
  fs::create_directories(fs::path(laid.configuration).parent_path());
  testing::writeFile(laid.configuration, configuration);
  laid.histories = settingOf(configuration, "HISTORYDIR=");
  fs::create_directories(laid.histories);
  for (const std::string& line : outFiles(configuration)) {
    laid.bulletins.push_back(line.substr(0, line.find(' ')));
    fs::create_directories(fs::path(laid.bulletins.back()).parent_path());
  }
  fs::create_directories(folder.file("bin"));
  fs::create_symlink(VANDREL_BINARY, folder.file("bin/vandrel"));
  const char* path = std::getenv("PATH");
  laid.environment = {"PATH=" + folder.file("bin") + ":" +
                      (path != nullptr ? path : "/usr/bin:/bin")};
  return laid;
}

// Writes the drop files of a call into folder, as the board writes them; the path of the first.
std::string writeDropFiles(const std::string& folder,
                           const std::vector<std::pair<const char*, const char*>>& dropFiles) {
  fs::create_directories(folder);
  for (const auto& [sample, name] : dropFiles) {
    testing::writeFile(folder + "/" + name,
                       testing::readFile(kDropFiles + "/" + std::string(sample)));
  }
  return folder + "/" + dropFiles.front().second;
}

TEST(BoardGuides, EachScriptStartedAsItsBoardStartsItRecordsTheCaller) {
  VANDREL_SKIP_UNDER_WINE("the scripts of boards on Linux");
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    testing::TempFolder folder;
    LaidBoard board = layBoard(folder, route.board, route.root, route.configuration);
    fs::create_directories(board.below(route.startsIn));
    std::string temp = board.below(route.dropFolder);
    std::string drop = writeDropFiles(temp, route.dropFiles);
    auto given = [&](std::vector<std::string> words) {
      for (std::string& word : words)
        word = testing::replaced(testing::replaced(word, "{temp}", temp), "{drop}", drop);
      return words;
    };

    // The check, given the board's drop file from elsewhere, finds nothing wrong.
    auto check = testing::runCommand(
        folder.path(),
        {VANDREL_BINARY, "--check", "--dropfile=" + drop, board.below(route.configuration)});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(testing::contains(check.output, "\nA run here would record the caller"))
        << check.output;

    std::vector<std::string> command = given(route.arguments);
    command.insert(command.begin(), board.below(route.script));
    std::vector<std::string> settings = given(route.environment);
    settings.insert(settings.end(), board.environment.begin(), board.environment.end());
    auto run = testing::runCommand(board.below(route.startsIn), command, "x", "", settings);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    if (route.quiet) {
      EXPECT_EQ(run.output, "") << "a quiet run showed something";
    } else {
      EXPECT_TRUE(testing::contains(run.output, "All done!")) << run.output;
    }

    std::vector<std::string> history =
        testing::linesOf(testing::readFile(board.histories + "/KELVORIN.1"));
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().rfind(route.caller, 0), 0u) << history.front();
    for (const std::string& bulletin : board.bulletins) {
      EXPECT_TRUE(testing::contains(testing::readFile(bulletin), route.caller)) << bulletin;
    }
    EXPECT_FALSE(testing::pathExists(board.histories + "/KELVORIN.ERR"))
        << testing::readFile(board.histories + "/KELVORIN.ERR");
    for (const auto& entry : fs::directory_iterator(temp)) {
      EXPECT_NE(entry.path().filename().string().rfind("KELVORIN", 0), 0u)
          << "a file of Vandrel's in the drop file's folder: " << entry.path();
    }
  }
}

// One board's way of keeping a drop file for the check between calls.
struct Keeping {
  const char* board;
  const char* root;
  const char* configuration;
  const char* script;                  // below the root
  std::vector<std::string> arguments;  // "{temp}" is the drop file's folder, "{drop}" the file
  const char* dropFolder;
  std::pair<const char*, const char*> dropFile;  // a sample, the board's name for it
  const char* kept;                              // where the copy is then, below the root
  const char* caller;                            // in code page 437
};

const Keeping kKeepings[] = {
    {"enigma",
     "/opt/enigma-bbs",
     "VANDREL.CFG",
     "doors/vandrel-keep.sh",
     {"{drop}", "3"},
     "drop/node3",
     {"enigma-DOOR.SYS", "DOOR.SYS"},
     "lastcallers/kept/node3/DOOR.SYS",
     "Z\x81rcher B\x84r"},
    {"wwiv",
     "/wwiv",
     "VANDREL.CFG",
     "vandrel-keep",
     {"{temp}"},
     "e/1/temp",
     {"wwiv5-door.sys", "door.sys"},
     "data/lastcallers/kept/door.sys",
     "Z\x9aRCHER B\x8eR"},
    {"synchronet",
     "/sbbs",
     "ctrl/VANDREL.CFG",
     "exec/vandrel-keep",
     {"1"},
     "node1",
     {"sbbs-DOOR.SYS", "DOOR.SYS"},
     "data/lastcallers/kept/node1/DOOR.SYS",
     "Marlin"},
    {"mystic",
     "/mystic",
     "VANDREL.CFG",
     "vandrel-keep",
     {"1"},
     "temp1",
     {"layout-mystic-door32.sys", "door32.sys"},
     "data/lastcallers/kept/node1/door32.sys",
     "Z\x81rcher B\x84r"},
};

TEST(BoardGuides, EachBoardsWayOfKeepingADropFileKeepsOneTheCheckReads) {
  VANDREL_SKIP_UNDER_WINE("the scripts of boards on Linux");
  for (const Keeping& keeping : kKeepings) {
    SCOPED_TRACE(keeping.board);
    testing::TempFolder folder;
    LaidBoard board = layBoard(folder, keeping.board, keeping.root, keeping.configuration);
    std::string temp = board.below(keeping.dropFolder);
    std::string drop = writeDropFiles(temp, {keeping.dropFile});
    std::vector<std::string> command = {board.below(keeping.script)};
    for (const std::string& word : keeping.arguments) {
      command.push_back(testing::replaced(testing::replaced(word, "{temp}", temp), "{drop}", drop));
    }
    auto kept = testing::runCommand(temp, command, "x", "", board.environment);
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    // Under the board's own name for it, byte for byte.
    std::string copy = board.below(keeping.kept);
    ASSERT_TRUE(testing::pathExists(copy)) << kept.output;
    EXPECT_EQ(testing::readFile(copy), testing::readFile(drop));
    // The board's folder emptied, as it is between calls: the check reads the copy.
    fs::remove_all(temp);
    auto check = testing::runCommand(
        folder.path(), {VANDREL_BINARY, "--check", "--dropfile=" + copy, board.configuration});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(testing::contains(check.output, ": \"" + cp437ToUtf8(keeping.caller) + "\""))
        << check.output;
  }
}

TEST(BoardGuides, TheDosBoardsBatchFileRecordsTheCallerUnderWindows) {
  if (!testing::underWine()) {
    GTEST_SKIP() << "a Windows batch file: make test-windows runs it under wine";
  }
  const char* program = std::getenv("VANDREL_WINDOWS_EXE");
  if (program == nullptr) GTEST_SKIP() << "VANDREL_WINDOWS_EXE names no vandrel.exe";
  testing::TempFolder folder;
  const std::string root = folder.path();
  const std::string windowsRoot = testing::shownPath(root);
  auto onBoard = [&](const std::string& text) {
    return testing::replaced(text, "C:\\BBS", windowsRoot);
  };
  for (const char* made : {"DOORS", "NODE1", "HISTORY", "TEXT"})
    fs::create_directory(root + "/" + made);
  fs::copy_file(program, root + "/DOORS/vandrel.exe");
  testing::writeFile(root + "/NODE1.BAT", onBoard(guideFile("dos/NODE1.BAT")));
  std::string configuration = onBoard(guideFile("dos/VANDREL.CFG"));
  testing::writeFile(root + "/VANDREL.CFG", configuration);
  testing::writeFile(
      root + "/NODE1/DOOR.SYS",
      testing::readFile(kSource + "/tests/fixtures/doorsys/crlf-36-lines-with-comments.sys"));

  // Wine's own status is left aside: the files tell.
  testing::runCommand(root, {"wine", "cmd", "/c", windowsRoot + "\\NODE1.BAT"}, "x", "",
                      {"WINEDEBUG=-all"});
  std::vector<std::string> history =
      testing::linesOf(testing::readFile(root + "/HISTORY/KELVORIN.1"));
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front().rfind("John Stephenson", 0), 0u) << history.front();
  std::string coded = testing::readFile(root + "/TEXT/LASTCALL.TXT");
  EXPECT_TRUE(testing::contains(coded, "John Stephenson"));
  EXPECT_TRUE(testing::contains(coded, "@0B@"));
  EXPECT_TRUE(testing::contains(testing::readFile(root + "/TEXT/LASTCALL.ANS"), "\x1b["));
  EXPECT_FALSE(testing::pathExists(root + "/NODE1/KELVORIN.1"));

  // The batch file that keeps a copy of the drop file for the check.
  testing::writeFile(root + "/KEEP.BAT", onBoard(guideFile("dos/KEEP.BAT")));
  testing::runCommand(root, {"wine", "cmd", "/c", windowsRoot + "\\KEEP.BAT", "1"}, "x", "",
                      {"WINEDEBUG=-all"});
  EXPECT_EQ(testing::readFile(root + "/HISTORY/KEPT/NODE1/DOOR.SYS"),
            testing::readFile(root + "/NODE1/DOOR.SYS"));
}

}  // namespace
}  // namespace vandrel
