#pragma once

#include <string_view>

// The sixteen colours of the PC's text mode, numbered as the PC numbers them: black, blue, green,
// cyan, red, magenta, brown, light grey, then the same eight bright. A text attribute holds the
// background in its high four bits (bit 7 the blink) and the foreground in its low four.
namespace vandrel {

// The ANSI colour of each of the eight PC colours: ANSI numbers them black, red, green, yellow,
// blue, magenta, cyan, white, so blue and red, cyan and yellow change places.
inline constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The sixteen colours as a VGA card shows them.
inline constexpr std::string_view kVgaColours[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr int foregroundOf(int attribute) {
  return attribute & 0x0F;
}
constexpr int backgroundOf(int attribute) {
  return (attribute >> 4) & 0x07;
}
constexpr bool blinks(int attribute) {
  return (attribute & 0x80) != 0;
}

}  // namespace vandrel
