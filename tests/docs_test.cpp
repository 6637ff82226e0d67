// The guides hold to what the program says and knows: the manual and the guides list every switch,
// option, key, field and drop file and agree on the lists they both give, the sysop's guide
// explains every text the screen can show, and the README leads to every guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bulletin/rip_scene.hpp"
#include "bulletin/templates.hpp"
#include "config/configuration.hpp"
#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "console/screen_texts.hpp"
#include "history/board_files.hpp"
#include "run/command_line.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// The root of the source tree, built in as a string literal. These tests read the documents and
// sources themselves, so they need the tree where they run.
const std::string kSource = VANDREL_SOURCE_DIR;

// The sysop's guide and the templates guide, the two that explain what the manual lists.
std::string guides() {
  // The newline between keeps the last line of one guide apart from the first of the other. Tests
  // that search the joined text accept a mention in either guide.
  return testing::readFile(kSource + "/docs/guide.md") + "\n" +
         testing::readFile(kSource + "/docs/templates.md");
}

// The manual's entry that begins with start: up to the next entry or section.
std::string manualEntry(const std::string& manual, const std::string& start) {
  // Callers begin start with its newline, as "\n.BI NODE= node", so that it matches at the
  // beginning of a line and not in running text.
  std::size_t begin = manual.find(start);
  // An empty string means there is no such entry; callers assert against it before they search the
  // entry.
  if (begin == std::string::npos) return "";
  // The search begins one past the entry's own newline, so that it does not find the entry itself.
  // npos is the largest value, so min takes whichever mark exists; with neither, substr stops at
  // the end of the text.
  std::size_t end = std::min(manual.find("\n.TP", begin + 1), manual.find("\n.SH", begin + 1));
  return manual.substr(begin, end - begin);
}

// The row of a Markdown table that begins with its first cell.
std::string tableRow(const std::string& markdown, const std::string& first) {
  // The newline and the closing bar make this the whole first cell of a row: `NODE=` does not
  // match a cell that goes on after it.
  std::size_t begin = markdown.find("\n| " + first + " |");
  if (begin == std::string::npos) return "";
  // The newline before the row is left out. With it at 10 and the next at 40, this takes 29
  // characters from 11, up to 39. For a last row without a newline substr stops at the end of the
  // text.
  return markdown.substr(begin + 1, markdown.find('\n', begin + 1) - begin - 1);
}

// Takes off blanks at both ends but not tabs. In "  ab " the first other character is at 2 and the
// last at 3, so 2 characters are kept; a text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The text as groff source writes it: a dash as "\-".
std::string inGroff(std::string_view text) {
  std::string source;
  // For example, --help becomes \-\-help, which is how the manual must spell an option for the
  // search to find it.
  for (char c : text) source += c == '-' ? std::string("\\-") : std::string(1, c);
  return source;
}

// The lists come from the tables the program itself uses, so a switch, option or screen added
// there fails here until it is documented.
TEST(Docs, TheManualAndTheGuidesListEverySwitchAndOption) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string guide = guides();
  for (const OutFileSwitch& known : kOutFileSwitches) {
    // The .B macro sets the word in bold, so a switch mentioned in running text alone does not
    // count as listed.
    EXPECT_TRUE(testing::contains(manual, ".B " + std::string(known.word)))
        << "the manual does not list " << known.word;
    // The backticks on both sides ask for exactly this word, so a longer switch that begins with
    // it does not count.
    EXPECT_TRUE(testing::contains(guide, "`" + std::string(known.word) + "`"))
        << "the guides do not list " << known.word;
  }
  for (const CommandOption& option : kCommandOptions) {
    // The manual is searched for the groff spelling, the guides for the plain one.
    EXPECT_TRUE(testing::contains(manual, inGroff(option.word)))
        << "the manual does not list " << option.word;
    EXPECT_TRUE(testing::contains(guide, std::string(option.word)))
        << "the guides do not list " << option.word;
  }
  for (const ScreenBytesName& screen : kScreenBytesNames) {
    std::string name(screen.name);
    EXPECT_TRUE(testing::contains(manual, ".B " + name)) << "the manual does not list " << name;
    EXPECT_TRUE(testing::contains(guide, "`--screen=" + name + "`"))
        << "the guides do not list --screen=" << name;
  }
}

// In the guides a key needs a table row of its own. In the manual it must begin an entry, in
// either of the two macros that set a bold key before an italic or roman value.
TEST(Docs, TheManualAndTheGuidesExplainEveryKey) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string guide = guides();
  for (const KeyPrefix& key : kKeys) {
    std::string prefix(key.prefix);
    EXPECT_TRUE(testing::contains(guide, "| `" + prefix + "` |"))
        << "the guides' table does not explain " << prefix;
    EXPECT_TRUE(testing::contains(manual, "\n.BI " + prefix) ||
                testing::contains(manual, "\n.BR " + prefix))
        << "the manual does not explain " << prefix;
  }
}

TEST(Docs, TheManualAndTheGuidesListEveryFieldOfATemplate) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string guide = guides();
  for (const FieldRow& row : kFields) {
    // The table holds the bare word; the documents show the field as a template writes it, between
    // double braces.
    std::string field = "{{" + std::string(row.word) + "}}";
    EXPECT_TRUE(testing::contains(guide, "`" + field + "`")) << "the guides lack " << field;
    EXPECT_TRUE(testing::contains(manual, field)) << "the manual lacks " << field;
  }
}

// A format whose name varies has a ? in the table. The documents write n in that place, and the
// manual sets it apart in italics.
TEST(Docs, TheManualAndTheGuidesSayHowEveryDropFileIsRead) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string guide = guides();
  for (const DropFileFormat& format : kDropFileFormats) {
    std::string name(format.name);
    // Only the first ? is replaced, so a name is expected to hold one at most. DORINFO?.DEF would
    // become DORINFOn.DEF.
    if (std::size_t mark = name.find('?'); mark != std::string::npos) name.replace(mark, 1, "n");
    // The small n found here is taken for the mark, so a name with a small n of its own would be
    // split there. DORINFOn.DEF gives ".BI DORINFO n .DEF", where the macro alternates bold and
    // italic and joins the parts again.
    std::string inManual =
        name.find('n') == std::string::npos
            ? ".B " + name
            : ".BI " + name.substr(0, name.find('n')) + " n " + name.substr(name.find('n') + 1);
    EXPECT_TRUE(testing::contains(manual, inManual)) << "the manual does not list " << name;
    EXPECT_TRUE(testing::contains(guide, "| `" + name + "` |"))
        << "the guides' table does not list " << name;
  }
}

// A text added to the screen's table fails here until the sysop's guide quotes it. The templates
// guide does not count.
TEST(Docs, TheSysopsGuideExplainsEveryTextOfTheScreen) {
  std::string guide = testing::readFile(kSource + "/docs/guide.md");
  for (const ScreenText& text : kScreenTexts) {
    // The screen's texts are in code page 437 and may have blanks around them; the guide is
    // searched for the same words in UTF-8 without the blanks.
    std::string shown = cp437ToUtf8(trimmed(std::string(text.text)));
    // A text of blanks alone has nothing to explain, and an empty string would be found in any
    // guide.
    if (shown.empty()) continue;
    EXPECT_TRUE(testing::contains(guide, shown)) << "the guides do not explain \"" << shown << "\"";
  }
}

// The relative links of a Markdown file: "docs/guide.md" of "[the guide](docs/guide.md#files)".
std::vector<std::string> linksOf(const std::string& markdown) {
  std::vector<std::string> links;
  // The target may hold no colon, which leaves out web addresses, and needs at least one character
  // before a #, which leaves out links within the same page. An anchor is matched but not kept.
  std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
  // The iterator refers to the text and the expression without copying them, so both must live as
  // long as the loop. A default iterator is the end.
  for (auto at = std::sregex_iterator(markdown.begin(), markdown.end(), link);
       at != std::sregex_iterator(); ++at) {
    links.push_back((*at)[1]);
  }
  return links;
}

// Links are checked on all the pages, but only those of the README count towards reaching a guide:
// one that another guide alone links to still fails.
TEST(Docs, TheReadmeLeadsToEveryGuideAndEveryLinkToAFile) {
  std::set<std::string> linked;
  std::vector<fs::path> pages = {fs::path(kSource) / "README.md"};
  for (const auto& entry : fs::directory_iterator(fs::path(kSource) / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  for (const fs::path& page : pages) {
    for (const std::string& link : linksOf(testing::readFile(page.string()))) {
      // A link is relative to the page it stands on. lexically_normal resolves "docs/../README.md"
      // to "README.md" as text, so that targets can be compared as strings below.
      fs::path target = (page.parent_path() / link).lexically_normal();
      EXPECT_TRUE(fs::exists(target)) << page.filename() << " links " << link;
      if (page.filename() == "README.md") linked.insert(target.string());
    }
  }
  for (const fs::path& page : pages) {
    if (page.filename() == "README.md") continue;
    // The page is normalised in the same way as the targets; two spellings of one path would not
    // be equal in the set.
    EXPECT_EQ(linked.count(page.lexically_normal().string()), 1u)
        << "the README does not lead to " << page.filename();
  }
}

// NODE= matters where a drop file may not tell the node, so both texts on that key must name each
// such format.
TEST(Docs, TheManualAndTheGuideNameEveryDropFileThatMayLackANode) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string nodeEntry = manualEntry(manual, "\n.BI NODE= node");
  std::string nodeRow = tableRow(testing::readFile(kSource + "/docs/guide.md"), "`NODE=`");
  // Without this, a renamed entry would show as every name left out and not as the entry that is
  // missing.
  ASSERT_FALSE(nodeEntry.empty());
  ASSERT_FALSE(nodeRow.empty());
  for (const DropFileFormat& format : kDropFileFormats) {
    // No node line, or one past the lines every file of the format has.
    if (format.node != 0 && format.node <= format.lines) continue;
    std::string name(format.name);
    // These two texts name a real file as an example, so the ? becomes 1 here and not the n of the
    // lists.
    if (std::size_t mark = name.find('?'); mark != std::string::npos) name.replace(mark, 1, "1");
    EXPECT_TRUE(testing::contains(nodeEntry, name)) << "the manual's NODE= leaves out " << name;
    EXPECT_TRUE(testing::contains(nodeRow, "`" + name + "`"))
        << "the guide's NODE= leaves out " << name;
  }
}

TEST(Docs, TheManualAndTheGuideNameEveryFileABulletinMayNotBe) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  // The entry is that of error 64, the refusal of a bulletin's name. The newline after the number
  // keeps a longer number from matching.
  std::string refused = manualEntry(manual, "\n.B 64\n");
  std::string outFileRow = tableRow(testing::readFile(kSource + "/docs/guide.md"), "`OUTFILE=`");
  ASSERT_FALSE(refused.empty());
  ASSERT_FALSE(outFileRow.empty());
  BoardFiles board = boardFilesIn("");
  // The names come from the program's own table of the board's files, so a renamed file fails here
  // until both texts follow. The last two entries are words the texts must use, not names of
  // files.
  std::vector<std::string> own = {board.history(HistoryPair::Plain),
                                  board.history(HistoryPair::Node),
                                  board.log,
                                  board.lock,
                                  board.record,
                                  board.calls,
                                  std::string(kSceneFile),
                                  "drop files",
                                  "configuration file"};
  for (const std::string& name : own) {
    EXPECT_TRUE(testing::contains(refused, name)) << "error 64 of the manual leaves out " << name;
    EXPECT_TRUE(testing::contains(outFileRow, name)) << "the guide's OUTFILE= leaves out " << name;
  }
  // The key is looked for by itself because the two texts spell it differently: the guide has it
  // in backticks with its equals sign.
  EXPECT_TRUE(testing::contains(refused, "TEMPLATE"));
  EXPECT_TRUE(testing::contains(outFileRow, "`TEMPLATE=`"));
}

TEST(Docs, TheManualListsTheExitStatusesInOrder) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  // Without the section, find gives npos and substr throws, which fails the test.
  std::string section = manual.substr(manual.find(".SH EXIT STATUS"));
  // The section ends before the next heading. If it is the manual's last, find gives npos and the
  // whole rest stays.
  section = section.substr(0, section.find("\n.SH", 1));
  std::size_t last = 0;
  // The newlines around a number make it an entry of its own. The last one is left open after the
  // plus, so the test does not fix how the manual writes what is added to 128.
  for (const char* status : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 128 + "}) {
    std::size_t at = section.find(status);
    // A missing status must stop the test here: npos is the largest value and would pass the
    // comparison below as being in order.
    ASSERT_NE(at, std::string::npos) << status;
    EXPECT_GT(at, last) << status << " out of order";
    last = at;
  }
}

TEST(Docs, ThePackagesChangelogBeginsWithTheProgramsVersion) {
  std::string changelog = testing::readFile(kSource + "/packaging/changelog");
  // The dash right after the version ends it: for a version 1.2, "vandrel (1.2-1)" passes and
  // "vandrel (1.20-1)" does not. Position 0 lets rfind match at the beginning of the file only,
  // which is where the newest entry stands.
  EXPECT_EQ(changelog.rfind("vandrel (" VANDREL_VERSION "-", 0), 0u)
      << changelog.substr(0, changelog.find('\n'));
}

// What a folder's README allows it to use: the folders named in backticks on its "May use:" line,
// every folder for "everything"; nothing when there is no such line.
std::optional<std::set<std::string>> allowedBy(const std::string& readme,
                                               const std::set<std::string>& folders) {
  std::size_t at = readme.find("\nMay use: ");
  // No value is not the same as an empty set: the first means that the README lacks the line, the
  // second that the folder may use no other.
  if (at == std::string::npos) return std::nullopt;
  // The 10 is the length of "\nMay use: " with its newline. The list ends at the next newline, so
  // names wrapped onto a second line are not read.
  std::string line = readme.substr(at + 10, readme.find('\n', at + 1) - at - 10);
  if (line.rfind("everything", 0) == 0) return folders;
  std::set<std::string> allowed;
  // Each step goes from an opening backtick past its closing one to the next opening one, so the
  // line must have them in pairs.
  for (std::size_t tick = line.find('`'); tick != std::string::npos;
       tick = line.find('`', line.find('`', tick + 1) + 1)) {
    std::string name = line.substr(tick + 1, line.find('`', tick + 1) - tick - 1);
    // Only a name with a slash at the end is a folder; other words in backticks are passed over.
    // The slash is taken off so that the name compares with the part of an include before its
    // slash: `text/` allows text.
    if (!name.empty() && name.back() == '/') allowed.insert(name.substr(0, name.size() - 1));
  }
  return allowed;
}

// The README of each folder under src is the rule, and the includes of its files are tested
// against it. A new dependency therefore has to be written into the README first.
TEST(Docs, EachFolderSaysWhatItMayUseAndUsesNothingElse) {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kSource + "/src")) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  // An empty or wrong listing would give the loop no turn and let the test pass without looking at
  // anything.
  ASSERT_GE(folders.size(), 8u);
  std::string architecture = testing::readFile(kSource + "/ARCHITECTURE.md");
  // Matches includes in quotes that name a folder. System headers and headers named without a
  // folder are not checked.
  static const std::regex include("#include \"([a-z_]+)/");
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(testing::contains(architecture, "`src/" + folder + "/`"))
        << "ARCHITECTURE.md does not name the folder";
    std::string readme = kSource + "/src/" + folder + "/README.md";
    ASSERT_TRUE(testing::pathExists(readme)) << "no README says what the folder holds";
    std::optional<std::set<std::string>> allowed = allowedBy(testing::readFile(readme), folders);
    ASSERT_TRUE(allowed) << "its README has no \"May use:\" line";
    for (const auto& entry : fs::directory_iterator(kSource + "/src/" + folder)) {
      std::string name = entry.path().filename().string();
      // The tests and the test doubles may use what the tests share.
      if (name.find("_test.") != std::string::npos || name.rfind("screen_grid.", 0) == 0) continue;
      std::string source = testing::readFile(entry.path().string());
      for (std::sregex_iterator at(source.begin(), source.end(), include), end; at != end; ++at) {
        std::string used = (*at)[1].str();
        // A folder may use its own headers without saying so in its README.
        EXPECT_TRUE(used == folder || allowed->count(used) == 1)
            << name << " uses " << used << "/, which the folder's README does not allow";
      }
    }
  }
}

// A path as ARCHITECTURE.md names it: below src/, or from the top of the tree.
std::string sourcePath(const std::string& named) {
  // The path below src/ is tried first, so a file that exists in both places is read from there.
  std::string below = kSource + "/src/" + named;
  return testing::pathExists(below) ? below : kSource + "/" + named;
}

// The document is checked in two ways: the files it names must exist, and where it says that names
// are "in" a file, the file's text must hold them.
TEST(Docs, ArchitectureNamesFilesThatAreThereAndWhatTheyHold) {
  std::string architecture = testing::readFile(kSource + "/ARCHITECTURE.md");
  // Every file it names by its folder is there, but the one its recipe makes.
  static const std::regex file("`([a-z_]+/[a-z_/]*\\.(?:cpp|hpp|txt|sh|py))`");
  int files = 0;
  for (std::sregex_iterator at(architecture.begin(), architecture.end(), file), end; at != end;
       ++at) {
    std::string named = (*at)[1].str();
    if (named.find("csv") != std::string::npos) continue;
    ++files;
    EXPECT_TRUE(testing::pathExists(sourcePath(named))) << named;
  }
  // If the document changed its way of writing paths, the expression would match nothing and the
  // loop would pass without a check. The count guards against that, as the one of the names does
  // below.
  EXPECT_GT(files, 30);
  // "`kOutputs` in `bulletin/bulletin_writer.cpp`": the file holds each name said to be in it.
  static const std::regex held(
      "((?:`[A-Za-z_][A-Za-z0-9_]*`(?:, | and )?)+) in `([a-z_/]+\\.[a-z]+)`");
  static const std::regex name("`([A-Za-z_][A-Za-z0-9_]*)`");
  int names = 0;
  for (std::sregex_iterator at(architecture.begin(), architecture.end(), held), end; at != end;
       ++at) {
    // One match may list several names for a file: in "`a`, `b` and `c` in `run/x.cpp`" the first
    // group is the whole list and the second the file. The inner loop takes the list apart.
    std::string where = (*at)[2].str(), list = (*at)[1].str();
    if (where.find("csv") != std::string::npos) continue;
    std::string source = testing::readFile(sourcePath(where));
    for (std::sregex_iterator one(list.begin(), list.end(), name), none; one != none; ++one) {
      ++names;
      // The name counts as held wherever it stands in the file's text, in a definition, a use or a
      // comment.
      EXPECT_TRUE(testing::contains(source, (*one)[1].str()))
          << where << " holds no " << (*one)[1].str();
    }
  }
  EXPECT_GT(names, 15);
}

// How many catch clauses the source holds.
int catchesIn(const std::string& source) {
  // This counts text, not syntax: the clause must be written with one blank before its bracket,
  // and the same words in a comment count too.
  static const std::regex clause("\\bcatch \\(");
  return static_cast<int>(
      std::distance(std::sregex_iterator(source.begin(), source.end(), clause), {}));
}

TEST(Docs, ArchitectureListsEveryCatchOfTheProgram) {
  std::string architecture = testing::readFile(kSource + "/ARCHITECTURE.md");
  // "| `run/exits.cpp` | 2 | ...": the table's rows, each a file and its clauses.
  static const std::regex row("\n\\| `([a-z_/]+\\.[ch]pp)` \\| ([0-9]+) \\|");
  std::map<std::string, int> listed;
  for (std::sregex_iterator at(architecture.begin(), architecture.end(), row), end; at != end;
       ++at) {
    // A file may have several rows, one for each kind of clause, so their numbers are added up.
    listed[(*at)[1].str()] += std::stoi((*at)[2].str());
  }
  EXPECT_GT(listed.size(), 8u);
  for (const auto& entry : fs::recursive_directory_iterator(kSource + "/src")) {
    // The path is taken relative to src, which is how the table writes it.
    std::string path = fs::relative(entry.path(), kSource + "/src").string();
    std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".hpp") continue;
    if (path.find("_test.") != std::string::npos) continue;
    int found = catchesIn(testing::readFile(entry.path().string()));
    // A file without a row must hold no catch at all, so a new clause fails here until the table
    // has it. count is asked first because listed[path] would add a row for a file that has none.
    EXPECT_EQ(found, listed.count(path) ? listed[path] : 0)
        << path << ": the catches in the code and in ARCHITECTURE.md's table";
  }
}

// A new module fails here until the document names it. Its header or its source is enough, since
// the two share one description.
TEST(Docs, ArchitectureNamesEveryFileOfTheProgram) {
  std::string architecture = testing::readFile(kSource + "/ARCHITECTURE.md");
  for (const auto& entry : fs::recursive_directory_iterator(kSource + "/src")) {
    std::string path = fs::relative(entry.path(), kSource + "/src").string();
    std::string extension = entry.path().extension().string();
    if ((extension != ".cpp" && extension != ".hpp") || path.find("_test.") != std::string::npos) {
      continue;
    }
    // A module is named by its header or its source.
    std::string module = path.substr(0, path.size() - extension.size());
    EXPECT_TRUE(testing::contains(architecture, "`" + module + ".cpp`") ||
                testing::contains(architecture, "`" + module + ".hpp`") ||
                testing::contains(architecture, "`src/" + path + "`"))
        << path << " is not on the map";
  }
}

}  // namespace
}  // namespace vandrel
