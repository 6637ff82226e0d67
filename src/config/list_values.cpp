#include "config/list_values.hpp"

#include "primitives/failure.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

template <typename Slot>
Slot& slotAt(std::array<Slot, kTableSlots>& table, int slot, const NoteSink& notes) {
  if (slot < 1 || slot >= kTableSlots) {
    notes.fail(FailureNumber::IndexOutOfRange, "a 100th entry, where 99 is the most");
  }
  return table[static_cast<std::size_t>(slot)];
}

}  // namespace

void parseExcludeLine(std::string_view line, Configuration& config, const NoteSink& notes) {
  std::string upper = upperAscii(line);
  if (upper == "EXCLUDE=" || upper == "EXCLUDE=NONE" || upper == "EXCLUDE=NO") {
    config.excludeCount = 0;
    return;
  }
  int count = splitList(line, 9, config.excludeNames, notes);
  for (int k = 1; k <= count; ++k) {
    std::string& item = config.excludeNames[static_cast<std::size_t>(k)];
    // Noted as written: the blanks belong to the name.
    if (!item.empty() && (item.front() == ' ' || item.back() == ' ')) {
      notes.add(NoteKind::ListItemBlank, item);
    }
    item = upperAscii(item);
  }
  config.excludeCount = count;
}

void parseBypassLine(std::string_view line, Configuration& config, const NoteSink& notes) {
  if (line == "BYPASS=" || line == "BYPASS=NONE" || line == "BYPASS=NO") {
    config.bypassCount = 0;
    return;
  }
  config.bypassCount = splitList(line, 8, config.bypassLevels, notes);
}

int splitList(std::string_view line, std::size_t start, std::array<std::string, kTableSlots>& table,
              const NoteSink& notes) {
  int slot = 1;
  std::size_t at = start;
  for (;;) {
    std::size_t comma = findText(at, line, ",");
    if (comma == 0) {
      slotAt(table, slot, notes) = charactersFrom(line, at, line.size());
      return slot;
    }
    slotAt(table, slot, notes) = charactersFrom(line, at, comma - at);
    at = comma + 1;
    if (at > line.size()) return slot;  // nothing after the last comma
    ++slot;
  }
}

namespace {

// The words after the name that are no switches: each word that begins with a slash holds
// switches only, one after the other.
void noteUnknownSwitches(std::string_view rest, const NoteSink& notes) {
  std::size_t at = 0;
  while (at < rest.size()) {
    std::size_t end = rest.find_first_of(" \t", at);
    std::string_view word = rest.substr(at, end == std::string_view::npos ? rest.npos : end - at);
    at = end == std::string_view::npos ? rest.size() : end + 1;
    if (word.empty() || word[0] != '/') continue;
    for (std::size_t from = 0; from < word.size();) {
      std::size_t next = word.find('/', from + 1);
      std::string_view piece =
          word.substr(from, next == std::string_view::npos ? word.npos : next - from);
      from = next == std::string_view::npos ? word.size() : next;
      if (findSwitch(piece)) continue;
      // The switch a run finds inside it all the same (/@CODE in /@CODEX).
      std::string counted;
      for (const OutFileSwitch& known : kOutFileSwitches) {
        if (piece.find(known.word) != std::string_view::npos) counted = known.word;
      }
      notes.add(NoteKind::NoSuchSwitch, std::string(piece), counted);
    }
  }
}

}  // namespace

void parseOutputFileLine(std::string_view line, Configuration& config, const NoteSink& notes) {
  std::string upper = upperAscii(line);
  if (upper == "OUTFILE=") return;
  OutputFileEntry& entry = slotAt(config.outputFiles, config.outputFileCount + 1, notes);
  ++config.outputFileCount;
  // The name ends at the first blank; a tab counts as one.
  std::size_t blank = upper.find_first_of(" \t", 8);
  std::size_t searchFrom = 9;
  if (blank != std::string::npos) {
    std::size_t space = blank + 1;  // as a position counted from 1
    entry.fileName = charactersFrom(upper, 9, space - 9);
    entry.writtenName = charactersFrom(line, 9, space - 9);
    searchFrom = space + 1;
  } else {
    entry.fileName = charactersFrom(upper, 9, 80);
    entry.writtenName = charactersFrom(line, 9, 80);
    if (upper.size() > 8 + 80) notes.add(NoteKind::NameCut, entry.writtenName);
  }
  if (entry.fileName.empty()) notes.add(NoteKind::EmptyName);
  entry.ripFlag = isRipName(entry.fileName);
  // Each switch counts wherever it stands from the search start on; of the colour languages, the
  // one that stands first.
  std::size_t firstLanguage = 0;
  std::string_view counted, ignored;
  for (const OutFileSwitch& known : kOutFileSwitches) {
    std::size_t at = findText(searchFrom, upper, known.word);
    if (entry.fileName.find(known.word) != std::string::npos) {
      notes.add(blank == std::string::npos ? NoteKind::SwitchGluedToName : NoteKind::SwitchInName,
                std::string(known.word), entry.writtenName);
    }
    if (at == 0) continue;
    switch (known.effect) {
      case SwitchEffect::ClearScreen:
        entry.clsFlag = true;
        break;
      case SwitchEffect::NodeColumn:
        entry.nodeFlag = true;
        break;
      case SwitchEffect::Pause:
        entry.pauseFlag = true;
        break;
      case SwitchEffect::Language:
        if (firstLanguage == 0 || at < firstLanguage) {
          if (firstLanguage != 0) ignored = counted;
          firstLanguage = at;
          entry.language = known.language;
          counted = known.word;
        } else {
          ignored = known.word;
        }
        break;
    }
  }
  if (!ignored.empty()) {
    notes.add(NoteKind::TwoLanguages, std::string(counted), std::string(ignored));
  }
  if (blank != std::string::npos)
    noteUnknownSwitches(std::string_view(upper).substr(blank + 1), notes);
}

bool isRipName(std::string_view fileName) {
  return fileName.size() >= 4 && fileName.substr(fileName.size() - 4) == ".RIP";
}

}  // namespace vandrel
