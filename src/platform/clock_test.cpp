/*
 * Checks timeText and dateText on fixed readings, so no real clock is involved.
 */
#include "platform/clock.hpp"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

struct TimeCase {
  LocalTime time;
  const char* timeText;
  const char* dateText;
};

TEST(ClockTexts, RoundSecondsHalfUpAndCarryWithoutWrapping) {
  // The third case shows that the carry past midnight leaves the date alone; the fourth that a
  // year below 1000 is padded to four digits.
  const TimeCase cases[] = {
      {{2026, 3, 7, 9, 5, 59, 500000}, "09:06:00", "03-07-2026"},
      {{2026, 3, 7, 9, 5, 59, 499999}, "09:05:59", "03-07-2026"},
      {{2026, 12, 31, 23, 59, 59, 500000}, "24:00:00", "12-31-2026"},
      {{999, 1, 2, 0, 0, 0, 0}, "00:00:00", "01-02-0999"},
      {{2026, 10, 15, 13, 59, 30, 700000}, "13:59:31", "10-15-2026"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.timeText);
    EXPECT_EQ(timeText(c.time), c.timeText);
    EXPECT_EQ(dateText(c.time), c.dateText);
  }
}

}  // namespace
}  // namespace vandrel
