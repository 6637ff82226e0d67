#pragma once

// A history entry is one line of fixed columns:
//   columns  1-28  the user's name, padded with spaces
//   columns 29-36  hh:mm and 3 spaces
//   columns 37-43  mm-dd and 2 spaces
//   node entries only: columns 44-50, a space, the node, spaces up to column 50
//   then the calling-from text, as long as it is.
// Plain entries fill "KELVORIN.1", node entries "KELVORIN.2".

#include <string>
#include <string_view>

#include "history/board_files.hpp"
#include "history/caller.hpp"
#include "platform/clock.hpp"

namespace vandrel {

// The widths of the columns, each with the blanks that end it.
inline constexpr std::size_t kNameColumn = 28;
inline constexpr std::size_t kTimeColumn = 8;  // hh:mm and 3 blanks
inline constexpr std::size_t kDateColumn = 7;  // mm-dd and 2 blanks
inline constexpr std::size_t kNodeColumn = 7;  // a blank, the node and blanks
inline constexpr std::size_t kNodeLength = kNodeColumn - 1;

// A history line is kept to its first kHistoryLineLimit bytes when it is carried over: more than
// any bulletin shows of a caller (a dozen rows of 80 columns), and no old line takes more memory
// than that. The rest of a longer line is read past.
inline constexpr std::size_t kHistoryLineLimit = 1000;

// The caller's entry of each history: without the node column, and with it.
struct HistoryEntries {
  PerHistory<std::string> lines;
  const std::string& of(HistoryPair pair) const { return lines[indexOf(pair)]; }
};

// Both entries of the caller, with one reading of the time and one of the date. A name over 28
// characters or a node over 6 fails with BadArgument.
HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock);

// A history line read back into its fields, views into the line each without the blanks that pad
// its column; a line of another layout gives whatever stands in the columns.
struct HistoryFieldViews {
  std::string_view name, time, date, node, location;
  std::string_view board = {};  // a network's list only
};
HistoryFieldViews historyFieldsOf(std::string_view line, bool node);

// A line of a network's list has the columns of a history line, with a board's name where a node
// entry has its node: a blank and up to 15 characters.
inline constexpr std::size_t kBoardColumn = 16;
enum class LineLayout { Plain, Node, Network };
constexpr LineLayout layoutFor(bool node) {
  return node ? LineLayout::Node : LineLayout::Plain;
}
HistoryFieldViews lineFieldsOf(std::string_view line, LineLayout layout);

// The line of those fields in the columns of the layout, each cut to its column and padded.
std::string lineOfFields(const HistoryFieldViews& fields, LineLayout layout);

struct LoggedCall;
// A call of a network's list as such a line, in code page 437 as the history's lines are.
std::string networkLineOf(const LoggedCall& call);

}  // namespace vandrel
