#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/configuration.hpp"
#include "files/text_file.hpp"
#include "platform/clock.hpp"

// The call log: one line for each call a run records or finds to repeat the newest caller, beside
// the histories, which stay as they always were. Each line is a JSON object (JSON Lines, UTF-8, LF)
// with the full time and the caller's own letters, for the web page, the feed and the counts.
namespace vandrel {

enum class CallKind { Recorded, Repeat };

struct LoggedCall {
  std::string when;  // the moment in ISO 8601 with its offset: 2027-01-04T11:17:00+01:00
  std::string time;  // as the history holds it: 11:17
  std::string date;  // as the history holds it: 01-04
  std::string node;  // these four in UTF-8, as the drop file gave them
  std::string name;
  std::string location;
  std::string format;  // the drop file's format: DOOR.SYS
  CallKind kind = CallKind::Recorded;
  // The board of the call, in a list of a network's boards: its name in UTF-8 and its identity.
  std::string board = {};
  std::string boardId = {};
};

// The log's line for a call, its line end included: every text a JSON string, control characters
// and the two line separators of JavaScript escaped.
std::string callLogLine(const LoggedCall& call);

// A line of the log read back; nothing for a line that is no call of the log's (torn by a crash,
// edited by hand, written by something else). Control characters in its texts become blanks.
std::optional<LoggedCall> parseCallLogLine(std::string_view line);

// A line of the log is read up to its first kCallLogLineBytes: a longer one is none of a run's.
inline constexpr std::size_t kCallLogLineBytes = 8 * 1024;
// The newest recorded calls a run keeps at hand to give the callers of the histories their own
// letters and full times; an older entry is shown as its history holds it.
inline constexpr std::size_t kCallsAtHand = 10000;
// The callers whose calls are counted one by one; beyond as many different names the counts of
// the most frequent are estimates, short by at most the calls divided by this.
inline constexpr std::size_t kCallerCounters = 1000;
inline constexpr std::size_t kFrequentShown = 10;
inline constexpr int kChartDays = 30;

// The day number of a date: days since 1970-01-01; and the date of a day number.
long long dayNumber(int year, int month, int day);
struct CivilDate {
  int year, month, day;
};
CivilDate dateOfDay(long long day);

// What the log tells of the calls, counted by the dates and hours of their own local times.
struct CallCounts {
  std::array<std::uint64_t, kChartDays> perDay{};  // the last kChartDays days, today last
  std::array<std::uint64_t, 24> perHour{};         // the calls of those days by their hour
  std::uint64_t today = 0;
  std::uint64_t week = 0;    // since Monday
  std::uint64_t logged = 0;  // every call the log holds
  std::string first, last;   // when the oldest and the newest call was
  // The callers with the most calls, most first, the same number by name.
  std::vector<std::pair<std::string, std::uint64_t>> frequent;
};

// The log as a run has read it.
struct CallLog {
  CallCounts counts;
  std::deque<LoggedCall> recorded;    // the newest recorded calls, up to kCallsAtHand, newest last
  std::uint64_t lines = 0;            // every line, whole or not
  std::uint64_t beyondBound = 0;      // the oldest lines past the bound, which a prune leaves out
  bool pruneDue = false;              // enough of them for a prune to be worth its copy
  std::size_t atHand = kCallsAtHand;  // how many recorded calls it keeps at hand
  long long today = 0;                // the day number the counts were made on
};

// Counts a call into the log as read: the run's own, which its bulletins list already.
void countCall(CallLog& log, const LoggedCall& call);

// Reads the log a line at a time, counting by now's date and keeping the bound in mind, and the
// newest atHand recorded calls (at most kCallsAtHand): no history lists more callers than it
// keeps.
CallLog readCallLog(TextReader& file, const LocalTime& now, const CallLogBound& bound,
                    std::size_t atHand = kCallsAtHand);
// The counts of a log that is not there yet.
CallLog emptyCallLog(const LocalTime& now);

// Writes the lines of the log that are within the bound after a prune, torn lines included; a
// line longer than kCallLogLineBytes is left out. added: the lines appended since it was read.
void writePrunedCallLog(TextReader& from, TextWriter& to, const CallLog& read,
                        const CallLogBound& bound, std::uint64_t added = 0);

// Gives the entries of a history, newest first, the logged call each stands for: the newest call
// not yet given out whose name, time, date and node are the entry's, compared as their ASCII
// letters.
class CallMatcher {
 public:
  CallMatcher(const CallLog& log, bool node);
  // For a list made of the calls themselves, a network's: each line is the next call in turn.
  explicit CallMatcher(const std::vector<LoggedCall>& inTurn);
  const LoggedCall* callFor(std::string_view historyLine);

 private:
  const std::deque<LoggedCall>* recorded_ = nullptr;
  const std::vector<LoggedCall>* inTurn_ = nullptr;
  std::size_t next_ = 0;
  bool node_ = false;
  std::unordered_map<std::string, std::vector<std::size_t>> byKey_;  // newest last
};

// The moment of a well-formed time of the log as seconds since 1970 in UTC, for comparing the
// times of boards in different zones.
long long instantOf(std::string_view when);
// Whether a text is a moment as the log writes it.
bool isMoment(std::string_view when);

}  // namespace vandrel
