/*
 * Turns an output entry's flags and the BBS name into the lines that frame a text bulletin, kept
 * as data for a language to spell later. layOutBulletin starts from frameOf, which a template's
 * bulletin uses alone, and appends the title box, header and rule to its before list. One
 * LineLayout picks both the header and the rule, so the two describe the same columns. No state is
 * kept between calls.
 */
#include "bulletin/layout.hpp"

#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kHeader = "NAME                        TIME    DATE   WHERE FROM";
constexpr std::string_view kNodeHeader =
    "NAME                        TIME    DATE   NODE  WHERE FROM";
// A network's list: a board column in the place of the node's.
constexpr std::string_view kNetworkHeader =
    "NAME                        TIME    DATE   BOARD           WHERE FROM";
constexpr std::string_view kYearNetworkHeader =
    "NAME                        TIME    DATE        BOARD           WHERE FROM";
// A page's header where the dates have their years.
constexpr std::string_view kYearHeader =
    "NAME                        TIME    DATE        WHERE FROM";
constexpr std::string_view kYearNodeHeader =
    "NAME                        TIME    DATE        NODE  WHERE FROM";

// The colours of the parts: the title box bright white on blue, the header bright white, the rule
// light red and the callers light cyan, on black.
constexpr int kAfterBox = 0x0F;
constexpr int kHeaderColour = 0x0F;
constexpr int kRuleColour = 0x0C;
constexpr int kCallerColour = 0x0B;

std::string doubleRule(int n) {
  return repeatCharacter(n, '\xCD');
}

// The widths here and the spacing of the header strings above have to change together. Years widen
// the date by 4 and the last column gives up the same 4, so the total stays: 78 characters for
// plain and network lists, 79 with a node column.
std::string columnRule(LineLayout layout, bool years) {
  int date = years ? 10 : 6, rest = years ? 4 : 0;
  std::string rule = doubleRule(25) + "  " + doubleRule(6) + "  " + doubleRule(date) + "  ";
  switch (layout) {
    case LineLayout::Node:
      return rule + doubleRule(4) + "  " + doubleRule(30 - rest);
    case LineLayout::Network:
      return rule + doubleRule(14) + "  " + doubleRule(19 - rest);
    case LineLayout::Plain:
      break;
  }
  return rule + doubleRule(35 - rest);
}

std::string_view headerOf(LineLayout layout, bool years) {
  switch (layout) {
    case LineLayout::Node:
      return years ? kYearNodeHeader : kNodeHeader;
    case LineLayout::Network:
      return years ? kYearNetworkHeader : kNetworkHeader;
    case LineLayout::Plain:
      break;
  }
  return years ? kYearHeader : kHeader;
}

}  // namespace

// networkFlag plays no part here; lineLayoutOf is where it counts.
BulletinVariant chooseVariant(const OutputFileEntry& entry) {
  if (entry.codeFlag()) {
    return entry.nodeFlag ? BulletinVariant::CodedNode : BulletinVariant::Coded;
  }
  return entry.nodeFlag ? BulletinVariant::PlainNode : BulletinVariant::Plain;
}

bool hasNodeColumn(BulletinVariant variant) {
  return variant == BulletinVariant::PlainNode || variant == BulletinVariant::CodedNode;
}

int boxIndent(std::size_t bbsNameLength) {
  // 62 - length is whole, so its half is a whole number or ends in .5.
  long long twice = 62 - static_cast<long long>(bbsNameLength);
  long long half = twice / 2;
  // Integer division has dropped the .5, so an odd half goes up to the even one: a name of 11
  // gives 51, 25.5 and so 26, while one of 9 gives 53, 26.5 and stays at 26.
  if (twice % 2 != 0 && half % 2 != 0) ++half;
  return static_cast<int>(half);
}

Layout frameOf(const OutputFileEntry& entry) {
  Layout frame;
  // Goes in first, so that whatever a caller appends to before stands below the cleared screen.
  if (entry.clsFlag) frame.before.push_back({Part::ClearScreen, 0, {}, kColourInForce});
  frame.callerAttribute = kCallerColour;
  if (entry.pauseFlag) {
    frame.after.push_back({Part::Blank, 0, {}, kColourInForce});
    frame.after.push_back({Part::Pause, 0, {}, kColourInForce});
  }
  return frame;
}

// The network's columns win where an entry has both flags.
LineLayout lineLayoutOf(const OutputFileEntry& entry) {
  return entry.networkFlag ? LineLayout::Network : layoutFor(entry.nodeFlag);
}

Layout layOutBulletin(const OutputFileEntry& entry, std::string_view bbsName, bool years) {
  LineLayout lines = lineLayoutOf(entry);
  auto indent = static_cast<std::size_t>(boxIndent(bbsName.size()));
  // The 18 are the title's fixed characters between its side bars: 17 in " Last Callers to " and
  // the blank after the name. A name of 10 gives a rule of 28.
  std::string rule = repeatCharacter(static_cast<long long>(bbsName.size()) + 18, '\xC4');
  Layout layout = frameOf(entry);
  layout.before.push_back({Part::Blank, 0, {}, kColourInForce});
  // Each box line closes in kAfterBox, on black, so the blue neither runs past the right edge nor
  // fills the next line's indent.
  layout.before.push_back(
      {Part::BoxTop, indent, {{kBoxColour, "\xDA" + rule + "\xBF"}}, kAfterBox});
  // Only the first piece sets the colour; the name is a piece of its own because it alone is
  // marked as outside text.
  layout.before.push_back({Part::BoxTitle,
                           indent,
                           {{kBoxColour, "\xB3 Last Callers to "},
                            {kColourInForce, std::string(bbsName), true},
                            {kColourInForce, " \xB3"}},
                           kAfterBox});
  layout.before.push_back(
      {Part::BoxBottom, indent, {{kBoxColour, "\xC0" + rule + "\xD9"}}, kAfterBox});
  layout.before.push_back({Part::Blank, 0, {}, kColourInForce});
  layout.before.push_back({Part::Blank, 0, {}, kColourInForce});
  layout.before.push_back(
      {Part::Header, 0, {{kHeaderColour, std::string(headerOf(lines, years))}}, kColourInForce});
  layout.before.push_back(
      {Part::Rule, 0, {{kRuleColour, columnRule(lines, years)}}, kColourInForce});
  return layout;
}

}  // namespace vandrel
