/*
 * Decides whether a finished bulletin holds something its own language does not account for.
 * Colour bulletins are walked byte by byte: a recogniser measures the code that begins at a
 * position, and the walk either jumps over it or treats the byte as content. Web pages have their
 * known tags removed and what is left is searched, while JSON goes through a recursive reader that
 * shares one position and keeps its first error. A dispatcher picks the check by language and
 * reduces the result to one string, empty when nothing was found.
 */
#include "support/code_checks.hpp"

#include <cctype>
#include <regex>

#include "text/cp437.hpp"

namespace vandrel::testing {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// below 0x20. ESC and 0x01 count as control bytes too, so a walk must ask ownCodeAt first.
bool isControl(char c) {
  auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F;
}

// Holds when line fills a whole line ended by CR LF. The comparison comes before the second
// substr, which throws if its start lies past the end; a match proves that it does not.
bool lineIs(std::string_view text, std::size_t at, std::string_view line) {
  bool startsLine = at == 0 || text[at - 1] == '\n';
  return startsLine && text.substr(at, line.size()) == line &&
         text.substr(at + line.size(), 2) == "\r\n";
}

// How long the bulletin's own code at position at is, in the language; 0 where none begins.
std::size_t ownCodeAt(std::string_view text, std::size_t at, Language language) {
  switch (language) {
    case Language::Ansi: {
      if (text.substr(at, 7) == "\x1b[2J\x1b[H") return 7;
      if (text.substr(at, 2) != "\x1b[") return 0;
      // For "\x1b[0;36m" at position 0, end runs from 2 to 6, where the "m" stands, and the length
      // is 7. A sequence with another final letter yields 0, so its ESC is later reported as
      // control byte 27.
      std::size_t end = at + 2;
      while (end < text.size() && (isDigit(text[end]) || text[end] == ';')) ++end;
      return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
    }
    case Language::Pipe:
      if (lineIs(text, at, "|CL") || lineIs(text, at, "|PA")) return 3;
      // Colours count as the bulletin's own in pairs: "|07|15" is skipped as six bytes, while a
      // "|09" with no second code after it gives 0 and is found as stray.
      if (at + 6 <= text.size() && text[at] == '|' && isDigit(text[at + 1]) &&
          isDigit(text[at + 2]) && text[at + 3] == '|' && isDigit(text[at + 4]) &&
          isDigit(text[at + 5])) {
        return 6;
      }
      return 0;
    case Language::CtrlA:
      if (text[at] == '\x01' && at + 1 < text.size() &&
          std::string_view("NHIKRGYBMCW01234567").find(text[at + 1]) != std::string_view::npos) {
        return 2;
      }
      // L and P are missing from the set above because they count as own codes just when alone on
      // a line.
      if (lineIs(text, at, "\x01L") || lineIs(text, at, "\x01P")) return 2;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string> strayCodes(std::string_view bulletin, Language language) {
  std::vector<std::string> found;
  // Codes a board reads whatever the file's own language: Synchronet's @-codes, ENiGMA's
  // %-codes, and pipe codes of two digits or two letters.
  static const std::regex atCode("@[A-Za-z0-9:_!#.\\-]+@");
  static const std::regex percentCode("%[A-Z]{2}");
  static const std::regex pipeCode("\\|([0-9]{2}|[A-Z]{2})");
  std::string text(bulletin);
  // These two patterns search the whole text, own codes included, and their finds come first in
  // the result, ahead of those of the walk below.
  for (const std::regex* code : {&atCode, &percentCode}) {
    for (std::sregex_iterator at(text.begin(), text.end(), *code), end; at != end; ++at) {
      found.push_back(at->str());
    }
  }
  for (std::size_t at = 0; at < text.size();) {
    std::size_t own = ownCodeAt(text, at, language);
    if (own > 0) {
      at += own;
      continue;
    }
    if (isControl(text[at])) found.push_back("control byte " + std::to_string(text[at]));
    if (text[at] == '|') {
      std::smatch match;
      std::string rest = text.substr(at, 3);
      if (std::regex_match(rest, match, pipeCode)) found.push_back(rest);
    }
    // One byte at a time, so that a code may start right after a failed one: in "||04" the first
    // bar matches nothing, the second gives "|04".
    ++at;
  }
  return found;
}

std::string visibleText(std::string_view bulletin, Language language) {
  std::string text;
  for (std::size_t at = 0; at < bulletin.size();) {
    std::size_t own = ownCodeAt(bulletin, at, language);
    if (own > 0) {
      at += own;
      continue;
    }
    text += bulletin[at++];
  }
  return text;
}

std::vector<std::string> strayMarkup(std::string_view page) {
  // Attribute values are spelled out narrowly, so a known tag with an unexpected attribute is not
  // removed and its "<" is reported.
  static const std::regex ownTag(
      "<!DOCTYPE html>|</?(html|head|body|pre|p|title|style)>|<meta [^<>]*>|"
      "<span class=\"a[0-9a-f]{2}\">|</span>|<time datetime=\"[0-9T:+\\-]+\">|</time>|"
      // The call log's part: its own elements, with numbers alone in their attributes.
      "</?(bdi|h2|figure|figcaption|details|summary|table|caption|tr|th|td|desc|svg|rect)>|"
      "<svg role=\"img\" width=\"100%\" viewBox=\"0 0 [0-9]+ [0-9]+\" "
      "preserveAspectRatio=\"none\" style=\"max-height:8em\">|"
      "<rect x=\"[0-9]+\" y=\"[0-9]+\" width=\"[0-9]+\" height=\"[0-9]+\" fill=\"#55FFFF\">|"
      "<line x1=\"0\" y1=\"[0-9]+\" x2=\"[0-9]+\" y2=\"[0-9]+\" stroke=\"#AAAAAA\"/>");
  // Removal is a single pass, and brackets that close up around a removed tag still count:
  // "<<p>p>" becomes "<p>", which gives two finds.
  std::string text = std::regex_replace(std::string(page), ownTag, "");
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '<' || text[at] == '>') found.push_back(text.substr(at, 20));
    if (text[at] == '&') {
      bool entity = false;
      for (std::string_view known : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
        entity = entity || text.compare(at, known.size(), known) == 0;
      }
      if (!entity) found.push_back(text.substr(at, 20));
    }
  }
  return found;
}

namespace {

// A recursive reader of JSON that says where it stops being JSON.
struct JsonReader {
  std::string_view text;
  std::size_t at = 0;
  std::string problem;

  void blanks() {
    while (at < text.size() &&
           std::string_view(" \t\r\n").find(text[at]) != std::string_view::npos) {
      ++at;
    }
  }
  bool fail(const std::string& what) {
    // The first problem is kept, being the one nearest the cause. The result is false so that
    // callers can return the call directly.
    if (problem.empty()) problem = what + " at byte " + std::to_string(at);
    return false;
  }
  bool literal(std::string_view word) {
    if (text.substr(at, word.size()) != word) return fail("not a value");
    at += word.size();
    return true;
  }
  bool string() {
    if (at >= text.size() || text[at] != '"') return fail("no string");
    std::size_t start = ++at;
    while (at < text.size() && text[at] != '"') {
      auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x20) return fail("a control character in a string");
      if (text[at] == '\\') {
        // Steps onto the escaped character, so that an escaped quote does not end the loop.
        ++at;
        if (at >= text.size()) return fail("an escape at the end");
        char c = text[at];
        if (c == 'u') {
          for (int k = 1; k <= 4; ++k) {
            if (at + static_cast<std::size_t>(k) >= text.size() ||
                !std::isxdigit(
                    static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]))) {
              return fail("a bad \\u escape");
            }
          }
          // Moves to the last hex digit; the step at the loop's end then passes it.
          at += 4;
        } else if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) {
          return fail("a bad escape");
        }
      }
      ++at;
    }
    if (at >= text.size()) return fail("a string without its end");
    // Checks the raw bytes between the quotes, with at still on the closing one.
    if (!isValidUtf8(text.substr(start, at - start))) return fail("a string that is not UTF-8");
    ++at;
    return true;
  }
  bool number() {
    std::size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && (isDigit(text[at]) || std::string_view(".eE+-").find(text[at]) !=
                                                         std::string_view::npos)) {
      ++at;
    }
    return at > start ? true : fail("not a value");
  }
  bool value(int depth) {
    // Bounds the recursion, so that deeply nested input ends in an error and not in an exhausted
    // stack. The outermost value has depth 0, so 65 nested arrays pass and a 66th fails.
    if (depth > 64) return fail("too deep");
    blanks();
    if (at >= text.size()) return fail("no value");
    char c = text[at];
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++at;
      blanks();
      if (at < text.size() && text[at] == close) {
        ++at;
        return true;
      }
      for (;;) {
        if (c == '{') {
          blanks();
          if (!string()) return false;
          blanks();
          if (at >= text.size() || text[at] != ':') return fail("no colon");
          ++at;
        }
        if (!value(depth + 1)) return false;
        blanks();
        if (at < text.size() && text[at] == ',') {
          ++at;
          // After a comma another member must follow: "[1,]" fails with "not a value at byte 3".
          continue;
        }
        if (at < text.size() && text[at] == close) {
          ++at;
          return true;
        }
        return fail("no comma or end");
      }
    }
    if (c == '"') return string();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return number();
  }
};

}  // namespace

std::string jsonProblem(std::string_view text) {
  JsonReader reader{text, 0, {}};
  if (!reader.value(0)) return reader.problem;
  reader.blanks();
  // A valid value may be followed by blanks alone; "null x" stops at byte 5.
  if (reader.at != text.size())
    return "more after the document at byte " + std::to_string(reader.at);
  return {};
}

std::string problemIn(std::string_view bulletin, Language language) {
  auto first = [](const std::vector<std::string>& found) {
    return found.empty() ? std::string() : found.front();
  };
  // There is no default, so a compiler that warns about unhandled enumerators points out a
  // language added without a check.
  switch (language) {
    case Language::At:
      return {};  // @-coded bulletins keep every byte of the history, as DOS boards expect
    case Language::Ansi:
    case Language::Pipe:
    case Language::CtrlA:
      return first(strayCodes(bulletin, language));
    case Language::Html:
      return first(strayMarkup(bulletin));
    case Language::Json:
      return jsonProblem(bulletin);
    case Language::Count:
      break;
  }
  return "no such language";
}

}  // namespace vandrel::testing
