#include "history/call_log.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "history/entries.hpp"
#include "text/cp437.hpp"
#include "text/json.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// The members of a line, in the order a run writes them.
struct Member {
  std::string_view key;
  std::string LoggedCall::*text;
};

constexpr Member kMembers[] = {
    {"when", &LoggedCall::when},     {"time", &LoggedCall::time},
    {"date", &LoggedCall::date},     {"node", &LoggedCall::node},
    {"name", &LoggedCall::name},     {"location", &LoggedCall::location},
    {"format", &LoggedCall::format},
};

constexpr std::string_view kKindKey = "call";
constexpr std::string_view kRecorded = "recorded";
constexpr std::string_view kRepeat = "repeat";

bool isDigits(std::string_view text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int numberAt(std::string_view text, std::size_t from, std::size_t count) {
  int number = 0;
  for (std::size_t i = from; i < from + count; ++i) number = number * 10 + (text[i] - '0');
  return number;
}

}  // namespace

// A moment as a run writes it: 2027-01-04T11:17:00+01:00, a real date and time of day.
bool isMoment(std::string_view when) {
  if (when.size() != 25 || !isDigits(when, 0, 4) || when[4] != '-' || !isDigits(when, 5, 2) ||
      when[7] != '-' || !isDigits(when, 8, 2) || when[10] != 'T' || !isDigits(when, 11, 2) ||
      when[13] != ':' || !isDigits(when, 14, 2) || when[16] != ':' || !isDigits(when, 17, 2) ||
      (when[19] != '+' && when[19] != '-') || !isDigits(when, 20, 2) || when[22] != ':' ||
      !isDigits(when, 23, 2)) {
    return false;
  }
  int month = numberAt(when, 5, 2), day = numberAt(when, 8, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && numberAt(when, 11, 2) < 24 &&
         numberAt(when, 14, 2) < 60 && numberAt(when, 17, 2) < 61;
}

namespace {

long long dayOf(std::string_view when) {
  return dayNumber(numberAt(when, 0, 4), numberAt(when, 5, 2), numberAt(when, 8, 2));
}

// Monday is 0: 1970-01-01 was a Thursday.
long long weekdayOf(long long day) {
  return ((day + 3) % 7 + 7) % 7;
}

// A text as its ASCII letters show it: printable ASCII as it is, a control character a blank, any
// other character a "?", the blanks at its end left out; code page 437 a byte a character, UTF-8
// a character at a time. The two spellings of one name look the same.
std::string asciiShape(std::string_view text, bool utf8) {
  std::string shape;
  for (std::size_t at = 0; at < text.size();) {
    char32_t point = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (utf8 && point >= 0x80) {
      length = decodeUtf8(text, at, point);
      if (length == 0) length = 1;
    }
    at += length;
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F && utf8)) {
      shape += ' ';
    } else {
      shape += point < 0x80 ? static_cast<char>(point) : '?';
    }
  }
  shape.erase(shape.find_last_not_of(' ') + 1);
  return shape;
}

std::string keyOf(std::string_view name, std::string_view time, std::string_view date,
                  std::string_view node, bool withNode, bool utf8) {
  std::string key = asciiShape(name, utf8) + '\t' + std::string(time) + '\t' + std::string(date);
  if (withNode) key += '\t' + asciiShape(node, utf8);
  return key;
}

// The callers with the most calls, counted the way that keeps kCallerCounters names at most: a
// name beyond them takes the place of the one with the fewest, and its count.
class FrequentCallers {
 public:
  void count(const std::string& name) {
    auto found = counts_.find(name);
    if (found != counts_.end()) {
      order_.erase({found->second, &found->first});
      order_.insert({++found->second, &found->first});
      return;
    }
    std::uint64_t start = 1;
    if (counts_.size() >= kCallerCounters) {
      auto fewest = order_.begin();
      start = fewest->first + 1;
      counts_.erase(*fewest->second);
      order_.erase(fewest);
    }
    auto made = counts_.emplace(name, start).first;
    order_.insert({start, &made->first});
  }

  std::vector<std::pair<std::string, std::uint64_t>> most() const {
    std::vector<std::pair<std::string, std::uint64_t>> all;
    for (const auto& [name, calls] : counts_) all.emplace_back(name, calls);
    // The same number by name.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (all.size() > kFrequentShown) all.resize(kFrequentShown);
    return all;
  }

 private:
  // The counts by name, and the names by their counts (pointing at the names the map keeps).
  std::unordered_map<std::string, std::uint64_t> counts_;
  std::set<std::pair<std::uint64_t, const std::string*>> order_;
};

// Counts one call whose moment is known to be well formed.
void countInto(CallLog& log, FrequentCallers* frequent, LoggedCall call) {
  CallCounts& counts = log.counts;
  long long day = dayOf(call.when);
  long long age = log.today - day;
  if (age >= 0 && age < kChartDays) {
    ++counts.perDay[static_cast<std::size_t>(kChartDays - 1 - age)];
    ++counts.perHour[static_cast<std::size_t>(numberAt(call.when, 11, 2))];
  }
  if (age == 0) ++counts.today;
  if (age >= 0 && age <= weekdayOf(log.today)) ++counts.week;
  ++counts.logged;
  if (counts.first.empty()) counts.first = call.when;
  counts.last = call.when;
  if (frequent != nullptr) frequent->count(call.name);
  if (call.kind == CallKind::Recorded && log.atHand > 0) {
    log.recorded.push_back(std::move(call));
    if (log.recorded.size() > log.atHand) log.recorded.pop_front();
  }
}

// Whether a line the log holds is past the bound: older than its days.
bool pastDays(const LoggedCall& call, long long today, const CallLogBound& bound) {
  return bound.unit == CallLogBound::Unit::Days &&
         today - dayOf(call.when) >= static_cast<long long>(bound.count);
}

}  // namespace

long long dayNumber(int year, int month, int day) {
  // Days from the civil date, after Howard Hinnant's algorithm.
  long long y = year - (month <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yearOfEra = y - era * 400;
  long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate dateOfDay(long long day) {
  // The civil date from days, after Howard Hinnant's algorithm.
  long long z = day + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long dayOfEra = z - era * 146097;
  long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long long shifted = (5 * dayOfYear + 2) / 153;
  long long monthDay = dayOfYear - (153 * shifted + 2) / 5 + 1;
  long long month = shifted < 10 ? shifted + 3 : shifted - 9;
  long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(monthDay)};
}

std::string callLogLine(const LoggedCall& call) {
  std::string line = "{";
  for (const Member& member : kMembers) {
    line += jsonString(member.key) + ":" + jsonString(call.*member.text) + ",";
  }
  line += jsonString(kKindKey) + ":" +
          jsonString(call.kind == CallKind::Recorded ? kRecorded : kRepeat) + "}\n";
  return line;
}

std::optional<LoggedCall> parseCallLogLine(std::string_view line) {
  auto members = parseStringObject(line);
  if (!members) return std::nullopt;
  LoggedCall call;
  bool kind = false;
  for (auto& [key, value] : *members) {
    if (key == kKindKey) {
      if (value != kRecorded && value != kRepeat) return std::nullopt;
      call.kind = value == kRecorded ? CallKind::Recorded : CallKind::Repeat;
      kind = true;
      continue;
    }
    for (const Member& member : kMembers) {
      if (key != member.key) continue;
      bool steers = std::any_of(value.begin(), value.end(), [](char c) {
        return isControlByte(c) || static_cast<unsigned char>(c) == 0xC2;
      });
      call.*member.text = steers ? withoutControls(value) : std::move(value);
    }
  }
  if (!kind || !isMoment(call.when)) return std::nullopt;
  return call;
}

CallLog emptyCallLog(const LocalTime& now) {
  CallLog log;
  log.today = dayNumber(now.year, now.month, now.day);
  return log;
}

void countCall(CallLog& log, const LoggedCall& call) {
  if (!isMoment(call.when)) return;
  countInto(log, nullptr, call);
  // The run's own caller counts among the most frequent as the log will: once more.
  for (auto& [name, calls] : log.counts.frequent) {
    if (name == call.name) {
      ++calls;
      std::stable_sort(log.counts.frequent.begin(), log.counts.frequent.end(),
                       [](const auto& a, const auto& b) { return a.second > b.second; });
      return;
    }
  }
  if (log.counts.frequent.size() < kFrequentShown) log.counts.frequent.emplace_back(call.name, 1);
}

CallLog readCallLog(TextReader& file, const LocalTime& now, const CallLogBound& bound,
                    std::size_t atHand) {
  CallLog log = emptyCallLog(now);
  log.atHand = std::min(atHand, kCallsAtHand);
  FrequentCallers frequent;
  long long oldest = log.today;
  while (!file.atEndOfFile()) {
    bool cut = false;
    std::string_view line = file.nextLine(kCallLogLineBytes, cut);
    ++log.lines;
    if (cut) continue;
    std::optional<LoggedCall> call = parseCallLogLine(line);
    if (!call) continue;
    if (pastDays(*call, log.today, bound)) {
      ++log.beyondBound;
      oldest = std::min(oldest, dayOf(call->when));
    }
    countInto(log, &frequent, std::move(*call));
  }
  log.counts.frequent = frequent.most();
  if (bound.unit == CallLogBound::Unit::Calls) {
    log.beyondBound = log.lines > bound.count ? log.lines - bound.count : 0;
    // A prune once an eighth more than the bound has come.
    log.pruneDue =
        log.beyondBound > 0 && log.beyondBound >= std::max<std::uint64_t>(bound.count / 8, 1);
  } else {
    // A prune once the oldest call is a week past the bound.
    log.pruneDue =
        log.beyondBound > 0 && log.today - oldest >= static_cast<long long>(bound.count) + 7;
  }
  return log;
}

void writePrunedCallLog(TextReader& from, TextWriter& to, const CallLog& read,
                        const CallLogBound& bound, std::uint64_t added) {
  std::uint64_t lines = read.lines + added;
  std::uint64_t skipped = lines > bound.count ? lines - bound.count : 0;
  std::uint64_t number = 0;
  while (!from.atEndOfFile()) {
    bool cut = false;
    std::string_view line = from.nextLine(kCallLogLineBytes, cut);
    ++number;
    if (cut) continue;
    if (bound.unit == CallLogBound::Unit::Calls) {
      if (number <= skipped) continue;
    } else if (std::optional<LoggedCall> call = parseCallLogLine(line);
               call && pastDays(*call, read.today, bound)) {
      continue;
    }
    to.writeBytes(std::string(line) + "\n");
  }
}

long long instantOf(std::string_view when) {
  long long offset = (numberAt(when, 20, 2) * 60 + numberAt(when, 23, 2)) * 60;
  if (when[19] == '-') offset = -offset;
  return dayOf(when) * 86400 + numberAt(when, 11, 2) * 3600 + numberAt(when, 14, 2) * 60 +
         numberAt(when, 17, 2) - offset;
}

CallMatcher::CallMatcher(const std::vector<LoggedCall>& inTurn) : inTurn_(&inTurn) {}

CallMatcher::CallMatcher(const CallLog& log, bool node) : recorded_(&log.recorded), node_(node) {
  for (std::size_t i = 0; i < log.recorded.size(); ++i) {
    const LoggedCall& call = log.recorded[i];
    byKey_[keyOf(call.name, call.time, call.date, call.node, node, true)].push_back(i);
  }
}

const LoggedCall* CallMatcher::callFor(std::string_view historyLine) {
  if (inTurn_ != nullptr) return next_ < inTurn_->size() ? &(*inTurn_)[next_++] : nullptr;
  HistoryFieldViews fields = historyFieldsOf(historyLine, node_);
  auto found = byKey_.find(keyOf(fields.name, fields.time, fields.date, fields.node, node_, false));
  if (found == byKey_.end() || found->second.empty()) return nullptr;
  std::size_t index = found->second.back();
  found->second.pop_back();
  return &(*recorded_)[index];
}

}  // namespace vandrel
