// The call log through the real binary: kept where a page, a feed or a count asks for it and
// nowhere else, the callers' own letters and full times in the feed and the page, the counts as a
// count of the log by jq gives them, and every run recording its caller whatever the log holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/binary_test.hpp"
#include "support/code_checks.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// Asks the shell whether jq can be found and throws away what it prints, so status 0 alone means
// yes. The tests that read JSON through jq skip without it instead of failing.
bool haveJq() {
  return std::system("command -v jq >/dev/null 2>&1") == 0;
}

// Each call() lays a fresh DOOR.SYS in the test's folder and runs the binary there once, so log,
// histories and bulletins build up from call to call. jq() runs in the same folder, which is why
// the tests name their files without a path.
class CallLogRuns : public testing::BinaryTest {
 protected:
  // Replaces the configuration alone. The log and the histories of earlier calls stay, and the
  // last test depends on that when it changes configuration halfway.
  void lay(const std::vector<std::string>& configuration) {
    writeFile(folder.file("KELVORIN.CFG"), crlf(configuration));
  }
  // A call of the caller at the time, in the zone, through the real binary.
  testing::ProcessResult call(const std::string& name, const std::string& at,
                              const std::string& zone = "UTC", const std::string& from = "Town",
                              const std::string& node = "1") {
    writeFile(folder.file("DOOR.SYS"), testing::doorSys(name, from, node, "10"));
    testing::RunOptions options;
    // The run takes this as its local time in the zone set below: 23:59 in Europe/Berlin is logged
    // as 23:59+01:00, not converted from UTC.
    options.at = at;
    options.environment = {"TZ=" + zone};
    return vandrel({}, options);
  }
  // Hands back the output and drops the exit code, so a filter that fails shows only as text that
  // differs from what the test expects.
  std::string jq(const std::vector<std::string>& words) {
    std::vector<std::string> command = {"jq"};
    command.insert(command.end(), words.begin(), words.end());
    return testing::runCommand(folder.path(), command, "").output;
  }
};

TEST_F(CallLogRuns, TheFeedGivesEveryCallerTheirOwnLettersAndTheFullTime) {
  if (!haveJq()) GTEST_SKIP() << "jq is not installed (Debian package jq)";
  lay({"BBSNAME=World", "OUTFILE=PLAIN.TXT", "OUTFILE=last.json /JSON /NODE"});
  // The index becomes the last digit of the minute, so the list may hold ten callers at most: i =
  // 4 gives 11:04:00, while i = 10 would give the malformed 11:010:00.
  for (std::size_t i = 0; i < testing::kInternationalCallers.size(); ++i) {
    auto run =
        call(testing::kInternationalCallers[i].first, "2027-01-04 11:0" + std::to_string(i) + ":00",
             "UTC", testing::kInternationalCallers[i].second);
    ASSERT_TRUE(contains(run.output, "All done!")) << run.output;
  }
  std::string names, places;
  // The feed lists the newest call first, so the expected names and places are gathered from the
  // end of the list.
  for (auto caller = testing::kInternationalCallers.rbegin();
       caller != testing::kInternationalCallers.rend(); ++caller) {
    names += caller->first + "\n";
    places += caller->second + "\n";
  }
  EXPECT_EQ(jq({"-r", ".callers[].name", "last.json"}), names);
  EXPECT_EQ(jq({"-r", ".callers[].location", "last.json"}), places);
  // Entry 0 is the last call made, the one with i = 4, hence 11:04. UTC is written as +00:00, not
  // as Z.
  EXPECT_EQ(jq({"-r", ".callers[0].when, .callers[0].time, .callers[0].date", "last.json"}),
            "2027-01-04T11:04:00+00:00\n11:04\n01-04\n");
  // The text bulletins are code page 437: a letter it lacks is a "?" there alone.
  EXPECT_TRUE(contains(readFile(folder.file("PLAIN.TXT")), "????")) << "山田太郎";
  // One letter becomes one mark, although ø takes two bytes in UTF-8.
  EXPECT_TRUE(contains(readFile(folder.file("PLAIN.TXT")), "S?ren Kierkegaard"));
  // The log itself, one call a line, read by jq as it stands.
  EXPECT_EQ(jq({"-r", "select(.call == \"recorded\") | .name", "KELVORIN.LOG"}), [&] {
    std::string inOrder;
    for (const auto& caller : testing::kInternationalCallers) inOrder += caller.first + "\n";
    return inOrder;
  }());
  // Nine characters are the first line with its newline, so only the format of the first logged
  // call is compared.
  EXPECT_EQ(jq({"-r", ".format", "KELVORIN.LOG"}).substr(0, 9), "DOOR.SYS\n");
}

TEST_F(CallLogRuns, EveryMomentHasItsYearAndItsOffsetAcrossTheNewYearAndASummerTime) {
  VANDREL_SKIP_UNDER_WINE("a time zone of TZ's, which a Windows program under wine does not read");
  if (!haveJq()) GTEST_SKIP() << "jq is not installed (Debian package jq)";
  // Without the zone's file the C library falls back to UTC, and every offset expected below would
  // be wrong.
  if (!fs::exists("/usr/share/zoneinfo/Europe/Berlin")) {
    GTEST_SKIP() << "no time zone data (Debian package tzdata)";
  }
  lay({"OUTFILE=last.json /JSON"});
  // Clocks in Berlin jump from 02:00 to 03:00 on 28 March 2027. The last two moments are thus two
  // minutes apart, 00:59 and 01:01 in UTC, though their local times differ by 62 minutes.
  const std::pair<const char*, const char*> moments[] = {
      {"2026-12-31 23:59:00", "2026-12-31T23:59:00+01:00"},
      {"2027-01-01 00:01:00", "2027-01-01T00:01:00+01:00"},
      {"2027-03-28 01:59:00", "2027-03-28T01:59:00+01:00"},
      {"2027-03-28 03:01:00", "2027-03-28T03:01:00+02:00"},
  };
  std::string expected;
  int n = 0;
  for (const auto& [at, when] : moments) {
    // The number makes each caller a new one. The same name again could count as a repeat, which
    // leaves the bulletins unchanged and prints no "All done!".
    auto run = call("Caller " + std::to_string(++n), at, "Europe/Berlin");
    ASSERT_TRUE(contains(run.output, "All done!")) << run.output;
    // Each moment goes in front of the earlier ones, to match the feed's newest-first order.
    expected = std::string(when) + "\n" + expected;
  }
  EXPECT_EQ(jq({"-r", ".callers[].when", "last.json"}), expected);
}

TEST_F(CallLogRuns, TheChartCountsWhatJqCountsInTheLog) {
  if (!haveJq()) GTEST_SKIP() << "jq is not installed (Debian package jq)";
  lay({"OUTFILE=index.html /HTML", "NUMKEEP=3"});
  // The last call falls on Monday 4 January 2027, so the chart's 30 days begin on 6 December: 26
  // days of December and 4 of January. Over the whole log Ada and Bob have three calls each and
  // Eve two, Ada's November call included.
  const std::pair<const char*, const char*> calls[] = {
      {"Ada", "2026-11-20 10:00:00"},  // before the chart's 30 days
      {"Ada", "2026-12-30 09:15:00"}, {"Bob", "2026-12-30 21:40:00"},
      {"Bob", "2026-12-30 21:45:00"}, {"Bob", "2026-12-30 21:50:00"},  // a repeat, counted
      {"Eve", "2027-01-03 23:59:00"}, {"Ada", "2027-01-04 00:00:00"},
      {"Eve", "2027-01-04 08:30:00"},
  };
  for (const auto& [name, at] : calls) {
    auto run = call(name, at);
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  std::string page = readFile(folder.file("index.html"));
  // The counts the page gives, day by day and hour by hour, as its tables list them.
  std::map<std::string, int> shown;
  // Matches day rows such as 12-30 and hour rows such as 21:00. Both go into one map without
  // clashing, since one has a hyphen and the other a colon. Rows of callers do not match, because
  // their names stand inside bdi tags.
  std::regex row("<tr><td>([0-9:-]+)</td><td>([0-9]+)</td></tr>");
  for (auto at = std::sregex_iterator(page.begin(), page.end(), row); at != std::sregex_iterator();
       ++at) {
    shown[(*at)[1]] += std::stoi((*at)[2]);
  }
  auto counted = [&](const std::string& filter) {
    // With -s jq gathers the log's lines into one array, so length counts the calls that pass the
    // filter.
    return std::stoi(jq({"-s", "[.[] | select(" + filter + ")] | length", "KELVORIN.LOG"}));
  };
  EXPECT_EQ(shown["12-30"], counted(".when[0:10] == \"2026-12-30\""));
  // A fixed number beside the comparison with jq, so that two equal but wrong counts cannot pass:
  // one call of Ada's and three of Bob's, his repeats included.
  EXPECT_EQ(shown["12-30"], 4);
  EXPECT_EQ(shown["01-03"], counted(".when[0:10] == \"2027-01-03\""));
  EXPECT_EQ(shown["01-04"], counted(".when[0:10] == \"2027-01-04\""));
  // Indexing the map gives 0 for a label the page lacks, so a missing row and a row of 0 both
  // pass.
  EXPECT_EQ(shown["11-20"], 0) << "not among the last 30 days";
  // The hours cover the same 30 days as the days do, hence the lower bound. ISO dates compare as
  // text in the order of time.
  EXPECT_EQ(shown["21:00"], counted(".when[11:13] == \"21\" and .when[0:10] >= \"2026-12-06\""));
  EXPECT_EQ(shown["10:00"], 0) << "the call at ten is older than the chart";
  // Eve's call at 23:59 on Sunday falls just outside both counts, and Ada's at 00:00 on Monday
  // just inside, so today and the week both give 2.
  EXPECT_TRUE(contains(page,
                       "<p>Today: 2. Since Monday: 2. In the call log: 8, since 20 "
                       "November 2026.</p>"))
      << page;
  // Who calls most, over the whole log.
  EXPECT_TRUE(contains(page,
                       "<tr><td><bdi>Ada</bdi></td><td>3</td></tr>\n"
                       "<tr><td><bdi>Bob</bdi></td><td>3</td></tr>\n"
                       "<tr><td><bdi>Eve</bdi></td><td>2</td></tr>"))
      << page;
  auto check = vandrel({"--check"}, [] {
    testing::RunOptions options;
    options.at = "2027-01-04 09:00:00";
    return options;
  }());
  EXPECT_TRUE(contains(check.output,
                       " holds 8 calls, from 2026-11-20T10:00:00+00:00 to "
                       "2027-01-04T08:30:00+00:00; a run keeps its last 366 days."))
      << check.output;
}

TEST_F(CallLogRuns, WhateverTheLogHoldsEveryRunRecordsItsCaller) {
  lay({"OUTFILE=index.html /HTML", "OUTFILE=last.json /JSON"});
  std::string hostile =
      R"({"when":"2027-01-03T10:00:00+00:00","time":"10:00","date":"01-03","node":"1",)"
      R"("name":"<script>alert(1)</script>\u001b[2J@CLS@|12%UN","location":"<img src=x)"
      R"( onerror=alert(1)>","format":"DOOR.SYS","call":"recorded"})";
  // Three kinds of line: the valid record, 1,048,576 opening braces that are no JSON, and a record
  // cut off in its name with no newline after it.
  writeFile(folder.file("KELVORIN.LOG"), hostile + "\n" + std::string(1 << 20, '{') + "\n" +
                                             R"({"when":"2027-01-03T11:00:00+00:00","name":"Torn)");
  auto run = call("Ada Lovelace", "2027-01-04 12:00:00");
  EXPECT_TRUE(contains(run.output, "All done!")) << run.output;
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.ERR")));
  std::string page = readFile(folder.file("index.html"));
  EXPECT_FALSE(contains(page, "<script>")) << "a name of the log is text";
  EXPECT_FALSE(contains(page, "<img")) << page;
  EXPECT_FALSE(contains(page, "\x1b"));
  // The markup is escaped and the ESC byte has become a space, while the display codes stay as
  // plain letters.
  EXPECT_TRUE(contains(page, "&lt;script&gt;alert(1)&lt;/script&gt; [2J@CLS@|12%UN"));
  EXPECT_EQ(testing::jsonProblem(readFile(folder.file("last.json"))), "");
  // The torn line stays, and the new call stands whole on a line of its own after it.
  std::string log = readFile(folder.file("KELVORIN.LOG"));
  std::string torn = R"("name":"Torn)";
  // The torn line had no newline, so the run must write one before its own record, or both would
  // run together into one unreadable line.
  EXPECT_NE(log.find(torn + "\n{\"when\":\"2027-01-04T12:00:00+00:00\""), std::string::npos)
      << log.substr(log.size() - 300);
  // The same caller a minute later is a repeat: the bulletins stay as they are, yet the log still
  // gains a line.
  auto again = call("Ada Lovelace", "2027-01-04 12:01:00");
  EXPECT_TRUE(contains(again.output, "Output Files Unchanged..")) << again.output;
  EXPECT_TRUE(contains(readFile(folder.file("KELVORIN.LOG")), "\"call\":\"repeat\"}\n"));
}

TEST_F(CallLogRuns, OnlyWhatNeedsTheLogMakesOneAndATemplateTellsItsCounts) {
  lay({"OUTFILE=PLAIN.TXT", "OUTFILE=CODED.TXT /@CODE /NODE", "OUTFILE=SCENE.RIP"});
  call("Ada Lovelace", "2027-01-04 10:00:00");
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.LOG")))
      << "plain, coded and RIP bulletins keep no log";

  writeFile(folder.file("count.tpl"),
            crlf({"Calls today: {{CALLS_TODAY}}, this week: {{CALLS_WEEK}}", "{{NAME}} {{WHEN}}"}));
  lay({"OUTFILE=COUNTED.TXT", "TEMPLATE=COUNTED.TXT count.tpl"});
  call("Bob", "2027-01-04 10:05:00");
  call("Eve", "2027-01-04 10:06:00");
  // Ada called before any log was kept, so today's count is 2 and not 3. She still appears, from
  // the history, but with an empty time, which leaves the blank after her name.
  EXPECT_EQ(readFile(folder.file("COUNTED.TXT")),
            crlf({"Calls today: 2, this week: 2", "Eve 2027-01-04T10:06:00+00:00",
                  "Bob 2027-01-04T10:05:00+00:00", "Ada Lovelace "}));

  // A bound of calls, kept by a prune that keeps the file's mode.
  lay({"OUTFILE=COUNTED.TXT", "TEMPLATE=COUNTED.TXT count.tpl", "CALLLOG=3 CALLS"});
  // Set before the calls that lead to a prune, so the mode checked at the end must have been
  // carried over to the pruned log.
  ASSERT_EQ(::chmod(folder.file("KELVORIN.LOG").c_str(), 0640), 0);
  // Bob and Eve are in the log already, so these four make six calls. Four lines remain, the bound
  // of 3 and the one allowed over it, which drops Bob and Eve and keeps Caller 0.
  for (int i = 0; i < 4; ++i)
    call("Caller " + std::to_string(i), "2027-01-05 10:0" + std::to_string(i) + ":00");
  // An eighth more than the bound (here one call) comes before each prune.
  std::string log = readFile(folder.file("KELVORIN.LOG"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
  EXPECT_FALSE(contains(log, "\"Bob\"")) << log;
  EXPECT_TRUE(contains(log, "Caller 0"));
  // A mode is Linux's: Windows keeps none of a replaced file's.
  struct stat info {};
  ASSERT_EQ(::stat(folder.file("KELVORIN.LOG").c_str(), &info), 0);
  if (!testing::underWine()) {
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }

  lay({"OUTFILE=index.html /HTML", "CALLLOG=NO"});
  // The old log has to go first, or the check below would find it and not one made by this run.
  fs::remove(folder.file("KELVORIN.LOG"));
  call("Dan", "2027-01-05 11:00:00");
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.LOG"))) << "CALLLOG=NO keeps none";
}

}  // namespace
}  // namespace vandrel
