#include "history/entries.hpp"

#include "failure/failure.hpp"
#include "history/call_log.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// A control byte in a caller's text (an escape sequence, a bell) would reach every later caller
// who reads a bulletin; it becomes a blank, so the columns stay where they are.
std::string withoutControlBytes(std::string text) {
  for (char& c : text) {
    if (isControlByte(c)) c = ' ';
  }
  return text;
}

long long lengthOf(const std::string& text) {
  return static_cast<long long>(text.size());
}

// The text of a column without the blanks that end it.
std::string_view column(std::string_view line, std::size_t from, std::size_t width) {
  std::string_view text = from < line.size() ? line.substr(from, width) : std::string_view{};
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace

namespace {

// The entries with the time and the date as given.
HistoryEntries entriesAt(const CallerRecord& caller, const std::string& timeNow,
                         const std::string& dateNow) {
  auto width = [](std::size_t n) { return static_cast<long long>(n); };
  if (caller.userName.size() > kNameColumn) {
    fail(FailureNumber::BadArgument, "the caller's name has " +
                                         std::to_string(caller.userName.size()) +
                                         " characters, a history entry holds 28");
  }
  if (caller.node.size() > kNodeLength) {
    fail(FailureNumber::BadArgument, "the node \"" + caller.node + "\" has " +
                                         std::to_string(caller.node.size()) +
                                         " characters, a history entry holds 6");
  }
  std::string name =
      withoutControlBytes(caller.userName) + spaces(width(kNameColumn) - lengthOf(caller.userName));
  std::string from = withoutControlBytes(caller.callingFrom);
  std::string time = firstCharacters(timeNow, 5) + spaces(width(kTimeColumn) - 5);
  std::string date = firstCharacters(dateNow, 5) + spaces(width(kDateColumn) - 5);
  std::string node =
      " " + withoutControlBytes(caller.node) + spaces(width(kNodeLength) - lengthOf(caller.node));
  return HistoryEntries{{name + time + date + from, name + time + date + node + from}};
}

}  // namespace

HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock) {
  std::string timeNow = timeText(clock);
  return entriesAt(caller, timeNow, dateText(clock));
}

HistoryEntries formatHistoryEntries(const CallerRecord& caller, const LocalTime& now) {
  return entriesAt(caller, timeText(now), dateText(now));
}

HistoryFieldViews historyFieldsOf(std::string_view line, bool node) {
  return lineFieldsOf(line, layoutFor(node));
}

HistoryFieldViews lineFieldsOf(std::string_view line, LineLayout layout) {
  bool node = layout == LineLayout::Node;
  bool network = layout == LineLayout::Network;
  constexpr std::size_t kTimeAt = kNameColumn, kDateAt = kTimeAt + kTimeColumn;
  constexpr std::size_t kNodeAt = kDateAt + kDateColumn;
  std::size_t locationAt = node      ? kNodeAt + kNodeColumn
                           : network ? kNodeAt + kBoardColumn
                                     : kNodeAt;
  HistoryFieldViews fields;
  fields.name = column(line, 0, kNameColumn);
  fields.time = column(line, kTimeAt, 5);
  fields.date = column(line, kDateAt, 5);
  if (node) fields.node = column(line, kNodeAt + 1, kNodeLength);
  if (network) fields.board = column(line, kNodeAt + 1, kBoardColumn - 1);
  if (locationAt < line.size()) fields.location = line.substr(locationAt);
  return fields;
}

HistoryFields readHistoryEntry(std::string_view line, bool node) {
  HistoryFieldViews views = historyFieldsOf(line, node);
  return HistoryFields{std::string(views.name), std::string(views.time), std::string(views.date),
                       std::string(views.node), std::string(views.location)};
}

std::string networkLineOf(const LoggedCall& call) {
  auto padded = [](std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    text.resize(width, ' ');
    return text;
  };
  return padded(toCp437(call.name), kNameColumn) + padded(call.time, kTimeColumn) +
         padded(call.date, kDateColumn) + " " + padded(toCp437(call.board), kBoardColumn - 1) +
         toCp437(call.location);
}

}  // namespace vandrel
