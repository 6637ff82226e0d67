#include "history/entries.hpp"

#include "primitives/text.hpp"

namespace vandrel {

namespace {

// A control byte in a caller's text (an escape sequence, a bell) would reach every later caller
// who reads a bulletin; it becomes a blank, so the columns stay where they are.
std::string withoutControlBytes(std::string text) {
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock) {
  auto length = [](const std::string& text) { return static_cast<long long>(text.size()); };
  std::string name = withoutControlBytes(caller.userName) + spaces(28 - length(caller.userName));
  std::string from = withoutControlBytes(caller.callingFrom);
  std::string time = firstCharacters(timeText(clock), 5) + spaces(3);
  std::string date = firstCharacters(dateText(clock), 5) + spaces(2);
  std::string node = " " + withoutControlBytes(caller.node) + spaces(6 - length(caller.node));
  return HistoryEntries{name + time + date + from, name + time + date + node + from};
}

}  // namespace vandrel
