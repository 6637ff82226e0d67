#include "bulletin/languages.hpp"

#include <algorithm>

#include "text/pc_colours.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// Synchronet's foreground letters, in ANSI order.
constexpr char kCtrlALetters[8] = {'K', 'R', 'G', 'Y', 'B', 'M', 'C', 'W'};

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// Outside text with its control bytes left out (an escape or a Ctrl-A from an old history line
// would steer the caller's terminal, as the board passes them on), and the colour's own code
// repeated after each character that could begin a code: the board shows nothing for it, and the
// character no longer begins one.
void carried(std::string_view text, int attribute, bool pipesLookAlike, std::string (*colour)(int),
             std::string& into) {
  std::string code;  // made when a character needs it, as few do
  for (char c : text) {
    if (isControlByte(c)) continue;
    if (pipesLookAlike && c == '|') {
      into += '\xB3';  // looks the same and means nothing to the board
      continue;
    }
    into += c;
    if (!beginsACode(c)) continue;
    if (code.empty()) code = colour(attribute);
    into += code;
  }
}

}  // namespace

bool beginsACode(char c) {
  return c == '@' || c == '%' || c == '|';
}

std::string noColour(int) {
  return {};
}

std::string atColour(int attribute) {
  return std::string("@") + kHexDigits[(attribute >> 4) & 0x0F] +
         kHexDigits[foregroundOf(attribute)] + "@";
}

std::string ansiColour(int attribute) {
  int foreground = foregroundOf(attribute);
  return "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") + (blinks(attribute) ? "5;" : "") +
         "3" + std::to_string(kAnsiOfPc[foreground & 0x07]) + ";4" +
         std::to_string(kAnsiOfPc[backgroundOf(attribute)]) + "m";
}

std::string pipeColour(int attribute) {
  // The blink bit has no code in every package: the background's low three bits only.
  return "|" + twoDigits(foregroundOf(attribute)) + "|" + twoDigits(16 + backgroundOf(attribute));
}

std::string ctrlAColour(int attribute) {
  int foreground = foregroundOf(attribute);
  std::string code = "\x01N\x01";
  code += kCtrlALetters[kAnsiOfPc[foreground & 0x07]];
  if (foreground >= 8) code += "\x01H";
  code += "\x01" + std::to_string(kAnsiOfPc[backgroundOf(attribute)]);
  if (blinks(attribute)) code += "\x01I";
  return code;
}

void asItIs(std::string_view text, int, std::string& into) {
  into += text;
}

void carryAnsi(std::string_view text, int attribute, std::string& into) {
  carried(text, attribute, false, ansiColour, into);
}

void carryPipe(std::string_view text, int attribute, std::string& into) {
  carried(text, attribute, true, pipeColour, into);
}

void carryCtrlA(std::string_view text, int attribute, std::string& into) {
  carried(text, attribute, false, ctrlAColour, into);
}

std::string allOf(std::string_view text) {
  return std::string(text);
}

std::string visibleOnly(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!isControlByte(c)) out += c;
  }
  return out;
}

std::size_t noCodeAt(std::string_view, std::size_t, int&) {
  return 0;
}

std::string nothingOpen(std::string_view) {
  return {};
}

std::string ansiClosing(std::string_view text) {
  std::size_t escape = text.rfind('\x1b');
  if (escape == std::string_view::npos) return {};
  if (escape + 1 == text.size()) return "[m";  // ESC alone: a colour code of its own
  if (text[escape + 1] != '[') return {};
  for (char c : text.substr(escape + 2)) {
    if (c < 0x20 || c > 0x3F) return {};  // the sequence has its final byte
  }
  return "m";  // parameters without a final byte: a colour code, which the colour then follows
}

std::string ctrlAClosing(std::string_view text) {
  std::size_t last = text.find_last_not_of('\x01');
  std::size_t trailing = last == std::string_view::npos ? text.size() : text.size() - last - 1;
  return trailing % 2 == 1 ? "N" : "";  // a lone Ctrl-A, which N makes the normal colour
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool startsWith(std::string_view text, std::size_t at, std::string_view part) {
  return text.substr(at, part.size()) == part;
}

// The PC colour of an ANSI one (0 to 7).
int pcOfAnsi(int ansi) {
  for (int pc = 0; pc < 8; ++pc) {
    if (kAnsiOfPc[pc] == ansi) return pc;
  }
  return 7;
}

// The colour after one number of an ANSI colour code (SGR).
int applySgr(int attribute, int number) {
  int foreground = foregroundOf(attribute), background = backgroundOf(attribute);
  bool blink = blinks(attribute);
  if (number == 0) return kStartColour;
  if (number == 1) foreground |= 8;
  if (number == 22) foreground &= 7;
  if (number == 5) blink = true;
  if (number == 25) blink = false;
  if (number >= 30 && number <= 37) foreground = (foreground & 8) | pcOfAnsi(number - 30);
  if (number == 39) foreground = (foreground & 8) | 7;
  if (number >= 90 && number <= 97) foreground = 8 | pcOfAnsi(number - 90);
  if (number >= 40 && number <= 47) background = pcOfAnsi(number - 40);
  if (number >= 100 && number <= 107) background = pcOfAnsi(number - 100);
  if (number == 49) background = 0;
  return (blink ? 0x80 : 0) | (background << 4) | foreground;
}

}  // namespace

std::size_t atCodeAt(std::string_view text, std::size_t at, int& attribute) {
  if (text[at] != '@') return 0;
  for (std::string_view code : {"@CLS@", "@PAUSE@"}) {
    if (startsWith(text, at, code)) return code.size();
  }
  if (at + 3 < text.size() && text[at + 3] == '@' && hexDigit(text[at + 1]) >= 0 &&
      hexDigit(text[at + 2]) >= 0) {
    attribute = hexDigit(text[at + 1]) << 4 | hexDigit(text[at + 2]);
    return 4;
  }
  return 0;
}

std::size_t ansiCodeAt(std::string_view text, std::size_t at, int& attribute) {
  if (text[at] != '\x1b') return 0;
  if (at + 1 >= text.size()) return 1;
  if (text[at + 1] != '[') return 2;
  // A control sequence: parameters, then its final byte; only "m" sets a colour.
  std::size_t end = at + 2;
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
  if (end >= text.size()) return end - at;
  if (text[end] == 'm') {
    int number = 0;
    bool any = false;
    for (std::size_t i = at + 2; i <= end; ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        number = std::min(number * 10 + (c - '0'), 1000);
        any = true;
      } else {
        attribute = applySgr(attribute, any ? number : 0);
        number = 0;
        any = false;
      }
    }
  }
  return end + 1 - at;
}

std::size_t pipeCodeAt(std::string_view text, std::size_t at, int& attribute) {
  if (text[at] != '|') return 0;
  for (std::string_view code : {"|CL", "|PA"}) {
    if (startsWith(text, at, code)) return code.size();
  }
  if (at + 2 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9' || text[at + 2] < '0' ||
      text[at + 2] > '9') {
    return 0;
  }
  int number = (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
  if (number < 16) attribute = (attribute & 0xF0) | number;
  if (number >= 16 && number < 24) attribute = (attribute & 0x8F) | (number - 16) << 4;
  return 3;
}

std::size_t ctrlACodeAt(std::string_view text, std::size_t at, int& attribute) {
  if (text[at] != '\x01') return 0;
  if (at + 1 >= text.size()) return 1;
  char c = text[at + 1];
  char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  for (int ansi = 0; ansi < 8; ++ansi) {
    if (kCtrlALetters[ansi] == upper) attribute = (attribute & 0xF8) | pcOfAnsi(ansi);
  }
  if (c >= '0' && c <= '7') attribute = (attribute & 0x8F) | pcOfAnsi(c - '0') << 4;
  if (upper == 'H') attribute |= 0x08;
  if (upper == 'I') attribute |= 0x80;
  if (upper == 'N') attribute = kStartColour;
  return 2;
}

}  // namespace vandrel
