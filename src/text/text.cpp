/*
 * Trims, compares, pads and joins byte strings, and reads numbers the lenient way BASIC does.
 * Letters are changed by plain ASCII arithmetic and not by the C locale, so bytes above 0x7F pass
 * through untouched. parseNumber() sends texts that begin with & to the radix reader and filters
 * the others into a form strtod accepts.
 */
#include "text/text.hpp"

#include "text/cp437.hpp"

#include <cmath>
#include <cstdlib>

#include "failure/failure.hpp"

namespace vandrel {

std::string trimSpaces(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  // A text of nothing but spaces has no first character to cut from, so it ends here.
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

namespace {
char upperOf(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upperOf(c);
  return result;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperOf(a[i]) != upperOf(b[i])) return false;
  }
  return true;
}

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than either base, so the one comparison with base ends the number at a byte that is no
  // digit.
  return 99;
}

// &H1F and &O17 (or &17): whole numbers in base 16 or 8, read without skipping blanks.
double parseRadixNumber(std::string_view text, std::size_t at) {
  // Octal unless an H follows, so &17 and &O17 both give 1 * 8 + 7 = 15. With no digit after the
  // prefix the value is 0.
  int base = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    base = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  // A double does not wrap on a long row of digits; it loses precision instead.
  double value = 0;
  for (; at < text.size() && digitValue(text[at]) < base; ++at)
    value = value * base + digitValue(text[at]);
  return value;
}

}  // namespace

double parseNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  if (at < text.size() && text[at] == '&') return parseRadixNumber(text, at + 1);

  // Gather the number's characters without blanks, then let strtod give the nearest value.
  std::string number;
  // The stage says which characters may still come, and the first one that does not fit ends the
  // number: 1.2.3 stops at the second point and gives 1.2. Blanks are dropped at any stage, so "1
  // 5" is 15.
  enum class Stage { Sign, Whole, Fraction, ExponentSign, Exponent } stage = Stage::Sign;
  bool sawDigit = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (isBlank(c)) continue;
    if (stage == Stage::Sign && (c == '+' || c == '-')) {
      number += c;
      stage = Stage::Whole;
    } else if ((stage == Stage::Sign || stage == Stage::Whole) && isDigit(c)) {
      number += c;
      sawDigit = true;
      stage = Stage::Whole;
    } else if ((stage == Stage::Sign || stage == Stage::Whole) && c == '.') {
      number += c;
      stage = Stage::Fraction;
    } else if (stage == Stage::Fraction && isDigit(c)) {
      number += c;
      sawDigit = true;
    } else if (sawDigit && (stage == Stage::Whole || stage == Stage::Fraction) &&
               (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      // BASIC's D for double precision becomes E, the letter strtod knows.
      number += 'E';
      stage = Stage::ExponentSign;
    } else if (stage == Stage::ExponentSign && (c == '+' || c == '-')) {
      number += c;
      stage = Stage::Exponent;
    } else if ((stage == Stage::ExponentSign || stage == Stage::Exponent) && isDigit(c)) {
      number += c;
      stage = Stage::Exponent;
    } else {
      break;
    }
  }
  if (!sawDigit) return 0;
  // An exponent begun but not finished counts as zero: 1E becomes 1E0 and 1E+ becomes 1E+0. A
  // digit was seen by now, so back() has a character to look at.
  if (stage == Stage::ExponentSign) number += '0';
  if (number.back() == '+' || number.back() == '-') number += '0';
  return std::strtod(number.c_str(), nullptr);
}

std::string firstCharacters(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, n));
}

std::string spaces(long long n) {
  return repeatCharacter(n, ' ');
}

std::string repeatCharacter(long long n, char character) {
  // Checked before the cast, which would turn -1 into an enormous size.
  if (n < 0) fail(FailureNumber::BadArgument);
  return std::string(static_cast<std::size_t>(n), character);
}

// An empty first item leaves the list empty, so the item after it gets no separator either.
void addToList(std::string& list, std::string_view item, std::string_view separator) {
  if (!list.empty()) list += separator;
  list += item;
}

std::string quoted(std::string_view text) {
  return "\"" + toUtf8(text) + "\"";
}

}  // namespace vandrel
