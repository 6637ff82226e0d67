#pragma once

#include <memory>

namespace vandrel {

// A reading of the local time of day and date.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  int utcOffsetMinutes = 0;  // how far the local time is ahead of UTC
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};

// The machine's local time.
std::unique_ptr<Clock> makeRealClock();

// hh:mm:ss on the 24-hour clock, seconds rounded half up with the carry going on into the
// minutes and hours; the hour is not wrapped, so 23:59:59.5 gives 24:00:00.
std::string timeText(Clock& clock);
// mm-dd-yyyy.
std::string dateText(Clock& clock);

std::string timeText(const LocalTime& time);
std::string dateText(const LocalTime& time);

// The moment in ISO 8601, to the second, with its offset from UTC: 2026-12-23T21:14:05+01:00.
std::string isoTimeText(const LocalTime& time);

}  // namespace vandrel
