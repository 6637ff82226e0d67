/*
 * Turns a caller into the fixed-column lines of the histories and takes such lines apart again.
 * Writing and reading share the same column widths and layouts, so a line built by lineOfFields
 * gives its padded fields back through lineFieldsOf, less the blanks at their ends. Fields travel
 * as views in both directions, so the text behind them must stay alive and unchanged while they
 * are in use.
 */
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

// The text of a column without the blanks that end it.
std::string_view column(std::string_view line, std::size_t from, std::size_t width) {
  // substr throws when it starts past the end, so a line too short to reach the column gives an
  // empty text instead.
  std::string_view text = from < line.size() ? line.substr(from, width) : std::string_view{};
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace

HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock) {
  // lineOfFields would cut a longer name without a word, so it is refused here. A name of exactly
  // 28 characters passes and leaves no blank before the time.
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
  std::string name = withoutControlBytes(caller.userName);
  std::string from = withoutControlBytes(caller.callingFrom);
  std::string node = withoutControlBytes(caller.node);
  // Only the five characters of hh:mm, and below of mm-dd, are kept; the blanks that end both
  // columns come from the padding in lineOfFields.
  std::string time = firstCharacters(timeText(clock), 5);
  std::string date = firstCharacters(dateText(clock), 5);
  // These are views into the five strings above, which therefore have to outlive both calls of
  // lineOfFields.
  HistoryFieldViews fields{name, time, date, node, from};
  // The order matters, since HistoryEntries::of picks a line by its index. The plain line simply
  // ignores the node that the fields carry.
  return HistoryEntries{
      {lineOfFields(fields, LineLayout::Plain), lineOfFields(fields, LineLayout::Node)}};
}

HistoryFieldViews historyFieldsOf(std::string_view line, bool node) {
  return lineFieldsOf(line, layoutFor(node));
}

HistoryFieldViews lineFieldsOf(std::string_view line, LineLayout layout) {
  bool node = layout == LineLayout::Node;
  bool network = layout == LineLayout::Network;
  constexpr std::size_t kTimeAt = kNameColumn, kDateAt = kTimeAt + kTimeColumn;
  constexpr std::size_t kNodeAt = kDateAt + kDateColumn;
  // Counted from 0, the time starts at 28, the date at 36 and the next column at 43. The location
  // then starts at 43 in a plain line, at 50 with a node and at 59 with a board.
  std::size_t locationAt = node      ? kNodeAt + kNodeColumn
                           : network ? kNodeAt + kBoardColumn
                                     : kNodeAt;
  HistoryFieldViews fields;
  fields.name = column(line, 0, kNameColumn);
  fields.time = column(line, kTimeAt, 5);
  fields.date = column(line, kDateAt, 5);
  // The column opens with a blank, which the + 1 steps over.
  if (node) fields.node = column(line, kNodeAt + 1, kNodeLength);
  if (network) fields.board = column(line, kNodeAt + 1, kBoardColumn - 1);
  // The location has no width, so it runs to the end of the line and keeps any blanks there. A
  // line that ends earlier leaves it empty.
  if (locationAt < line.size()) fields.location = line.substr(locationAt);
  return fields;
}

std::string lineOfFields(const HistoryFieldViews& fields, LineLayout layout) {
  auto padded = [](std::string_view text, std::size_t width) {
    // Cuts first and then fills: "21:04" in a width of 8 gains three blanks, while a text that is
    // too long loses its end, so the columns after it never shift.
    std::string column(text.substr(0, width));
    column.resize(width, ' ');
    return column;
  };
  std::string line = padded(fields.name, kNameColumn) + padded(fields.time, kTimeColumn) +
                     padded(fields.date, kDateColumn);
  if (layout == LineLayout::Node) line += " " + padded(fields.node, kNodeLength);
  if (layout == LineLayout::Network) line += " " + padded(fields.board, kBoardColumn - 1);
  return line + std::string(fields.location);
}

std::string networkLineOf(const LoggedCall& call) {
  // The conversion has to come before the padding, because the columns count bytes: a letter that
  // takes two bytes in UTF-8 takes one in code page 437.
  std::string name = toCp437(call.name), board = toCp437(call.board);
  std::string location = toCp437(call.location);
  HistoryFieldViews fields{name, call.time, call.date, {}, location};
  fields.board = board;
  return lineOfFields(fields, LineLayout::Network);
}

}  // namespace vandrel
