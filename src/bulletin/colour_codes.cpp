#include "bulletin/colour_codes.hpp"

namespace vandrel {

namespace {

// The ANSI colour of each PC colour: PC order is black, blue, green, cyan, red, magenta,
// brown, light grey; ANSI order black, red, green, yellow, blue, magenta, cyan, white.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Synchronet's foreground letters, in ANSI order.
constexpr char kCtrlALetters[8] = {'K', 'R', 'G', 'Y', 'B', 'M', 'C', 'W'};

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

std::string colourCode(ColourCodes codes, int attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool bright = (foreground & 0x08) != 0;
  bool blink = (attribute & 0x80) != 0;
  switch (codes) {
    case ColourCodes::At: {
      constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("@") + kHex[(attribute >> 4) & 0x0F] + kHex[foreground] + "@";
    }
    case ColourCodes::Ansi:
      return "\x1b[0;" + std::string(bright ? "1;" : "") + (blink ? "5;" : "") + "3" +
             std::to_string(kAnsiOfPc[foreground & 0x07]) + ";4" +
             std::to_string(kAnsiOfPc[background]) + "m";
    case ColourCodes::Pipe:
      // The blink bit has no code in every package: the background's low three bits only.
      return "|" + twoDigits(foreground) + "|" + twoDigits(16 + background);
    case ColourCodes::CtrlA: {
      std::string code = "\x01N\x01";
      code += kCtrlALetters[kAnsiOfPc[foreground & 0x07]];
      if (bright) code += "\x01H";
      code += "\x01" + std::to_string(kAnsiOfPc[background]);
      if (blink) code += "\x01I";
      return code;
    }
    case ColourCodes::Html:
      break;
  }
  return {};
}

std::string_view clearScreenCode(ColourCodes codes) {
  switch (codes) {
    case ColourCodes::At:
      return "@CLS@";
    case ColourCodes::Ansi:
      return "\x1b[2J\x1b[H";
    case ColourCodes::Pipe:
      return "|CL";
    case ColourCodes::CtrlA:
      return "\x01L";
    case ColourCodes::Html:
      break;
  }
  return {};
}

std::string_view pauseCode(ColourCodes codes) {
  switch (codes) {
    case ColourCodes::At:
      return "@PAUSE@";
    case ColourCodes::Pipe:
      return "|PA";
    case ColourCodes::CtrlA:
      return "\x01P";
    case ColourCodes::Ansi:
    case ColourCodes::Html:
      break;
  }
  return {};
}

std::string_view endOfFile(ColourCodes codes) {
  return codes == ColourCodes::Ansi ? "\x1b[0m" : "";
}

std::string callerText(ColourCodes codes, std::string_view line) {
  if (codes == ColourCodes::At) return std::string(line);
  std::string text;
  text.reserve(line.size());
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (codes == ColourCodes::Pipe && c == '|') {
      text += '\xB3';  // looks the same and means nothing to the board
    } else if (byte < 0x20 || byte == 0x7F) {
      continue;  // an escape or a Ctrl-A from an old history line would steer the terminal
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace vandrel
