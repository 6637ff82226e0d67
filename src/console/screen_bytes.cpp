/*
 * Spells text in the bytes of the chosen output: spelledText joins what spelled gives for each
 * code page 437 byte, while utf8For starts from UTF-8 and goes through code page 437 to reach
 * ASCII.
 */
#include "console/screen_bytes.hpp"

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

std::string spelled(unsigned char byte, ScreenBytes bytes) {
  switch (bytes) {
    case ScreenBytes::FromLocale:
    case ScreenBytes::Utf8:
      return std::string(cp437Glyph(byte));
    case ScreenBytes::Cp437:
      return std::string(1, isControlByte(static_cast<char>(byte)) ? '?' : static_cast<char>(byte));
    case ScreenBytes::Ascii:
      return std::string(1, cp437Ascii(byte));
    case ScreenBytes::None:
      // None spells each byte as an empty string, so a whole text comes out empty too.
      break;
  }
  return {};
}

std::string spelledText(std::string_view cp437, ScreenBytes bytes) {
  std::string text;
  for (char c : cp437) text += spelled(static_cast<unsigned char>(c), bytes);
  return text;
}

std::string utf8For(std::string_view utf8, ScreenBytes bytes) {
  if (bytes == ScreenBytes::Utf8 || bytes == ScreenBytes::FromLocale) return std::string(utf8);
  // Text that is not valid UTF-8 is taken as code page 437 already.
  std::string cp437 = isValidUtf8(utf8) ? utf8ToCp437(utf8) : std::string(utf8);
  if (bytes == ScreenBytes::Cp437) return cp437;
  std::string ascii;
  for (char c : cp437) {
    ascii += c == '\n' || c == '\t' ? c : cp437Ascii(static_cast<unsigned char>(c));
  }
  return ascii;
}

}  // namespace vandrel
