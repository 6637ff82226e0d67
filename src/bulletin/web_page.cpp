#include "bulletin/web_page.hpp"

#include "bulletin/bulletin_writer.hpp"
#include "primitives/cp437.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kVgaColours[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The attributes the bulletin uses: the title box, the header, the rule and the callers.
constexpr int kAttributes[] = {0x1F, 0x0F, 0x0C, 0x0B};

std::string className(int attribute) {
  constexpr char kHex[] = "0123456789abcdef";
  return std::string("a") + kHex[(attribute >> 4) & 0x0F] + kHex[attribute & 0x0F];
}

std::string styleOf(int attribute) {
  return "." + className(attribute) + "{color:" + std::string(kVgaColours[attribute & 0x0F]) +
         ";background:" + std::string(kVgaColours[(attribute >> 4) & 0x07]) + "}";
}

std::string span(int attribute, std::string_view cp437) {
  return "<span class=\"" + className(attribute) + "\">" + htmlText(cp437) + "</span>";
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

void writeWebPage(TextWriter& page, bool node, std::string_view bbsName, TextReader& workingCopy,
                  const std::string& firstLine, const std::string& secondLine) {
  std::string title = "Last Callers to " + std::string(bbsName);
  std::string styles;
  for (int attribute : kAttributes) styles += styleOf(attribute);
  page.writeBytes(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
      htmlText(title) + "</title>\n<style>body{background:#000000;color:#AAAAAA;margin:1em}" +
      "pre{font-family:monospace}" + styles +
      "</style>\n</head>\n<body>\n<pre>\n");  // a browser drops the line end after <pre>
  auto line = [&](const std::string& html) { page.writeBytes(html + "\n"); };
  std::string indent = spaces(boxIndent(bbsName.size()));
  std::string rule = repeatCharacter(static_cast<long long>(bbsName.size()) + 18, '\xC4');
  line("");
  line(indent + span(0x1F, "\xDA" + rule + "\xBF"));
  line(indent + span(0x1F, "\xB3 " + title + " \xB3"));
  line(indent + span(0x1F, "\xC0" + rule + "\xD9"));
  line("");
  line("");
  line(span(0x0F, columnHeader(node)));
  line(span(0x0C, columnRule(node)));
  if (!firstLine.empty()) line(span(0x0B, firstLine));
  if (!secondLine.empty()) line(span(0x0B, secondLine));
  while (!workingCopy.atEndOfFile()) line(span(0x0B, workingCopy.nextLine()));
  page.writeBytes("</pre>\n</body>\n</html>\n");
}

}  // namespace vandrel
