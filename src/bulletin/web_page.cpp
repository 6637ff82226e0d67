#include "bulletin/web_page.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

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
  if (attribute != kColourInForce) html += span(attribute, open);
  return html;
}

// When the page was made, in words: "23 December 2026 at 21:14 (UTC+01:00)".
std::string madeInWords(const LocalTime& now) {
  constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
  std::string iso = isoTimeText(now);  // 2026-12-23T21:14:05+01:00
  const char* month = now.month >= 1 && now.month <= 12 ? kMonths[now.month - 1] : "";
  return std::to_string(now.day) + " " + month + " " + std::to_string(now.year) + " at " +
         iso.substr(11, 5) + " (UTC" + iso.substr(19) + ")";
}

}  // namespace

std::string htmlText(std::string_view cp437) {
  std::string text;
  for (char c : cp437) {
    switch (c) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\'':
        text += "&#39;";
        break;
      default:
        text += cp437Glyph(static_cast<unsigned char>(c));
    }
  }
  return text;
}

void writeWebPage(TextWriter& page, const BulletinInput& input) {
  Layout layout = layOutBulletin(input.entry, input.bbsName);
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
      "pre,p{font-family:monospace;font-size:min(1em,calc((100vw - 2em) / 50))}" + styles +
      "</style>\n</head>\n<body>\n<pre>\n");  // a browser drops the line end after <pre>
  for (const LaidLine& line : layout.before) {
    if (line.part != Part::ClearScreen) page.writeBytes(pageLine(line) + "\n");
  }
  forEachCaller(input.callers, [&](std::string_view line) {
    page.writeBytes(span(layout.callerAttribute, htmlText(line)) + "\n");
  });
  page.writeBytes("</pre>\n<p>Updated <time datetime=\"" + isoTimeText(input.now) + "\">" +
                  madeInWords(input.now) + "</time></p>\n</body>\n</html>\n");
}

}  // namespace vandrel
