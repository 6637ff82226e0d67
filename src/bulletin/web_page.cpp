#include "bulletin/web_page.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "history/call_log.hpp"
#include "history/entries.hpp"
#include "platform/clock.hpp"
#include "text/cp437.hpp"
#include "text/pc_colours.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// A colour's class, its attribute in small hexadecimal digits: a0b for light cyan on black.
std::string className(int attribute) {
  std::string name =
      std::string("a") + kHexDigits[(attribute >> 4) & 0x0F] + kHexDigits[foregroundOf(attribute)];
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string styleOf(int attribute) {
  return "." + className(attribute) +
         "{color:" + std::string(kVgaColours[foregroundOf(attribute)]) +
         ";background:" + std::string(kVgaColours[backgroundOf(attribute)]) + "}";
}

// Takes html as finished markup, so plain text must go through htmlText first.
std::string span(int attribute, const std::string& html) {
  return "<span class=\"" + className(attribute) + "\">" + html + "</span>";
}

// A line of the layout: each piece that sets a colour begins a span, which the pieces after it in
// the colour in force continue.
std::string pageLine(const LaidLine& line) {
  std::string html = spaces(static_cast<long long>(line.indent)), open;
  int attribute = kColourInForce;
  for (const Piece& piece : line.pieces) {
    if (piece.attribute != kColourInForce) {
      if (attribute != kColourInForce) html += span(attribute, open);
      attribute = piece.attribute;
      open.clear();
    }
    open += htmlText(piece.text);
  }
  // No later piece ends the last span, so it is written here.
  if (attribute != kColourInForce) html += span(attribute, open);
  return html;
}

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// A day in words: "23 December 2026".
std::string dayInWords(int year, int month, int day) {
  const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
  return std::to_string(day) + " " + name + " " + std::to_string(year);
}

// When the page was made, in words: "23 December 2026 at 21:14 (UTC+01:00)".
std::string madeInWords(const LocalTime& now) {
  std::string iso = isoTimeText(now);  // 2026-12-23T21:14:05+01:00
  return dayInWords(now.year, now.month, now.day) + " at " + iso.substr(11, 5) + " (UTC" +
         iso.substr(19) + ")";
}

// A moment of the call log in words: "4 January 2027".
std::string dayOfMoment(std::string_view when) {
  auto number = [&](std::size_t at, std::size_t count) {
    return std::stoi(std::string(when.substr(at, count)));
  };
  return dayInWords(number(0, 4), number(5, 2), number(8, 2));
}

// Blanks that fill a column after a text that takes so many: none after one that fills it, as
// the history has it, and one after a caller's own letters that take more.
std::string fill(std::size_t taken, std::size_t width) {
  return std::string(width > taken ? width - taken : taken > width ? 1 : 0, ' ');
}

// Whether a history line stands in the columns a run writes, so that its fields can be laid out
// again in a page's wider ones; a line of another layout (an old one, an edited one) is shown as
// it stands.
bool inTheColumns(std::string_view line, const HistoryFieldViews& fields, bool node) {
  return lineOfFields(fields, layoutFor(node)) == line;
}

// A caller's line of the page: the call log's own letters and the year of the call where the log
// has the call, the history's text where it has not.
std::string loggedCallerLine(std::string_view line, bool node, const LoggedCall* call) {
  HistoryFieldViews fields = historyFieldsOf(line, node);
  if (!inTheColumns(line, fields, node)) return htmlText(line);
  std::string name = call ? htmlUtf8(call->name) : htmlText(fields.name);
  std::size_t nameColumns = call ? utf8Columns(call->name) : fields.name.size();
  std::string html = "<bdi>" + name + "</bdi>" + fill(nameColumns, kNameColumn);
  std::string date =
      call ? std::string(fields.date) + "-" + call->when.substr(0, 4) : std::string(fields.date);
  std::string when = htmlText(fields.time) + fill(fields.time.size(), kTimeColumn) + date;
  html += call ? "<time datetime=\"" + call->when + "\">" + when + "</time>" : when;
  html += fill(date.size(), kYearDateColumn);
  if (node) html += " " + htmlText(fields.node) + fill(fields.node.size() + 1, kNodeColumn);
  html += "<bdi>" + (call ? htmlUtf8(call->location) : htmlText(fields.location)) + "</bdi>";
  return html;
}

// A caller's line of a network's list: every column from the call, the board's in the place of
// the node's.
std::string networkCallerLine(const LoggedCall& call) {
  std::string name = utf8FirstColumns(call.name, kNameColumn);
  std::string board = utf8FirstColumns(call.board, kBoardColumn - 1);
  std::string date = call.date + "-" + call.when.substr(0, 4);
  return "<bdi>" + htmlUtf8(name) + "</bdi>" + fill(utf8Columns(name), kNameColumn) +
         "<time datetime=\"" + call.when + "\">" + htmlUtf8(call.time) +
         fill(call.time.size(), kTimeColumn) + date + "</time>" +
         fill(date.size(), kYearDateColumn) + " <bdi>" + htmlUtf8(board) + "</bdi>" +
         fill(utf8Columns(board) + 1, kBoardColumn) + "<bdi>" + htmlUtf8(call.location) + "</bdi>";
}

// A bar chart of counts, drawn inline: its title and a description a screen reader reads, each
// bar's own title, and the counts again in a table a text browser shows.
std::string barChart(const std::string& title, const std::vector<std::string>& labels,
                     const std::vector<std::uint64_t>& counts) {
  constexpr int kBar = 10, kHeight = 60;
  std::uint64_t most = 1;
  for (std::uint64_t count : counts) most = std::max(most, count);
  std::string described, bars, rows;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    std::string said = labels[i] + ": " + std::to_string(counts[i]);
    described += (i == 0 ? "" : ", ") + said;
    auto height = static_cast<int>((counts[i] * kHeight + most - 1) / most);
    bars += "<rect x=\"" + std::to_string(static_cast<int>(i) * kBar + 1) + "\" y=\"" +
            std::to_string(kHeight - height) + "\" width=\"" + std::to_string(kBar - 2) +
            "\" height=\"" + std::to_string(height) + "\" fill=\"#55FFFF\"><title>" + said +
            "</title></rect>";
    rows += "<tr><td>" + labels[i] + "</td><td>" + std::to_string(counts[i]) + "</td></tr>";
  }
  std::string width = std::to_string(static_cast<int>(counts.size()) * kBar);
  return "<figure>\n<svg role=\"img\" width=\"100%\" viewBox=\"0 0 " + width + " " +
         std::to_string(kHeight + 1) + "\" preserveAspectRatio=\"none\" style=\"max-height:8em\">" +
         "<title>" + title + "</title><desc>" + described + "</desc>" + "<line x1=\"0\" y1=\"" +
         std::to_string(kHeight) + "\" x2=\"" + width + "\" y2=\"" + std::to_string(kHeight) +
         "\" stroke=\"#AAAAAA\"/>" + bars + "</svg>\n<figcaption>" + title +
         "</figcaption>\n<details><summary>The counts</summary><table>" + rows +
         "</table></details>\n</figure>\n";
}

// What the call log tells under the list: the calls of today and the week, the calls per day and
// by hour, and the callers who call most.
std::string callsPart(const CallLog& log) {
  const CallCounts& counts = log.counts;
  std::string part =
      "<h2>Calls</h2>\n<p>Today: " + std::to_string(counts.today) +
      ". Since Monday: " + std::to_string(counts.week) +
      ". In the call log: " + std::to_string(counts.logged) +
      (counts.first.empty() ? std::string() : ", since " + dayOfMoment(counts.first)) + ".</p>\n";
  std::vector<std::string> days, hours;
  std::vector<std::uint64_t> perDay(counts.perDay.begin(), counts.perDay.end());
  std::vector<std::uint64_t> perHour(counts.perHour.begin(), counts.perHour.end());
  for (int i = 0; i < kChartDays; ++i) {
    // The day's date as the history writes a date.
    CivilDate date = dateOfDay(log.today - (kChartDays - 1 - i));
    char label[8];
    std::snprintf(label, sizeof label, "%02d-%02d", date.month, date.day);
    days.push_back(label);
  }
  for (int hour = 0; hour < 24; ++hour) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d:00", hour);
    hours.push_back(label);
  }
  part += barChart("Calls per day, the last 30 days", days, perDay);
  part += barChart("Calls by the hour of the day, the last 30 days", hours, perHour);
  if (!counts.frequent.empty()) {
    part += "<table>\n<caption>Who calls most</caption>\n<tr><th>Caller</th><th>Calls</th></tr>\n";
    for (const auto& [name, calls] : counts.frequent) {
      part += "<tr><td><bdi>" + htmlUtf8(name) + "</bdi></td><td>" + std::to_string(calls) +
              "</td></tr>\n";
    }
    part += "</table>\n";
  }
  return part;
}

}  // namespace

namespace {

// The five characters HTML reads as markup, escaped; any other as it is.
template <typename Each>
std::string escapedHtml(std::string_view text, Each&& other) {
  std::string html;
  for (char c : text) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        other(c, html);
    }
  }
  return html;
}

}  // namespace

std::string htmlText(std::string_view cp437) {
  return escapedHtml(
      cp437, [](char c, std::string& html) { html += cp437Glyph(static_cast<unsigned char>(c)); });
}

std::string htmlUtf8(std::string_view utf8) {
  return escapedHtml(utf8, [](char c, std::string& html) { html += isControlByte(c) ? ' ' : c; });
}

void writeWebPage(TextWriter& page, const BulletinInput& input) {
  bool logged = input.calls != nullptr;
  bool network = input.network != nullptr;
  Layout layout = layOutBulletin(input.entry, input.bbsName, logged || network);
  std::string title = "Last Callers to " + std::string(input.bbsName);
  // A class for each colour the layout uses, in the order it first uses them.
  std::vector<int> colours;
  auto use = [&](int attribute) {
    if (attribute != kColourInForce &&
        std::find(colours.begin(), colours.end(), attribute) == colours.end()) {
      colours.push_back(attribute);
    }
  };
  for (const LaidLine& line : layout.before) {
    for (const Piece& piece : line.pieces) use(piece.attribute);
  }
  use(layout.callerAttribute);
  std::string styles;
  for (int attribute : colours) styles += styleOf(attribute);
  page.writeBytes(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n" +
      std::string(kContentSecurityPolicy) +
      "\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      htmlText(title) + "</title>\n<style>body{background:#000000;color:#AAAAAA;margin:1em}" +
      // The 80 columns fit any window: the font shrinks with a narrow one, a phone's.
      "pre,p{font-family:monospace;font-size:min(1em,calc((100vw - 2em) / 50))}" +
      // The call log's part under the list, where a run keeps one.
      std::string(logged ? "h2{color:#FFFFFF;font-size:1.2em}figure{margin:1em 0}"
                           "table{border-collapse:collapse}td,th{padding:0 1em 0 0;text-align:left}"
                         : "") +
      styles + "</style>\n</head>\n<body>\n<pre>\n");  // a browser drops the line end after <pre>
  for (const LaidLine& line : layout.before) {
    if (line.part != Part::ClearScreen) page.writeBytes(pageLine(line) + "\n");
  }
  std::optional<CallMatcher> matcher = callsOf(input);
  forEachCaller(input.callers, [&](std::string_view line) {
    const LoggedCall* call = matcher ? matcher->callFor(line) : nullptr;
    std::string shown = network && call != nullptr ? networkCallerLine(*call)
                        : matcher ? loggedCallerLine(line, input.entry.nodeFlag, call)
                                  : htmlText(line);
    page.writeBytes(span(layout.callerAttribute, shown) + "\n");
  });
  page.writeBytes("</pre>\n<p>Updated <time datetime=\"" + isoTimeText(input.now) + "\">" +
                  madeInWords(input.now) + "</time></p>\n" +
                  (logged ? callsPart(*input.calls) : std::string()) + "</body>\n</html>\n");
}

}  // namespace vandrel
