// The call log's lines, read back and counted, pruned to a bound, and matched to the histories.
#include "history/call_log.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "history/entries.hpp"
#include "support/memory_files.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

// Cuts time and date out of when by position: "2027-01-04T11:17:00+01:00" gives "11:17" and
// "01-04". So when must be in the log's full 25-character form, or the texts won't agree with it.
LoggedCall callAt(const std::string& when, const std::string& name = "Ada Lovelace",
                  CallKind kind = CallKind::Recorded) {
  return LoggedCall{.when = when,
                    .time = when.substr(11, 5),
                    .date = when.substr(5, 2) + "-" + when.substr(8, 2),
                    .node = "1",
                    .name = name,
                    .location = "Media, PA",
                    .format = "DOOR.SYS",
                    .kind = kind};
}

CallLog read(const std::string& bytes, const LocalTime& now, const CallLogBound& bound = {}) {
  TextReader file(std::make_unique<testing::BytesFile>(bytes, 7));
  return readCallLog(file, now, bound);
}

// The offset of 60 minutes agrees with the +01:00 in the moments below. Counting takes only the
// date from this; the hour matters where a clock stamps history entries.
LocalTime dayAt(int year, int month, int day, int hour = 12) {
  return LocalTime{.year = year, .month = month, .day = day, .hour = hour, .utcOffsetMinutes = 60};
}

TEST(CallLog, ALineReadsBackAsItWasWrittenWhateverItsText) {
  const std::string names[] = {
      "Søren Kierkegaard",
      "Łukasz Żółć",
      "山田太郎",
      "Γιώργος Παπαδόπουλος",
      "Пётр Чайковский",
      "\"quoted\" \\ back\\slash",
      "<script>alert(1)</script>",
      "line\xE2\x80\xA8separator",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    LoggedCall call = callAt("2027-01-04T11:17:00+01:00", name, CallKind::Repeat);
    std::string line = callLogLine(call);
    ASSERT_EQ(line.back(), '\n');
    // The log is read a line at a time, so a raw line feed inside a text would tear one call into
    // two lines.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    std::optional<LoggedCall> back = parseCallLogLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, name);
    EXPECT_EQ(back->when, call.when);
    EXPECT_EQ(back->date, "01-04");
    EXPECT_EQ(back->kind, CallKind::Repeat);
  }
  // A control character a hand put into the log is a blank when read.
  std::optional<LoggedCall> steered = parseCallLogLine(
      R"({"when":"2027-01-04T11:17:00+01:00","name":"A\u001b[2JB\u009bC","call":"recorded"})");
  // The line has no time, date, node, location or format: the parser insists only on the kind and
  // a well-formed when, and leaves the other texts empty.
  ASSERT_TRUE(steered);
  // U+009B is the two bytes C2 9B in UTF-8, which is why the parser looks for the byte C2 as well
  // as for control bytes. The pair becomes one blank, not two.
  EXPECT_EQ(steered->name, "A [2JB C");
}

TEST(CallLog, ALineThatIsNoCallOfTheLogsIsNone) {
  // Apart from its one flaw a line here would pass, so each check is tried alone. Month 13 has the
  // right digits and falls to the range test in isMoment; the time without an offset falls to its
  // length, 19 characters instead of 25.
  const char* lines[] = {
      R"({"when":"2027-01-04T11:17:00+01:00","name":"A","call":"recorded")",   // torn
      R"({"when":"2027-01-04T11:17:00+01:00","name":"A"})",                    // no kind
      R"({"when":"2027-01-04 11:17:00","name":"A","call":"recorded"})",        // no offset
      R"({"when":"2027-13-04T11:17:00+01:00","name":"A","call":"recorded"})",  // no such month
      R"({"when":"2027-01-04T11:17:00+01:00","name":5,"call":"recorded"})",    // a number
      R"({"when":"2027-01-04T11:17:00+01:00","name":"A","call":"maybe"})",
      R"({"when":"2027-01-04T11:17:00+01:00","name":"A","call":"recorded"} x)",
      "{\"when\":\"2027-01-04T11:17:00+01:00\",\"name\":\"\xFF\",\"call\":\"recorded\"}",
      "",
      "not json at all",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parseCallLogLine(line));
  }
}

TEST(CallLog, DaysCountByTheirOwnDatesAcrossTheNewYear) {
  // Day -719468 is 0000-03-01, where the shifted count of both conversions is zero; 0 is
  // 1970-01-01, 10957 is 2000-01-01, 20822 is 2027-01-04 and 2932896 is 9999-12-31.
  for (long long day : {-719468LL, 0LL, 10957LL, 20822LL, 2932896LL}) {
    CivilDate date = dateOfDay(day);
    EXPECT_EQ(dayNumber(date.year, date.month, date.day), day);
  }
  EXPECT_EQ(dayNumber(2027, 1, 1) - dayNumber(2026, 12, 31), 1);
  // 2027-01-04 is a Monday: the week begins that day.
  std::string log;
  for (const char* when :
       {"2026-12-05T09:00:00+01:00", "2026-12-06T23:30:00+01:00", "2026-12-31T23:59:00+01:00",
        "2027-01-01T00:01:00+01:00", "2027-01-03T10:00:00+01:00", "2027-01-04T10:00:00+01:00",
        "2027-01-04T21:00:00+01:00"}) {
    log += callLogLine(callAt(when));
  }
  log += "{\"torn\":\n";
  log += std::string(1 << 20, 'x') + "\n";  // a line of a megabyte
  // The local variable hides the helper of the same name even in its own initializer, so the call
  // has to be qualified.
  CallLog read = ::vandrel::read(log, dayAt(2027, 1, 4));
  // Seven calls, the torn line and the overlong one: lines are counted before they are parsed,
  // while logged takes in the calls alone.
  EXPECT_EQ(read.lines, 9u);
  EXPECT_EQ(read.counts.logged, 7u);
  EXPECT_EQ(read.counts.today, 2u);
  // On a Monday weekdayOf gives 0, so only calls of age 0 are in the week; Sunday 01-03 has age 1
  // and is out.
  EXPECT_EQ(read.counts.week, 2u);
  EXPECT_EQ(read.counts.first, "2026-12-05T09:00:00+01:00");
  EXPECT_EQ(read.counts.last, "2027-01-04T21:00:00+01:00");
  // The last 30 days end today: 12-05 lies 30 days back, 12-06 is the first day of the chart.
  EXPECT_EQ(read.counts.perDay[0], 1u);
  // The slot is 29 less the age in days: 12-31 is 4 days back, so 25.
  EXPECT_EQ(read.counts.perDay[25], 1u);  // 12-31
  EXPECT_EQ(read.counts.perDay[26], 1u);  // 01-01
  EXPECT_EQ(read.counts.perDay[29], 2u);
  EXPECT_EQ(read.counts.perHour[23], 2u);
  EXPECT_EQ(read.counts.perHour[9], 0u) << "12-05 is out of the chart";
  // The callers are counted over the whole log, so the call of 12-05 that the chart leaves out is
  // among the seven.
  EXPECT_EQ(read.counts.frequent,
            (std::vector<std::pair<std::string, std::uint64_t>>{{"Ada Lovelace", 7}}));
}

TEST(CallLog, TheMostFrequentCallersAreCountedInBoundedMemory) {
  std::string log;
  for (int i = 0; i < 5; ++i) log += callLogLine(callAt("2027-01-04T10:00:00+01:00", "Often"));
  // 3000 names share the 999 counters "Often" leaves free. A new name replaces one with the lowest
  // count and starts one above it, so these counts climb to 3, a few to 4. "Often" stands at 5 and
  // is never the lowest, so it keeps its place until its last three calls.
  for (std::size_t i = 0; i < kCallerCounters * 3; ++i) {
    log += callLogLine(callAt("2027-01-04T10:00:00+01:00", "Once " + std::to_string(i)));
  }
  for (int i = 0; i < 3; ++i) log += callLogLine(callAt("2027-01-04T10:00:00+01:00", "Often"));
  CallLog read = ::vandrel::read(log, dayAt(2027, 1, 4));
  ASSERT_FALSE(read.counts.frequent.empty());
  EXPECT_EQ(read.counts.frequent[0].first, "Often");
  EXPECT_GE(read.counts.frequent[0].second, 8u);
  EXPECT_LE(read.recorded.size(), kCallsAtHand);
}

TEST(CallLog, APruneLeavesOutWhatIsPastTheBoundAndKeepsTornLines) {
  std::string log = callLogLine(callAt("2025-01-01T10:00:00+01:00")) + "{\"torn\n" +
                    callLogLine(callAt("2026-12-30T10:00:00+01:00")) +
                    callLogLine(callAt("2027-01-04T10:00:00+01:00"));
  struct Case {
    CallLogBound bound;
    bool due;
    std::size_t lines;  // what the pruned log keeps
  };
  // On 2027-01-04 the calls are 733, 5 and 0 days old. A bound of 366 days drops the first; 3 days
  // drops two, and the torn line stays because it has no date to judge. A bound of 2 calls goes by
  // line number instead, so the first call and the torn line both go.
  const Case cases[] = {
      {{.unit = CallLogBound::Unit::Days, .count = 366}, true, 3},
      {{.unit = CallLogBound::Unit::Days, .count = 800}, false, 4},
      {{.unit = CallLogBound::Unit::Days, .count = 3}, true, 2},
      {{.unit = CallLogBound::Unit::Calls, .count = 2}, true, 2},
      {{.unit = CallLogBound::Unit::Calls, .count = 4}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bound.count));
    CallLog before = ::vandrel::read(log, dayAt(2027, 1, 4), c.bound);
    EXPECT_EQ(before.pruneDue, c.due);
    std::string pruned;
    // The prune needs a second reader from the start of the log, after a full first reading: it
    // works out how many lines to skip from the count in before.
    TextReader from(std::make_unique<testing::BytesFile>(log));
    TextWriter to(std::make_unique<testing::KeptFile>(pruned));
    writePrunedCallLog(from, to, before, c.bound);
    to.close();
    EXPECT_EQ(static_cast<std::size_t>(std::count(pruned.begin(), pruned.end(), '\n')), c.lines)
        << pruned;
    EXPECT_NE(pruned.find("2027-01-04"), std::string::npos) << "the newest call stays";
  }
}

TEST(CallLog, EachHistoryEntryFindsTheNewestCallItStandsFor) {
  // Two callers in one minute, the log in UTF-8 and the histories in code page 437.
  CallerRecord soren{
      .node = "2", .userName = "S\x9bren", .callingFrom = "Odense", .securityLevel = "10"};
  CallerRecord yamada{
      .node = "3", .userName = "????", .callingFrom = "Tokyo", .securityLevel = "10"};
  LocalTime at = dayAt(2027, 1, 4, 11);
  testing::FixedClock clock;
  clock.time = at;
  HistoryEntries first = formatHistoryEntries(soren, clock);
  HistoryEntries second = formatHistoryEntries(yamada, clock);
  CallLog log = emptyCallLog(at);
  LoggedCall older = callAt("2027-01-04T11:00:00+01:00", "Søren");
  // callAt sets node "1"; it must be the record's "2", or the key with the node column would not
  // match.
  older.node = "2";
  countCall(log, older);
  // The copy keeps time "11:00", so both calls share one key and differ only in when, which is not
  // part of it.
  LoggedCall call = older;
  call.when = "2027-01-04T11:00:30+01:00";
  // Calls must be counted oldest first: the matcher files them in that order and gives out the
  // last one filed.
  countCall(log, call);
  LoggedCall other = callAt("2027-01-04T11:00:40+01:00", "山田太郎");
  other.node = "3";
  countCall(log, other);
  for (bool node : {false, true}) {
    SCOPED_TRACE(node);
    HistoryPair pair = pairFor(node);
    // A matcher uses up the calls it gives out, so each pass needs a new one. It points into log,
    // which must outlive it.
    CallMatcher matcher(log, node);
    const LoggedCall* found = matcher.callFor(second.of(pair));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "山田太郎");
    found = matcher.callFor(first.of(pair));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->when, "2027-01-04T11:00:30+01:00") << "the newest first";
    found = matcher.callFor(first.of(pair));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->when, "2027-01-04T11:00:00+01:00");
    // Both calls under this key are given out by now; the key is still there with an empty list,
    // which counts as no match.
    EXPECT_EQ(matcher.callFor(first.of(pair)), nullptr) << "an older entry of the history";
  }
}

}  // namespace
}  // namespace vandrel
