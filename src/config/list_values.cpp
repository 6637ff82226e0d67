#include "config/list_values.hpp"

#include <optional>

#include "failure/failure.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// Makes room for one more entry of a table; a 100th fails with IndexOutOfRange (9).
void roomForOneMore(std::size_t entries, const NoteSink& notes) {
  if (entries >= kTableLimit) {
    notes.fail(FailureNumber::IndexOutOfRange, "a 100th entry, where 99 is the most");
  }
}

// Whether a list's value is none at all: "NONE", "NO" or nothing.
bool isNone(std::string_view value) {
  return value.empty() || value == "NONE" || value == "NO";
}

}  // namespace

void parseExclude(std::string_view value, Configuration& config, const NoteSink& notes) {
  if (isNone(upperAscii(value))) {
    config.excludeNames.clear();
    return;
  }
  std::vector<std::string> names = splitList(value, notes);
  for (std::string& name : names) {
    // Noted as written: the blanks belong to the name.
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
      notes.add(NoteKind::ListItemBlank, name);
    }
    name = upperAscii(name);
  }
  config.excludeNames = std::move(names);
}

void parseBypass(std::string_view value, Configuration& config, const NoteSink& notes) {
  // Only capitals say none here: the levels are compared as numbers, never upper-cased.
  config.bypassLevels = isNone(value) ? std::vector<std::string>{} : splitList(value, notes);
}

std::vector<std::string> splitList(std::string_view value, const NoteSink& notes) {
  std::vector<std::string> items;
  for (std::size_t begin = 0;;) {
    std::size_t comma = value.find(',', begin);
    roomForOneMore(items.size(), notes);
    items.emplace_back(
        value.substr(begin, comma == std::string_view::npos ? value.npos : comma - begin));
    // A comma at the very end adds no entry after it.
    if (comma == std::string_view::npos || comma + 1 == value.size()) return items;
    begin = comma + 1;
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

void parseOutputFile(std::string_view written, Configuration& config, const NoteSink& notes) {
  // The value in capitals and as written, of one length.
  std::string upper = upperAscii(written);
  std::string_view value = upper;
  if (value.empty()) return;
  roomForOneMore(config.outputFiles.size(), notes);
  OutputFileEntry entry;
  // The name ends at the first blank (a tab counts as one); the switches stand after it. A value
  // with no blank is a name cut at 80 characters, and its switches are found anywhere in it.
  std::size_t blank = value.find_first_of(" \t");
  bool hasBlank = blank != std::string_view::npos;
  std::size_t nameLength = hasBlank ? blank : kOutFileNameLimit;
  entry.fileName = std::string(value.substr(0, nameLength));
  entry.writtenName = std::string(written.substr(0, nameLength));
  if (!hasBlank && value.size() > kOutFileNameLimit)
    notes.add(NoteKind::NameCut, entry.writtenName);
  std::string_view switches = hasBlank ? value.substr(blank + 1) : value;
  if (entry.fileName.empty()) notes.add(NoteKind::EmptyName);
  entry.ripFlag = isRipName(entry.fileName);
  // Each switch counts wherever it stands among the switches; of the colour languages, the one
  // that stands first.
  std::optional<std::size_t> firstLanguage;
  std::string_view counted, ignored;
  for (const OutFileSwitch& known : kOutFileSwitches) {
    if (entry.fileName.find(known.word) != std::string::npos) {
      notes.add(hasBlank ? NoteKind::SwitchInName : NoteKind::SwitchGluedToName,
                std::string(known.word), entry.writtenName);
    }
    std::size_t at = switches.find(known.word);
    if (at == std::string_view::npos) continue;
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
      case SwitchEffect::Network:
        entry.networkFlag = true;
        break;
      case SwitchEffect::Language:
        if (!firstLanguage || at < *firstLanguage) {
          if (firstLanguage) ignored = counted;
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
  if (hasBlank) noteUnknownSwitches(switches, notes);
  config.outputFiles.push_back(std::move(entry));
}

bool isRipName(std::string_view fileName) {
  return fileName.size() >= 4 && fileName.substr(fileName.size() - 4) == ".RIP";
}

}  // namespace vandrel
