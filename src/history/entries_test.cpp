/*
 * Checks the history lines formatHistoryEntries builds from a caller and a fixed clock, character
 * for character, blanks included. The cases cover full and empty columns, the rounding of the
 * time, and fields one character too long.
 */
#include "history/entries.hpp"

#include <gtest/gtest.h>

#include "failure/failure.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

struct EntryCase {
  const char* what;
  CallerRecord caller;
  std::string plain;
  std::string node;
};

// A 6-character node fills its column, so the location follows it without a blank. Blanks the
// caller's fields bring along stay as they are.
TEST(FormatHistoryEntries, FillsTheFixedColumns) {
  testing::FixedClock clock;  // 9:05 on 7 March
  std::string name28 = "Abcdefghijklmnopqrstuvwxyz12";
  const EntryCase cases[] = {
      {"ordinary",
       {"1", "Ada", "Here", "1"},
       "Ada                         09:05   03-07  Here",
       "Ada                         09:05   03-07   1     Here"},
      {"28-character name",
       {"123456", name28, "X", "1"},
       name28 + "09:05   03-07  X",
       name28 + "09:05   03-07   123456X"},
      {"empty node and place",
       {"", "Ada", "", "1"},
       "Ada                         09:05   03-07  ",
       "Ada                         09:05   03-07         "},
      {"kept as read",
       {" 2", " ada ", "Media, PA ", "1"},
       " ada                        09:05   03-07  Media, PA ",
       " ada                        09:05   03-07    2    Media, PA "},
  };
  for (const EntryCase& c : cases) {
    HistoryEntries entries = formatHistoryEntries(c.caller, clock);
    EXPECT_EQ(entries.of(HistoryPair::Plain), c.plain) << c.what;
    EXPECT_EQ(entries.of(HistoryPair::Node), c.node) << c.what;
  }
  HistoryEntries empty = formatHistoryEntries({"", "A", "", ""}, clock);
  // 28 + 8 + 7 = 43 columns before the location; the node column makes it 50.
  EXPECT_EQ(empty.of(HistoryPair::Plain).size(), 43u);
  EXPECT_EQ(empty.of(HistoryPair::Node).size(), 50u);
}

TEST(FormatHistoryEntries, UsesTheRoundedClock) {
  testing::FixedClock clock;
  // Just short of midnight the time rounds up to 24:00, while the date stays on the old day.
  clock.time = LocalTime{2026, 12, 31, 23, 59, 59, 600000};
  EXPECT_EQ(formatHistoryEntries({"1", "A", "", ""}, clock).of(HistoryPair::Plain).substr(28, 15),
            "24:00   12-31  ");
}

TEST(FormatHistoryEntries, TooLongNameOrNodeFailsWithFive) {
  testing::FixedClock clock;
  // Each caller is one character over a limit: a name of 29, then a node of 7.
  for (const CallerRecord& caller :
       {CallerRecord{"1", std::string(29, 'n'), "", ""}, CallerRecord{"1234567", "Ada", "", ""}}) {
    testing::expectFailure(FailureNumber::BadArgument,
                           [&] { formatHistoryEntries(caller, clock); });
  }
}

}  // namespace
}  // namespace vandrel
