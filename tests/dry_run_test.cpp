// --check is the run itself, tried dry, through the real binary: for every way a run ends, the
// check's last line is what the run then does, and the check changes no byte and makes no file;
// --rebuild makes the bulletins again from the histories, and --show= writes one to its output.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// The texts a check's verdict quotes: what the run's screen says.
std::vector<std::string> quotedIn(const std::string& verdict) {
  // Pairs up the double quotes from left to right. For a verdict ending in "Output Files
  // Unchanged..", "Person marked", the first closing quote is followed by a comma, so the loop
  // goes on and returns both texts. A quote followed by a space or a full stop ends the list.
  std::vector<std::string> texts;
  std::size_t open = verdict.find('"');
  while (open != std::string::npos) {
    std::size_t close = verdict.find('"', open + 1);
    // An opening quote with no partner yields no text, and a verdict without quotes gives an empty
    // list.
    if (close == std::string::npos) break;
    texts.push_back(verdict.substr(open + 1, close - open - 1));
    // Only the texts before the reason in brackets are the screen's.
    if (close + 1 < verdict.size() && verdict[close + 1] != ',') break;
    open = verdict.find('"', close + 1);
  }
  return texts;
}

// Trailing line ends are skipped first, so output ending in one or more of them still gives its
// last text line.
std::string lastLine(const std::string& output) {
  std::size_t end = output.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  // With one line only, rfind gives npos, and the unsigned sums wrap to the right values. For
  // "ab\n", end is 1, the start is npos + 1 = 0 and the length is 1 - npos = 2, which gives "ab".
  return output.substr(output.rfind('\n', end) + 1, end - output.rfind('\n', end));
}

// Gives each test a small board folder that a run can work in. A test calls lay first and then
// makes its own changes, because lay empties the folder.
class DryRun : public testing::BinaryTest {
 protected:
  void lay(const std::vector<std::string>& config) {
    // Everything goes, subfolders included, so one case cannot leak into the next. A symbolic link
    // is removed as a link, and what it points to stays.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("KELVORIN.CFG"), crlf(config));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    // Ada Lovelace, the caller in DOOR.SYS, is put in neither history here, so a plain run records
    // a new caller.
    writeFile(folder.file("KELVORIN.1"), crlf(testing::numberedCallers(3, false)));
    writeFile(folder.file("KELVORIN.2"), crlf(testing::numberedCallers(3, true)));
  }
};

// For each case the folder is laid and changed, the check runs and must leave the folder as it
// was, and then the real run starts from that same state. Each text quoted in the check's verdict
// has to turn up in the run's output.
TEST_F(DryRun, TheChecksVerdictIsWhatTheRunThenDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> config;
    // Runs after lay, which would otherwise wipe out what it makes. The lambdas that capture by
    // reference use the fixture's folder only when they are called.
    std::function<void()> change;  // the folder beyond what lay makes
    // A prefix is enough here, so the reason in brackets and other changing detail can be left
    // off.
    const char* verdict;           // how the check's last line begins
  };
  const Case cases[] = {
      {"a recorded caller",
       {"OUTFILE=B.TXT", "OUTFILE=N.ANS /ANSI /NODE"},
       [] {},
       "A run here would record the caller: \"All done!\""},
      {"a repeat caller",
       {"OUTFILE=B.TXT"},
       [&] { writeFile(folder.file("KELVORIN.1"), crlf({testing::kAdaPlainEntry})); },
       "A run here would change nothing: \"Output Files Unchanged..\" (the caller repeats"},
      {"an excluded caller",
       {"EXCLUDE=Ada Lovelace", "OUTFILE=B.TXT"},
       [] {},
       "A run here would change nothing: \"Output Files Unchanged..\", \"Person marked"},
      {"a bypassed caller",
       {"BYPASS=100", "OUTFILE=B.TXT"},
       [] {},
       "A run here would change nothing: \"Output Files Unchanged..\", \"Person's Security"},
      {"no drop file",
       {"OUTFILE=B.TXT"},
       [&] { fs::remove(folder.file("DOOR.SYS")); },
       "A run here would fail: \"You MUST run Vandrel"},
      {"a missing history folder",
       {"HISTORYDIR=missing", "OUTFILE=B.TXT"},
       [] {},
       "A run here would fail: \"History folder not found: missing\""},
      {"an unreadable history",
       {"OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE"},
       [&] {
         // A folder in the file's place cannot be read as a file even by root, whom permission
         // bits would not stop.
         fs::remove(folder.file("KELVORIN.1"));
         fs::create_directory(folder.file("KELVORIN.1"));
       },
       "A run here would record the caller in part: \"Not all done: see KELVORIN.ERR\""},
      {"a template that cannot be read",
       {"OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS missing.ans"},
       [] {},
       "A run here would fail: \"Error  53  occurred\""},
      {"a template that lists nobody",
       {"OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS art.ans"},
       [&] { writeFile(folder.file("art.ans"), "{{BBS}} only\r\n"); },
       "A run here would fail: \"Error  62  occurred\""},
      {"a bulletin that is a folder",
       {"OUTFILE=B.TXT"},
       [&] { fs::create_directory(folder.file("B.TXT")); },
       "A run here would fail: \"Error  75  occurred\""},
      {"a bulletin through a link into a share not mounted",
       {"OUTFILE=share/b.txt"},
       [&] { fs::create_symlink("/nonexistent/share", folder.file("share")); },
       "A run here would fail: \"Error  76  occurred\""},
      {"a plain bulletin with the node column in a missing folder",
       {"OUTFILE=nowhere/b.txt /NODE"},
       [] {},
       "A run here would stop: \"Bad File Name:  "},
      {"an unknown line",
       {"OUTFILE=B.TXT", ";notes"},
       [] {},
       "A run here would stop: \"Unknown Line: ;notes\""},
      {"one of the run's own files",
       {"OUTFILE=B.TXT", "OUTFILE=kelvorin.2"},
       [] {},
       "A run here would fail: \"Bulletin would overwrite: "},
      {"a 100th entry of a list",
       {"OUTFILE=B.TXT",
        [] {
          // The list starts with 1 and the loop appends 2 to 100, giving exactly one hundred
          // entries. The lambda is called on the spot, so the configuration holds the finished
          // line.
          std::string list = "BYPASS=1";
          for (int i = 2; i <= 100; ++i) list += "," + std::to_string(i);
          return list;
        }()},
       [] {},
       "A run here would fail: \"Error  9  occurred\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.config);
    c.change();
    // Taken after the case's change and before the check, so a difference can come only from the
    // check. The real run comes after the comparison, as it may write.
    auto before = testing::folderContents(folder.path());
    auto check = vandrel({"--check"});
    EXPECT_EQ(testing::folderContents(folder.path()), before) << "the check changed the folder";
    std::string verdict = lastLine(check.output);
    // Searching backwards from position 0 can match only at the start of the text, so this tests
    // for a prefix.
    EXPECT_EQ(verdict.rfind(c.verdict, 0), 0u) << check.output;
    auto run = vandrel();
    for (const std::string& said : quotedIn(verdict)) {
      EXPECT_TRUE(contains(run.output, said)) << "the check said \"" << said << "\"; the run:\n"
                                              << run.output;
    }
  }
}

TEST_F(DryRun, AFullDiskIsWhatTheCheckSaysTooWhereItFailsARun) {
  VANDREL_SKIP_UNDER_WINE("a small file system of the test's own");
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string disk = folder.file("disk");
  // Only the histories go to the small disk; the configuration, the drop file and the bulletin
  // stay in the ordinary folder. The mount point is made after this call, since lay would remove
  // it.
  lay({"OUTFILE=B.TXT", "HISTORYDIR=" + disk});
  fs::create_directories(disk);
  // Even root may be refused a mount, as in a container, so a failure here skips the test.
  if (std::system(
          ("mount -t tmpfs -o size=64k,mode=755 tmpfs '" + disk + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  // The histories are written while there is still room, before the filler takes the rest of the
  // 64 KiB.
  writeFile(disk + "/KELVORIN.1", crlf(testing::numberedCallers(400, false)));
  writeFile(disk + "/KELVORIN.2", crlf(testing::numberedCallers(400, true)));
  // Whatever room is left, less than a working copy needs.
  std::system(("dd if=/dev/zero of='" + disk + "/FILLER' bs=1k count=64 2>/dev/null").c_str());
  // Both commands meet the same full disk. Their outputs are kept and judged after the unmount, so
  // a failed expectation does not leave the disk mounted.
  auto check = vandrel({"--check"});
  auto run = vandrel();
  ::umount(disk.c_str());
  EXPECT_TRUE(contains(run.output, "Error  61  occurred")) << run.output;
  EXPECT_EQ(lastLine(check.output).rfind("A run here would fail: \"Error  61  occurred\"", 0), 0u)
      << check.output;
}

// Comparing the folder before and after would miss a file made and removed again, or one touched
// elsewhere. The system calls are therefore traced as well, and each line of the trace is searched
// for calls that make or change files.
TEST_F(DryRun, TheCheckMakesAndChangesNoFile) {
  VANDREL_SKIP_UNDER_WINE("strace");
  if (!testing::haveStrace()) GTEST_SKIP() << "strace is not installed";
  lay({"BBSNAME=Dry", "OUTFILE=B.TXT", "OUTFILE=C.RIP /ANSI /NODE", "OUTFILE=W.HTM /HTML",
       "OUTFILE=F.JSN /JSON"});
  // A log and a lock there already, which a run would write and lock.
  writeFile(folder.file("KELVORIN.ERR"), "old\r\n");
  writeFile(folder.file("KELVORIN.LCK"), "");
  // The trace lies beside the folder, not in it, or it would itself show up as a change in the
  // comparison below.
  std::string trace = folder.path() + ".trace";
  testing::RunOptions traced = testing::noFixedTime();  // libfaketime makes files of its own
  // The -f switch follows child processes and starts each line with a process number. The -y
  // switch prints what a descriptor refers to, such as <pipe:[123]>, which the test for writes
  // below depends on.
  traced.prefix = {"strace",
                   "-f",
                   "-y",
                   "-o",
                   trace,
                   "-e",
                   "trace=openat,open,creat,write,pwrite64,writev,rename,renameat,renameat2,"
                   "unlink,unlinkat,mkdir,mkdirat,rmdir,link,linkat,symlink,symlinkat,truncate,"
                   "ftruncate,fchmod,fchmodat,fchown,fchownat,chmod,chown,utimensat"};
  // The leak checker of AddressSanitizer does not work in a process that is being traced, so it is
  // turned off for this run.
  traced.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  auto before = testing::folderContents(folder.path());
  auto check = vandrel({"--check"}, traced);
  EXPECT_TRUE(contains(check.output, "record the caller")) << check.output;
  EXPECT_EQ(testing::folderContents(folder.path()), before);
  std::string calls = readFile(trace);
  std::remove(trace.c_str());
  std::istringstream lines(calls);
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    ++seen;
    // Writes go to the check's own output, a pipe; nothing is made, moved, removed or changed.
    static const std::regex changes(
        R"(\b(rename|renameat2?|unlink(at)?|mkdir(at)?|rmdir|link(at)?|symlink(at)?|truncate|ftruncate|fchmod(at)?|chmod|fchown(at)?|chown|utimensat|creat)\()");
    EXPECT_FALSE(std::regex_search(line, changes)) << line;
    // Opening a file to read is allowed. The three flags would create it, empty it or add to it.
    if (line.find("openat(") != std::string::npos || line.find("open(") != std::string::npos) {
      EXPECT_EQ(line.find("O_CREAT"), std::string::npos) << line;
      EXPECT_EQ(line.find("O_TRUNC"), std::string::npos) << line;
      EXPECT_EQ(line.find("O_APPEND"), std::string::npos) << line;
    }
    // The space before each name is the one after the process number. It keeps " write(" from
    // matching inside pwrite64, which is looked for separately.
    if (line.find(" write(") != std::string::npos || line.find(" pwrite64(") != std::string::npos ||
        line.find(" writev(") != std::string::npos) {
      EXPECT_NE(line.find("<pipe:"), std::string::npos) << "a write to a file: " << line;
    }
  }
  // With an empty trace the loop would have tested nothing and passed, so a minimum number of
  // lines is asked for.
  EXPECT_GT(seen, 10) << "strace saw no calls";
}

TEST_F(DryRun, ARebuildMakesTheBulletinsFromTheHistoriesAndLeavesThemByteForByte) {
  lay({"BBSNAME=Harbour", "OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE", "OUTFILE=A.ANS /ANSI",
       "TEMPLATE=A.ANS art.ans"});
  writeFile(folder.file("art.ans"), "\x1b[1;33mTop\r\n{{NUMBER}}. {{NAME}}\r\n");
  ASSERT_TRUE(contains(vandrel().output, "All done!"));
  // Reads both files afresh at each call, so the text kept now can be compared with what is there
  // after the rebuild.
  auto histories = [&] {
    return readFile(folder.file("KELVORIN.1")) + readFile(folder.file("KELVORIN.2"));
  };
  std::string before = histories();
  struct stat history {};
  ::stat(folder.file("KELVORIN.1").c_str(), &history);
  // The template and the BBS name change; the same caller again would change nothing.
  writeFile(folder.file("art.ans"), "\x1b[1;36mNew top\r\n{{NUMBER}}) {{NAME}} of {{BBS}}\r\n");
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=Lighthouse", "OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE",
                  "OUTFILE=A.ANS /ANSI", "TEMPLATE=A.ANS art.ans"}));
  // Ada is already the latest caller, so this run ends as a repeat and the new template does not
  // reach A.ANS. That sets up what the rebuild has to change.
  auto same = vandrel();
  EXPECT_TRUE(contains(same.output, "Output Files Unchanged..")) << same.output;
  EXPECT_FALSE(contains(readFile(folder.file("A.ANS")), "New top"));

  // With both switches the rebuild is only tried: the verdict names it, and A.ANS still has the
  // old top.
  auto dry = vandrel({"--rebuild", "--check"});
  EXPECT_TRUE(contains(dry.output, "A run here would rebuild the bulletins: \"All done!\".\n"))
      << dry.output;
  EXPECT_FALSE(contains(readFile(folder.file("A.ANS")), "New top"));
  fs::remove(folder.file("DOOR.SYS"));  // a rebuild needs none
  auto rebuilt = vandrel({"--rebuild"});
  EXPECT_TRUE(contains(rebuilt.output, "Rebuilding from the histories...")) << rebuilt.output;
  EXPECT_TRUE(contains(rebuilt.output, "All done!")) << rebuilt.output;
  std::string drawn = readFile(folder.file("A.ANS"));
  EXPECT_TRUE(contains(drawn, "New top")) << drawn;
  EXPECT_TRUE(contains(drawn, "1) Ada Lovelace of Lighthouse")) << drawn;
  // Ada was recorded on top of the three callers from lay, so Caller 3, the oldest, is number 4.
  EXPECT_TRUE(contains(drawn, "4) Caller 3 of Lighthouse")) << drawn;
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "Last Callers to Lighthouse"));
  EXPECT_EQ(histories(), before) << "the histories are left byte for byte";
  struct stat after {};
  ::stat(folder.file("KELVORIN.1").c_str(), &after);
  // Equal bytes alone would not show a history rewritten to a new file and renamed into place. The
  // inode number would differ then.
  EXPECT_EQ(after.st_ino, history.st_ino) << "the history was replaced";
  EXPECT_TRUE(testing::scratchFiles(folder.path()).empty());

  // On a fresh board, with no history yet, the bulletins are made empty.
  for (const char* name : {"KELVORIN.1", "KELVORIN.2", "B.TXT"}) fs::remove(folder.file(name));
  auto fresh = vandrel({"--rebuild"});
  EXPECT_TRUE(contains(fresh.output, "All done!")) << fresh.output;
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "Last Callers to Lighthouse"));
  // A rebuild reads histories but does not start one, so the file removed above stays absent.
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.1")));
}

TEST_F(DryRun, ShowWritesOneBulletinAndNothingElse) {
  lay({"BBSNAME=Harbour", "OUTFILE=B.TXT", "OUTFILE=A.ANS /ANSI"});
  auto before = testing::folderContents(folder.path());
  // The name is given in small letters while the configuration has A.ANS, so the match must ignore
  // case.
  auto shown = vandrel({"--show=a.ans"});
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_EQ(testing::folderContents(folder.path()), before);
  ASSERT_TRUE(contains(shown.output, "Last Callers to Harbour")) << shown.output;
  EXPECT_TRUE(contains(shown.output, "\x1b[")) << "its own bytes, ANSI codes and all";
  EXPECT_TRUE(contains(shown.output, "Caller 3"));
  auto missing = vandrel({"--show=C.TXT"});
  EXPECT_EQ(missing.exitCode, 1);
  // What it says goes to standard error, which wine's own messages share and a run under it
  // leaves out.
  if (!testing::underWine()) {
    EXPECT_TRUE(contains(missing.output, "no OUTFILE= line of KELVORIN.CFG names C.TXT"))
        << missing.output;
  }
}

}  // namespace
}  // namespace vandrel
