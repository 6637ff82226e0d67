#include "bulletin/languages.hpp"

#include "text/pc_colours.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// Synchronet's foreground letters, in ANSI order.
constexpr char kCtrlALetters[8] = {'K', 'R', 'G', 'Y', 'B', 'M', 'C', 'W'};

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// The characters that begin a code on some board: Synchronet's @-codes (@CLS@, @HANGUP@,
// @EXEC:...@) and pipe colours, ENiGMA's MCI codes (%UN), and the pipe codes of Mystic and the
// Renegade family (|12, |CL).
bool beginsACode(char c) {
  return c == '@' || c == '%' || c == '|';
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

std::string noColour(int) {
  return {};
}

std::string atColour(int attribute) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("@") + kHex[(attribute >> 4) & 0x0F] + kHex[foregroundOf(attribute)] + "@";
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

}  // namespace vandrel
