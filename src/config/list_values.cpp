#include "config/list_values.hpp"

#include "primitives/failure.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

template <typename Slot>
Slot& slotAt(std::array<Slot, kTableSlots>& table, int slot) {
  if (slot < 1 || slot >= kTableSlots) fail(FailureNumber::IndexOutOfRange);
  return table[static_cast<std::size_t>(slot)];
}

}  // namespace

void parseExcludeLine(std::string_view line, Configuration& config) {
  std::string upper = upperAscii(line);
  if (upper == "EXCLUDE=" || upper == "EXCLUDE=NONE" || upper == "EXCLUDE=NO") {
    config.excludeCount = 0;
    return;
  }
  config.excludeCount = splitList(upper, 9, config.excludeNames);
}

void parseBypassLine(std::string_view line, Configuration& config) {
  if (line == "BYPASS=" || line == "BYPASS=NONE" || line == "BYPASS=NO") {
    config.bypassCount = 0;
    return;
  }
  config.bypassCount = splitList(line, 8, config.bypassLevels);
}

int splitList(std::string_view line, std::size_t start,
              std::array<std::string, kTableSlots>& table) {
  int slot = 1;
  std::size_t at = start;
  for (;;) {
    std::size_t comma = findText(at, line, ",");
    if (comma == 0) {
      slotAt(table, slot) = charactersFrom(line, at, line.size());
      return slot;
    }
    slotAt(table, slot) = charactersFrom(line, at, comma - at);
    at = comma + 1;
    if (at > line.size()) return slot;  // nothing after the last comma
    ++slot;
  }
}

void parseOutputFileLine(std::string_view line, Configuration& config) {
  std::string upper = upperAscii(line);
  if (upper == "OUTFILE=") return;
  OutputFileEntry& entry = slotAt(config.outputFiles, config.outputFileCount + 1);
  ++config.outputFileCount;
  std::size_t searchFrom = 9;
  std::size_t space = findText(9, upper, " ");
  if (space != 0) {
    entry.fileName = charactersFrom(upper, 9, space - 9);
    entry.writtenName = charactersFrom(line, 9, space - 9);
    searchFrom = space + 1;
  } else {
    entry.fileName = charactersFrom(upper, 9, 80);
    entry.writtenName = charactersFrom(line, 9, 80);
  }
  entry.ripFlag = isRipName(entry.fileName);
  entry.clsFlag = findText(searchFrom, upper, "/@CLS") != 0;
  entry.nodeFlag = findText(searchFrom, upper, "/NODE") != 0;
  entry.pauseFlag = findText(searchFrom, upper, "/@PAUSE") != 0;
  // The colour language that stands first in the line wins.
  struct Language {
    std::string_view text;
    ColourCodes codes;
  };
  constexpr Language kLanguages[] = {{"/@CODE", ColourCodes::At},
                                     {"/ANSI", ColourCodes::Ansi},
                                     {"/PIPE", ColourCodes::Pipe},
                                     {"/CTRLA", ColourCodes::CtrlA},
                                     {"/HTML", ColourCodes::Html}};
  std::size_t first = 0;
  for (const Language& language : kLanguages) {
    std::size_t at = findText(searchFrom, upper, language.text);
    if (at != 0 && (first == 0 || at < first)) {
      first = at;
      entry.codes = language.codes;
    }
  }
  entry.codeFlag = first != 0;
}

bool isRipName(std::string_view fileName) {
  return fileName.size() >= 4 && fileName.substr(fileName.size() - 4) == ".RIP";
}

}  // namespace vandrel
