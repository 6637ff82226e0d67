// Templates through the real binary: a template that cannot be read, one a bulletin would
// overwrite, and what the check says of each.
#include <gtest/gtest.h>

#include <map>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// Each test lays out a fresh board folder through lay(), runs the real binary with vandrel(), and
// judges the run by its output, its error log and the files it left behind.
class TemplateRuns : public testing::BinaryTest {
 protected:
  // Takes the configuration line by line, so a line's place in the list is the number that --check
  // and the log report for it. Call it before writing a template, and again before each further
  // run in one test, since a run may change the bulletins and the history.
  void lay(const std::vector<std::string>& config) {
    writeFile(folder.file("KELVORIN.CFG"), crlf(config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    writeFile(folder.file("KELVORIN.1"), crlf(testing::numberedCallers(3, false)));
    // The old texts are markers: a test that still reads "old A" or "old B" after a run knows the
    // bulletin was not written.
    writeFile(folder.file("A.ANS"), "old A\r\n");
    writeFile(folder.file("B.TXT"), "old B\r\n");
  }
};

TEST_F(TemplateRuns, ATemplateThatCannotBeReadFailsTheRunNamingItAndChangesNothing) {
  // B.TXT comes first and has no template, so a run that read templates only on reaching their
  // bulletin would already have replaced B.TXT before failing on A.ANS.
  lay({"OUTFILE=B.TXT", "OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS art/missing.ans"});
  auto before = testing::folderContents(folder.path());
  auto result = vandrel();
  // A failed run still exits with 0, so the failure has to be read from the output and the log;
  // --check below does exit with 1.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(contains(result.output, "Error  76  occurred")) << result.output;
  EXPECT_FALSE(contains(result.output, "All done!"));
  std::string log = readFile(folder.file("KELVORIN.ERR"));
  EXPECT_EQ(log, "Error  76  occurred at 09:05:00 on 03-07-2026!!\r\n  reading " +
                     testing::shownPath(folder.file("art/missing.ans")) + ": " +
                     testing::noSuchPath() + "\r\n");
  auto after = testing::folderContents(folder.path());
  // The log is the one file the run may add. With it taken out, the two snapshots must match.
  after.erase("KELVORIN.ERR");
  EXPECT_EQ(after, before) << "every bulletin and both histories as they were";

  // The check says so before a run does.
  auto check = vandrel({"--check"});
  EXPECT_EQ(check.exitCode, 1);
  // The 3 is the TEMPLATE= line's place in the list given to lay().
  EXPECT_TRUE(
      contains(check.output, "     3  template \"art/missing.ans\" cannot be read: error 76"))
      << check.output;
  EXPECT_TRUE(contains(check.output, "\nA run here would fail: \"Error  76  occurred\""))
      << check.output;
}

TEST_F(TemplateRuns, ATemplateWhoseCallersLineIsNeverReachedFailsTheRun) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string caller = "\x1b[1;37m{{NAME}}\r\n";
  const Case cases[] = {
      {"after line 2000", crlf(std::vector<std::string>(2000, "art")) + caller},
      {"past 8 KiB of its line", std::string(9000, '=') + caller},
      {"after a Ctrl-Z", "art\r\n\x1a" + caller},
      {"no caller's field at all", "just art {{BBS}}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay({"OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS art.ans"});
    writeFile(folder.file("art.ans"), c.bytes);
    // lay() leaves the log alone, so without this a message from the previous case could satisfy
    // the check below.
    std::remove(folder.file("KELVORIN.ERR").c_str());
    auto result = vandrel();
    EXPECT_TRUE(contains(result.output, "Error  62  occurred")) << result.output;
    EXPECT_FALSE(contains(result.output, "All done!")) << result.output;
    EXPECT_EQ(readFile(folder.file("A.ANS")), "old A\r\n");
    EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.ERR")), "template art.ans: no line holds"))
        << readFile(folder.file("KELVORIN.ERR"));
  }
  // SAUCE00 in the art's own text is text; a SAUCE record at the file's end ends the art.
  std::string record = "SAUCE00" + std::string(121, ' ');
  lay({"OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS art.ans"});
  // The record is 7 + 121 = 128 bytes, the size of a SAUCE record, and stands at the very end with
  // no Ctrl-Z before it.
  writeFile(folder.file("art.ans"), "The SAUCE00 of the art\r\n" + caller + "end\r\n" + record);
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output;
  std::string bulletin = readFile(folder.file("A.ANS"));
  EXPECT_TRUE(contains(bulletin, "The SAUCE00 of the art")) << bulletin;
  EXPECT_TRUE(contains(bulletin, "Ada Lovelace")) << bulletin;
  EXPECT_TRUE(contains(bulletin, "end\r\n")) << bulletin;
  // Looks for all 128 bytes, because "SAUCE00" alone is rightly in the bulletin's first line.
  EXPECT_FALSE(contains(bulletin, record)) << bulletin;
}

TEST_F(TemplateRuns, ABulletinMayNotTakeItsTemplatesPlace) {
  // The two names differ only in case and must still count as one file.
  lay({"OUTFILE=frame.ans /ANSI", "TEMPLATE=frame.ans FRAME.ANS"});
  writeFile(folder.file("frame.ans"), "{{NAME}}\r\n");
  auto result = vandrel();
  EXPECT_TRUE(
      contains(result.output, "Bulletin would overwrite: " + testing::shownName("frame.ans")))
      << result.output;
  EXPECT_EQ(readFile(folder.file("frame.ans")), "{{NAME}}\r\n");
}

TEST_F(TemplateRuns, TheCheckReportsEachTemplatesFindingsWithItsLines) {
  // The lines name the bulletins as the sysop spells them, and so do the findings.
  lay({"OUTFILE=A.ANS /ANSI", "OUTFILE=B.TXT", "OUTFILE=FEED.JSON /JSON", "TEMPLATE=A.ANS a.tpl",
       "TEMPLATE=B.TXT b.tpl", "TEMPLATE=feed.json a.tpl", "TEMPLATE=c.txt a.tpl",
       "TEMPLATE=B.TXT"});
  writeFile(folder.file("a.tpl"), crlf({"|14{{NAME}} {{WHO}}"}));
  writeFile(folder.file("b.tpl"), crlf({"{{BBS}} only"}));
  auto check = vandrel({"--check"});
  EXPECT_EQ(check.exitCode, 1);
  for (const char* finding :
       {"     4  template \"a.tpl\" line 1: no such field: \"{{WHO}}\"",
        "     4  template \"a.tpl\" line 1: pipe codes in the template of a /ANSI bulletin",
        "     5  template \"b.tpl\": no line holds a caller's field",
        "     6  TEMPLATE= for \"feed.json\", a /JSON feed, which takes no template",
        "     7  TEMPLATE= names \"c.txt\", which no OUTFILE= line names",
        "     8  TEMPLATE= \"B.TXT\" names no template after the bulletin"}) {
    EXPECT_TRUE(contains(check.output, finding)) << finding << "\n" << check.output;
  }
  // A run reads the lines as the check does, and says what it leaves out; a template that lists
  // nobody fails it.
  auto run = vandrel();
  EXPECT_TRUE(contains(run.output, "Error  62  occurred")) << run.output;
  std::string log = readFile(folder.file("KELVORIN.ERR"));
  EXPECT_TRUE(contains(log, "KELVORIN.CFG line 7: TEMPLATE= names \"c.txt\"")) << log;
  EXPECT_TRUE(contains(log, "template b.tpl: no line holds a caller's field")) << log;
  // B.TXT's template has only {{BBS}}, so the run fails and the old bulletin stays.
  EXPECT_EQ(readFile(folder.file("B.TXT")), "old B\r\n") << "a template without callers";
}

}  // namespace
}  // namespace vandrel
