/*
 * Turns text between code page 437 and UTF-8, and measures and cuts UTF-8 by columns or
 * characters. One constant table serves both directions: a byte indexes it, and a UTF-8 character
 * is searched for in it. The UTF-8 loops all step by the length decodeUtf8 returns; on its 0 the
 * validity check gives up, while conversion and measuring take the single byte as one character.
 * Where the encoding of a text is unknown, validity as UTF-8 decides how it is read.
 */
#include "text/cp437.hpp"

#include "text/text.hpp"

namespace vandrel {

namespace {

// The index is the byte itself, so the order must stay. From 0x20 to 0x7E each entry is the ASCII
// character; 0x00 shows as a blank like 0x20, and 0xFF is the no-break space.
constexpr std::string_view kGlyphs[256] = {
    "\x20",
    "\xE2\x98\xBA",
    "\xE2\x98\xBB",
    "\xE2\x99\xA5",
    "\xE2\x99\xA6",
    "\xE2\x99\xA3",
    "\xE2\x99\xA0",
    "\xE2\x80\xA2",
    "\xE2\x97\x98",
    "\xE2\x97\x8B",
    "\xE2\x97\x99",
    "\xE2\x99\x82",
    "\xE2\x99\x80",
    "\xE2\x99\xAA",
    "\xE2\x99\xAB",
    "\xE2\x98\xBC",
    "\xE2\x96\xBA",
    "\xE2\x97\x84",
    "\xE2\x86\x95",
    "\xE2\x80\xBC",
    "\xC2\xB6",
    "\xC2\xA7",
    "\xE2\x96\xAC",
    "\xE2\x86\xA8",
    "\xE2\x86\x91",
    "\xE2\x86\x93",
    "\xE2\x86\x92",
    "\xE2\x86\x90",
    "\xE2\x88\x9F",
    "\xE2\x86\x94",
    "\xE2\x96\xB2",
    "\xE2\x96\xBC",
    " ",
    "!",
    "\"",
    "#",
    "$",
    "%",
    "&",
    "'",
    "(",
    ")",
    "*",
    "+",
    ",",
    "-",
    ".",
    "/",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    ":",
    ";",
    "<",
    "=",
    ">",
    "?",
    "@",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "[",
    "\\",
    "]",
    "^",
    "_",
    "`",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "{",
    "|",
    "}",
    "~",
    "\xE2\x8C\x82",
    "\xC3\x87",
    "\xC3\xBC",
    "\xC3\xA9",
    "\xC3\xA2",
    "\xC3\xA4",
    "\xC3\xA0",
    "\xC3\xA5",
    "\xC3\xA7",
    "\xC3\xAA",
    "\xC3\xAB",
    "\xC3\xA8",
    "\xC3\xAF",
    "\xC3\xAE",
    "\xC3\xAC",
    "\xC3\x84",
    "\xC3\x85",
    "\xC3\x89",
    "\xC3\xA6",
    "\xC3\x86",
    "\xC3\xB4",
    "\xC3\xB6",
    "\xC3\xB2",
    "\xC3\xBB",
    "\xC3\xB9",
    "\xC3\xBF",
    "\xC3\x96",
    "\xC3\x9C",
    "\xC2\xA2",
    "\xC2\xA3",
    "\xC2\xA5",
    "\xE2\x82\xA7",
    "\xC6\x92",
    "\xC3\xA1",
    "\xC3\xAD",
    "\xC3\xB3",
    "\xC3\xBA",
    "\xC3\xB1",
    "\xC3\x91",
    "\xC2\xAA",
    "\xC2\xBA",
    "\xC2\xBF",
    "\xE2\x8C\x90",
    "\xC2\xAC",
    "\xC2\xBD",
    "\xC2\xBC",
    "\xC2\xA1",
    "\xC2\xAB",
    "\xC2\xBB",
    "\xE2\x96\x91",
    "\xE2\x96\x92",
    "\xE2\x96\x93",
    "\xE2\x94\x82",
    "\xE2\x94\xA4",
    "\xE2\x95\xA1",
    "\xE2\x95\xA2",
    "\xE2\x95\x96",
    "\xE2\x95\x95",
    "\xE2\x95\xA3",
    "\xE2\x95\x91",
    "\xE2\x95\x97",
    "\xE2\x95\x9D",
    "\xE2\x95\x9C",
    "\xE2\x95\x9B",
    "\xE2\x94\x90",
    "\xE2\x94\x94",
    "\xE2\x94\xB4",
    "\xE2\x94\xAC",
    "\xE2\x94\x9C",
    "\xE2\x94\x80",
    "\xE2\x94\xBC",
    "\xE2\x95\x9E",
    "\xE2\x95\x9F",
    "\xE2\x95\x9A",
    "\xE2\x95\x94",
    "\xE2\x95\xA9",
    "\xE2\x95\xA6",
    "\xE2\x95\xA0",
    "\xE2\x95\x90",
    "\xE2\x95\xAC",
    "\xE2\x95\xA7",
    "\xE2\x95\xA8",
    "\xE2\x95\xA4",
    "\xE2\x95\xA5",
    "\xE2\x95\x99",
    "\xE2\x95\x98",
    "\xE2\x95\x92",
    "\xE2\x95\x93",
    "\xE2\x95\xAB",
    "\xE2\x95\xAA",
    "\xE2\x94\x98",
    "\xE2\x94\x8C",
    "\xE2\x96\x88",
    "\xE2\x96\x84",
    "\xE2\x96\x8C",
    "\xE2\x96\x90",
    "\xE2\x96\x80",
    "\xCE\xB1",
    "\xC3\x9F",
    "\xCE\x93",
    "\xCF\x80",
    "\xCE\xA3",
    "\xCF\x83",
    "\xC2\xB5",
    "\xCF\x84",
    "\xCE\xA6",
    "\xCE\x98",
    "\xCE\xA9",
    "\xCE\xB4",
    "\xE2\x88\x9E",
    "\xCF\x86",
    "\xCE\xB5",
    "\xE2\x88\xA9",
    "\xE2\x89\xA1",
    "\xC2\xB1",
    "\xE2\x89\xA5",
    "\xE2\x89\xA4",
    "\xE2\x8C\xA0",
    "\xE2\x8C\xA1",
    "\xC3\xB7",
    "\xE2\x89\x88",
    "\xC2\xB0",
    "\xE2\x88\x99",
    "\xC2\xB7",
    "\xE2\x88\x9A",
    "\xE2\x81\xBF",
    "\xC2\xB2",
    "\xE2\x96\xA0",
    "\xC2\xA0",
};

}  // namespace

std::string_view cp437Glyph(unsigned char byte) {
  // The byte's range, 0 to 255, is just the table's, so no check is needed. The view is of a
  // literal and stays good for the whole run.
  return kGlyphs[byte];
}

// The caller must keep at below the text's size, as the lead byte is read before any check. The
// point counts only when the result is not 0: a sequence refused late has already written to it.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& point) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  // Refuses a stray continuation byte, a lead above 0xF7 and a sequence cut off by the text's end,
  // before a byte past that end is read.
  if (length == 0 || at + length > text.size()) return 0;
  // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 94 82 the
  // point goes from 0x2 to 0x94 to 0x2502.
  point = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | static_cast<char32_t>(byte(i) & 0x3F);
  }
  // The lowest point each length may carry, indexed by length. C0 80 decodes to 0, below 0x80, and
  // is refused as a longer form than needed.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

char cp437Ascii(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  // The double upright and both level lines lie within the range of the joints, so they must be
  // picked out before the default.
  switch (byte) {
    case 0xB3:  // │
    case 0xBA:  // ║
      return '|';
    case 0xC4:  // ─
      return '-';
    case 0xCD:  // ═
      return '=';
    default:
      // The corners and joints of the box characters, 0xB4 to 0xDA.
      return byte >= 0xB4 && byte <= 0xDA ? '+' : '?';
  }
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t point;
    std::size_t length = decodeUtf8(text, at, point);
    // Stopping here also keeps the loop from standing still on a length of 0.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string utf8ToCp437(std::string_view text) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    char32_t point = 0;
    std::size_t length = decodeUtf8(text, at, point);
    if (length <= 1) {
      // ASCII as it is; a byte that starts no character is none.
      result += length == 1 ? text[at] : '?';
      ++at;
      continue;
    }
    std::string_view character = text.substr(at, length);
    at += length;
    char byte = '?';
    // Only the upper half is searched, so the glyph of a control byte, such as the smiley of 0x01,
    // becomes "?" and never that control byte. The bytes C3 A9 match entry 0x82. Nothing is
    // composed: an "e" followed by a combining accent gives "e?".
    for (int b = 0x80; b <= 0xFF; ++b) {
      if (kGlyphs[b] == character) byte = static_cast<char>(b);
    }
    result += byte;
  }
  return result;
}

// Line ends turn into glyphs too, 0x0D into a note and 0x0A into a circle in a block, so a caller
// that wants to keep its lines must handle them itself.
std::string cp437ToUtf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) result += cp437Glyph(static_cast<unsigned char>(c));
  return result;
}

namespace {
bool beyondAscii(std::string_view text) {
  for (char c : text) {
    // Without the cast a signed char would be negative here and never reach 0x80.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}
}  // namespace

std::string toCp437(std::string_view text) {
  // A lone 0xB3 is not valid UTF-8 and stays a line character, while C3 A9 is read as one letter
  // and becomes 0x82, though in code page 437 it would be two characters.
  if (beyondAscii(text) && isValidUtf8(text)) return utf8ToCp437(text);
  return std::string(text);
}

std::string withoutControls(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    if (isControlByte(c)) c = ' ';
  }
  // In a text that is not UTF-8 the bytes 0x80 to 0x9F are code page letters, so they stay.
  if (!beyondAscii(clean) || !isValidUtf8(clean)) return clean;
  std::string result;
  for (std::size_t at = 0; at < clean.size();) {
    char32_t point = 0;
    // The length cannot be 0, as the text was found valid above; the loop relies on that to move
    // on. U+0085, two bytes long, shrinks to one blank.
    std::size_t length = decodeUtf8(clean, at, point);
    if (point >= 0x80 && point <= 0x9F) {
      result += ' ';
    } else {
      result.append(clean, at, length);
    }
    at += length;
  }
  return result;
}

// Control bytes stay in a text that is valid UTF-8, plain ASCII included, but become glyphs in one
// read as code page 437.
std::string toUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  return cp437ToUtf8(text);
}

namespace {

// Whether a character takes two columns of a terminal or a monospaced page: the wide and
// full-width blocks of East Asian scripts.
bool isWide(char32_t point) {
  // The pictographs from 0x1F300 count as wide too; the halfwidth forms that follow 0xFF60 do not.
  return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
         (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
         (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
         (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x1F300 && point <= 0x1FAFF) ||
         (point >= 0x20000 && point <= 0x3FFFD);
}

// The columns a character takes: none for a combining mark, which stands on the one before.
std::size_t columnsOf(char32_t point) {
  // The second range holds the zero-width space, the joiners and the direction marks, which take
  // no column either.
  if ((point >= 0x0300 && point <= 0x036F) || (point >= 0x200B && point <= 0x200F)) return 0;
  return isWide(point) ? 2 : 1;
}

}  // namespace

std::size_t utf8Columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    std::size_t length = decodeUtf8(utf8, at, point);
    // On a length of 0 the point may hold a half-read value, so it must not be measured. An "e", a
    // combining accent and a wide character make 1 + 0 + 2 = 3.
    columns += length == 0 ? 1 : columnsOf(point);
    at += length == 0 ? 1 : length;
  }
  return columns;
}

std::string utf8FirstColumns(std::string_view utf8, std::size_t columns) {
  std::size_t taken = 0, at = 0;
  while (at < utf8.size()) {
    char32_t point = 0;
    std::size_t length = decodeUtf8(utf8, at, point);
    std::size_t width = length == 0 ? 1 : columnsOf(point);
    // A wide character that would cross the limit is left out whole: of two wide ones, a limit of
    // 3 keeps the first, 2 columns. Marks of no width still pass once the limit is reached, so an
    // accent stays with its letter.
    if (taken + width > columns) break;
    taken += width;
    at += length == 0 ? 1 : length;
  }
  return std::string(utf8.substr(0, at));
}

// Counts code points, not columns: a combining mark is a character of its own here, so a limit of
// 1 can part a letter from its accent.
std::string utf8FirstCharacters(std::string_view utf8, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < utf8.size(); ++n) {
    char32_t point = 0;
    std::size_t length = decodeUtf8(utf8, at, point);
    at += length == 0 ? 1 : length;
  }
  return std::string(utf8.substr(0, at));
}

}  // namespace vandrel
