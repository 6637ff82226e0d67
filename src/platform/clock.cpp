/*
 * Reads the machine's local time through the chrono and C time calls and turns a reading into
 * text. The overloads that take a Clock read it once and pass the reading to the LocalTime ones.
 * Separate calls are separate readings, so a time and a date of the same moment need one now()
 * handed to both.
 */
#include "platform/clock.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace vandrel {

namespace {

std::string twoDigits(long long n) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02lld", n);
  return buffer;
}

class RealClock : public Clock {
 public:
  LocalTime now() override {
    auto moment = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    auto since = moment - std::chrono::system_clock::from_time_t(seconds);
    long long micro = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    // to_time_t may round up to the next second, which would make the remainder negative.
    if (micro < 0) micro = 0;
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    LocalTime time{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,          parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     static_cast<int>(micro)};
#ifdef _WIN32
    TIME_ZONE_INFORMATION zone;
    DWORD which = ::GetTimeZoneInformation(&zone);  // UTC is the local time plus the bias
    // With a bias of -60 and a daylight bias of -60 the sum is -120, so the offset becomes +120.
    LONG bias =
        zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    time.utcOffsetMinutes = static_cast<int>(-bias);
#else
    time.utcOffsetMinutes = static_cast<int>(parts.tm_gmtoff / 60);
#endif
    return time;
  }
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() {
  return std::make_unique<RealClock>();
}

std::string timeText(const LocalTime& time) {
  long long total = time.hour * 3600LL + time.minute * 60LL + time.second;
  // 9:05:59.5 is 32759 seconds, carried to 32760, which prints as 09:06:00.
  if (time.microsecond >= 500000) ++total;
  return twoDigits(total / 3600) + ":" + twoDigits(total / 60 % 60) + ":" + twoDigits(total % 60);
}

std::string dateText(const LocalTime& time) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", time.year);
  return twoDigits(time.month) + "-" + twoDigits(time.day) + "-" + year;
}

// Fractions of a second are dropped here, not rounded as in timeText.
std::string isoTimeText(const LocalTime& time) {
  char text[40];
  // The sign is printed apart from the digits: -210 gives -03:30.
  int offset = time.utcOffsetMinutes < 0 ? -time.utcOffsetMinutes : time.utcOffsetMinutes;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year,
                time.month, time.day, time.hour, time.minute, time.second,
                time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string timeText(Clock& clock) {
  return timeText(clock.now());
}
std::string dateText(Clock& clock) {
  return dateText(clock.now());
}

}  // namespace vandrel
