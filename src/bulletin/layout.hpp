#pragma once

// A bulletin, laid out once for every language it is written in: its lines from the top, each a
// few pieces of text, each piece in a PC text attribute (text/pc_colours.hpp). The callers'
// lines stand between the lines before and the lines after; each language spells them as it reads
// them from the working copy.

#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.hpp"
#include "files/text_file.hpp"
#include "history/entries.hpp"

namespace vandrel {

// The form of a bulletin, from its codeFlag and then its nodeFlag.
enum class BulletinVariant { Plain, PlainNode, Coded, CodedNode };

BulletinVariant chooseVariant(const OutputFileEntry& entry);
bool hasNodeColumn(BulletinVariant variant);

// Spaces before each line of the title box: half of 62 minus the name's length, rounded half
// to even.
int boxIndent(std::size_t bbsNameLength);

// What a line of a bulletin is; a language spells each as it spells such a line.
enum class Part { ClearScreen, Blank, BoxTop, BoxTitle, BoxBottom, Header, Rule, Pause };

inline constexpr int kColourInForce = -1;

// The title box's colour, bright white on blue, in which it names the BBS.
inline constexpr int kBoxColour = 0x1F;

// Text in one colour. Text from outside (the sysop's BBS name) is carried by each language so that
// no board reads a code in it.
struct Piece {
  int attribute;  // the colour that begins with it, or kColourInForce
  std::string text;
  bool outside = false;
};

struct LaidLine {
  Part part;
  std::size_t indent = 0;  // blanks before the pieces, in the colour in force before the line
  std::vector<Piece> pieces;
  int closing = kColourInForce;  // the colour set after the pieces
};

struct Layout {
  std::vector<LaidLine> before;  // from the optional clear-screen line to the column rule
  int callerAttribute;           // the colour of each caller's line
  std::vector<LaidLine> after;   // the optional blank and pause lines
};

// The frame every text bulletin has, its own layout's or a template's: the clear-screen line
// (/@CLS) above, and a blank line and the pause line (/@PAUSE) below.
Layout frameOf(const OutputFileEntry& entry);

// The layout of an entry's bulletin: the clear-screen line (/@CLS), a blank line, the title box
// naming the BBS, two blank lines, the column header and its rule (with the node column for
// /NODE), the callers, and a blank line and the pause line (/@PAUSE). bbsName is the name as a
// caller sees it; the box is as wide as it is long. With years, a page's: the date column wide
// enough for the year of each call the call log knows.
Layout layOutBulletin(const OutputFileEntry& entry, std::string_view bbsName, bool years = false);

// The columns of the entry's callers' lines: a network's list (/NETWORK), a node history's
// (/NODE) or a plain history's.
LineLayout lineLayoutOf(const OutputFileEntry& entry);

// The width of a page's date column with the years: 01-04-2027 and two blanks.
inline constexpr std::size_t kYearDateColumn = 12;

// The callers' lines of a bulletin: those the repeat-caller check has read already, when not
// empty, then the rest of the working copy.
struct CallerLines {
  const std::string& first;
  const std::string& second;
  TextReader& rest;
};

// Calls each with every caller's line in turn.
template <typename Each>
void forEachCaller(CallerLines& callers, Each&& each) {
  if (!callers.first.empty()) each(std::string_view(callers.first));
  if (!callers.second.empty()) each(std::string_view(callers.second));
  while (!callers.rest.atEndOfFile()) each(callers.rest.nextLine());
}

// The same, the working copy's lines a buffer's run at a time where they stand whole (each with
// its CR LF): each gets a line without its line end, runs a run of whole lines.
template <typename Each, typename Runs>
void forEachCallerInRuns(CallerLines& callers, Each&& each, Runs&& runs) {
  if (!callers.first.empty()) each(std::string_view(callers.first));
  if (!callers.second.empty()) each(std::string_view(callers.second));
  constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  while (!callers.rest.atEndOfFile()) {
    std::size_t count = 0;
    std::string_view lines = callers.rest.nextWholeLines(kAll, kAll, count);
    if (count > 0) {
      runs(lines);
    } else {
      each(callers.rest.nextLine());
    }
  }
}

}  // namespace vandrel
