#pragma once

#include <string_view>

// The names of the scratch files a replacement writes beside its target: the target's name, a
// dot, then in hexadecimal the process's number, "-", a count, "-" and eight random digits, and
// ".TMP" (BULL1.TXT.1f3a-2-0c9e77d1.TMP). A later run knows a scratch file by this shape alone.
namespace vandrel {

template <typename Char>
bool isLowerHex(std::basic_string_view<Char> text) {
  for (Char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return !text.empty();
}

// Whether name is the name of a scratch file of the target named base.
template <typename Char>
bool isScratchNameOf(std::basic_string_view<Char> name, std::basic_string_view<Char> base) {
  static constexpr Char kEndText[] = {'.', 'T', 'M', 'P'};
  constexpr std::basic_string_view<Char> kEnd(kEndText, 4);
  if (name.size() < base.size() + 1 + kEnd.size() || name.substr(0, base.size()) != base ||
      name[base.size()] != '.' || name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  std::basic_string_view<Char> tag =
      name.substr(base.size() + 1, name.size() - base.size() - 1 - kEnd.size());
  std::size_t first = tag.find('-'), second = tag.rfind('-');
  if (first == tag.npos || second == first) return false;
  std::basic_string_view<Char> random = tag.substr(second + 1);
  return isLowerHex(tag.substr(0, first)) &&
         isLowerHex(tag.substr(first + 1, second - first - 1)) && random.size() == 8 &&
         isLowerHex(random);
}

}  // namespace vandrel
