#include "history/entries.hpp"

#include "primitives/text.hpp"

namespace vandrel {

HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock) {
  auto length = [](const std::string& text) { return static_cast<long long>(text.size()); };
  std::string name = caller.userName + spaces(28 - length(caller.userName));
  std::string time = firstCharacters(timeText(clock), 5) + spaces(3);
  std::string date = firstCharacters(dateText(clock), 5) + spaces(2);
  std::string node = " " + caller.node + spaces(6 - length(caller.node));
  return HistoryEntries{name + time + date + caller.callingFrom,
                        name + time + date + node + caller.callingFrom};
}

}  // namespace vandrel
