#include "config/configuration.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "config/drop_file_formats.hpp"
#include "config/list_values.hpp"
#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The value in single precision, as DOS read it; one beyond its range stays infinite.
float singlePrecision(double value) {
  if (std::isnan(value)) return 0;
  if (value > 3.4028234663852886e38) return INFINITY;
  if (value < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(value);
}

// The number of entries a NUMKEEP value keeps: 0 keeps 1; a value that is negative, not whole or
// beyond any history keeps every entry.
std::optional<std::size_t> entriesKept(float value) {
  if (value == 0) return 1;
  if (value < 0 || value >= 1e15F || std::floor(value) != value) return std::nullopt;
  return static_cast<std::size_t>(value);
}

bool isZeroText(std::string_view value) {
  std::size_t zeros = 0;
  for (char c : value) {
    if (c == '0') {
      ++zeros;
    } else if (c != ' ' && c != '\t' && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return zeros > 0;
}

// A NUMKEEP value that reads as no number (a letter l for a 1, an O for a 0, 0x10, nothing) would
// count as 1 and cut the history to one caller; only a value that reads as 0 is written as 0.
bool isReadableNumKeep(std::string_view value) {
  return parseNumber(value) != 0 || isZeroText(value);
}

// A whole number written in digits alone, at most `most` of them; nothing for any other text.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoull(std::string(text));
}

// CALLLOG=: NO, or a whole number of DAYS or CALLS (a year and a day, 366 DAYS, where the line is
// absent), in any case of letters; a number below 1 or past 10 digits is no bound.
std::optional<CallLogBound> parseCallLogBound(std::string_view value) {
  std::string upper = upperAscii(value);
  for (char& c : upper) c = c == '\t' ? ' ' : c;
  upper = trimSpaces(upper);
  CallLogBound bound;
  if (upper == "NO") {
    bound.keep = CallLogBound::Keep::Never;
    return bound;
  }
  std::size_t digits = upper.find_first_not_of("0123456789");
  std::optional<std::uint64_t> count = wholeNumber(upper.substr(0, digits), 10);
  std::string unit = digits == std::string::npos ? "" : trimSpaces(upper.substr(digits));
  if (!count || *count == 0 || (unit != "DAYS" && unit != "CALLS")) return std::nullopt;
  bound.keep = CallLogBound::Keep::Always;
  bound.unit = unit == "DAYS" ? CallLogBound::Unit::Days : CallLogBound::Unit::Calls;
  bound.count = *count;
  return bound;
}

// NETWORKOUT=: a folder, or binkd's outbound followed by the addresses of the links to send the
// feed to; where a word after the first is no address, the whole value is the folder.
void parseNetworkOut(std::string_view value, NetworkSettings& network) {
  std::string text = trimSpaces(value);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  network.links.clear();
  network.outFolder = text;
  if (words.size() < 2) return;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!parseFtnAddress(words[i])) return;
  }
  network.outFolder = words[0];
  network.links.assign(words.begin() + 1, words.end());
}

bool isRelativeFolder(std::string_view folder) {
  bool drive = folder.size() >= 2 && folder[1] == ':';
  return !folder.empty() && folder[0] != '/' && folder[0] != '\\' && !drive;
}

// Spaces and tabs at both ends do not count.
std::string trimBlanks(std::string_view text, bool& hadTab) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) {
    hadTab = hadTab || text.find('\t') != std::string_view::npos;
    return {};
  }
  std::size_t end = text.find_last_not_of(" \t");
  std::string_view ends[] = {text.substr(0, begin), text.substr(end + 1)};
  for (std::string_view part : ends) hadTab = hadTab || part.find('\t') != std::string_view::npos;
  return std::string(text.substr(begin, end - begin + 1));
}

// What the reader keeps between the lines of one configuration.
struct Reading {
  Configuration& config;
  ConfigurationRead& read;
  bool check;
  std::string_view file;
  bool valid = true;  // every line so far is valid UTF-8
  bool beyondAscii = false;
  bool tabs = false;
  int bbsNameLine = 0;

  NoteSink notes(int line) { return NoteSink{&read, line, file}; }
  // Whether a run would have stopped or failed at a line before.
  bool stopped() const { return read.end != ConfigurationEnd::Complete || read.failure; }
};

// Takes one line into the configuration; false when a run cannot take it. The value is cut from
// the line once, after its key, and handed to what reads it.
bool applyKey(const KeyPrefix& key, const std::string& line, Reading& reading, int number) {
  Configuration& config = reading.config;
  NoteSink notes = reading.notes(number);
  const std::string value = line.substr(key.prefix.size());
  switch (key.key) {
    case ConfigKey::BbsName:
      // Cut to its 50 characters once it is known whether they are UTF-8.
      config.bbsName = value;
      reading.bbsNameLine = number;
      break;
    case ConfigKey::NumKeep: {
      // Its first 10 characters count.
      std::string counted = value.substr(0, kNumKeepLength);
      if (value.size() > kNumKeepLength) notes.add(NoteKind::NumKeepCut, value);
      if (!isReadableNumKeep(counted)) {
        notes.add(NoteKind::NumKeepNoNumber, value);
        return false;
      }
      config.numKeep = entriesKept(singlePrecision(parseNumber(counted)));
      break;
    }
    case ConfigKey::Exclude:
      parseExclude(value, config, notes);
      break;
    case ConfigKey::Bypass:
      parseBypass(value, config, notes);
      break;
    case ConfigKey::OutFile: {
      std::size_t before = config.outputFiles.size();
      parseOutputFile(value, config, notes);
      if (config.outputFiles.size() > before) config.outputFiles.back().line = number;
      break;
    }
    case ConfigKey::DropFile: {
      // A name as written; its format is known from it.
      std::string name = trimSpaces(value);
      if (!name.empty() && formatOf(name) == nullptr) {
        notes.add(NoteKind::UnknownDropFile, name);
        return false;
      }
      config.dropFile = name;
      break;
    }
    case ConfigKey::CallerName: {
      std::string upper = upperAscii(trimSpaces(value));
      if (upper != "REAL" && upper != "HANDLE") {
        notes.add(NoteKind::UnknownCallerName, value);
        return false;
      }
      config.callerName = upper == "HANDLE" ? CallerName::Handle : CallerName::Real;
      break;
    }
    case ConfigKey::Node:
      config.node = trimSpaces(value);
      break;
    case ConfigKey::SystemLog: {
      std::string upper = upperAscii(trimSpaces(value));
      if (upper != "YES" && upper != "NO") {
        notes.add(NoteKind::UnknownSystemLog, value);
        return false;
      }
      config.systemLog = upper == "YES";
      break;
    }
    case ConfigKey::Template: {
      // The bulletin's name up to the first blank, as OUTFILE= writes it, then the template's.
      std::string named = trimSpaces(value);
      std::size_t blank = named.find_first_of(" \t");
      bool tab = false;
      std::string file =
          blank == std::string::npos ? "" : trimBlanks(std::string_view(named).substr(blank), tab);
      if (file.empty()) {
        notes.add(NoteKind::TemplateNamesNoFile, named);
        break;
      }
      config.templates.push_back(Configuration::TemplateChoice{
          upperAscii(named.substr(0, blank)), named.substr(0, blank), file, number});
      break;
    }
    case ConfigKey::CallLog: {
      std::optional<CallLogBound> bound = parseCallLogBound(value);
      if (!bound) {
        notes.add(NoteKind::UnknownCallLog, value);
        return false;
      }
      config.callLog = *bound;
      break;
    }
    case ConfigKey::NetworkId: {
      std::string id = trimSpaces(value);
      if (!isNetworkId(id)) {
        notes.add(NoteKind::UnknownNetworkId, value);
        return false;
      }
      config.network.id = id;
      break;
    }
    case ConfigKey::NetworkOut:
      parseNetworkOut(value, config.network);
      break;
    case ConfigKey::NetworkIn:
      config.network.inFolder = trimSpaces(value);
      break;
    case ConfigKey::NetworkDays: {
      std::optional<std::uint64_t> days = wholeNumber(trimSpaces(value), 4);
      if (!days || *days < 1 || *days > 3650) {
        notes.add(NoteKind::UnknownNetworkDays, value);
        return false;
      }
      config.network.days = static_cast<int>(*days);
      break;
    }
    case ConfigKey::Count:
      break;
    case ConfigKey::HistoryDir:
      // A folder name as written, case and all; empty keeps the run's own folder.
      config.historyDir = trimSpaces(value);
      reading.read.historyDirLine = number;
      if (isRelativeFolder(config.historyDir)) {
        notes.add(NoteKind::RelativeHistoryDir, config.historyDir);
      }
      break;
  }
  return true;
}

// Whether a run can take the line: a known key with a value it can read, on a line that was not
// cut where its value needs the whole of it.
bool applyLine(const std::string& line, bool cut, Reading& reading, int number) {
  for (const KeyPrefix& key : kKeys) {
    if (line.compare(0, key.prefix.size(), key.prefix) != 0) continue;
    if (cut && key.readsTheWholeLine) {
      reading.notes(number).add(NoteKind::LongLine, line.substr(0, key.prefix.size()));
      return false;
    }
    if (!reading.check) return applyKey(key, line, reading, number);
    // The check reads on after a table's 100th entry, which fails a run.
    try {
      return applyKey(key, line, reading, number);
    } catch (const Failure& failure) {
      if (failure.number != FailureNumber::IndexOutOfRange) throw;
      reading.notes(number).add(NoteKind::TooManyEntries);
      if (!reading.stopped()) reading.read.failure = failure;
      return true;
    }
  }
  reading.notes(number).add(NoteKind::UnknownLine, line.substr(0, 200));
  return false;
}

// Each TEMPLATE= goes to every bulletin of its name, the later line winning; one for a feed, which
// takes none, or for no bulletin at all is noted.
void giveTemplates(Reading& reading) {
  Configuration& config = reading.config;
  for (const Configuration::TemplateChoice& named : config.templates) {
    bool found = false;
    for (OutputFileEntry& entry : config.outputFiles) {
      if (entry.fileName != named.bulletin) continue;
      found = true;
      if (entry.language == Language::Json) {
        reading.notes(named.line).add(NoteKind::TemplateNotTaken, named.written);
        continue;
      }
      entry.templateFile = named.file;
      entry.templateLine = named.line;
    }
    if (!found) reading.notes(named.line).add(NoteKind::TemplateForNoBulletin, named.written);
  }
}

// Once every line is read: the templates given out, the texts of a UTF-8 file into code page 437,
// the BBS name cut to its first kBbsNameLength characters, and names as the file system takes
// them.
void finish(Reading& reading) {
  Configuration& config = reading.config;
  giveTemplates(reading);
  bool utf8 = reading.valid && reading.beyondAscii;
  if (utf8) {
    reading.notes(0).add(NoteKind::Utf8Text);
    config.bbsName = utf8ToCp437(config.bbsName);
    for (std::string& name : config.excludeNames) name = utf8ToCp437(name);
    for (std::string& level : config.bypassLevels) level = utf8ToCp437(level);
  } else {
    for (OutputFileEntry& entry : config.outputFiles) {
      entry.fileName = fileNameFromCp437(entry.fileName);
      entry.writtenName = fileNameFromCp437(entry.writtenName);
      entry.templateFile = fileNameFromCp437(entry.templateFile);
    }
    config.historyDir = fileNameFromCp437(config.historyDir);
    config.dropFile = fileNameFromCp437(config.dropFile);
  }
  if (config.bbsName.size() > kBbsNameLength) {
    reading.notes(reading.bbsNameLine)
        .add(NoteKind::BbsNameCut, std::to_string(config.bbsName.size()));
    config.bbsName.resize(kBbsNameLength);
  }
  if (reading.tabs) reading.notes(0).add(NoteKind::TabAtEnd);
}

}  // namespace

void NoteSink::fail(FailureNumber number, std::string_view why) const {
  vandrel::fail(number, (file.empty() ? std::string("the configuration") : std::string(file)) +
                            " line " + std::to_string(line) + ": " + std::string(why));
}

void NoteSink::add(NoteKind kind, std::string subject, std::string other) const {
  if (read == nullptr) return;
  if (read->notes.size() >= kNoteLimit) {
    ++read->notesLeftOut;
    return;
  }
  read->notes.push_back(ConfigurationNote{line, kind, std::move(subject), std::move(other)});
}

ConfigurationRead readConfiguration(TextReader& file, Configuration& config, ReadMode mode,
                                    std::string_view name) {
  ConfigurationRead read;
  Reading reading{config, read, mode == ReadMode::Check, name};
  int number = 0;
  bool blankLine = false;
  while (!file.atEndOfFile()) {
    bool cut = false;
    std::string_view raw = file.nextLine(kLineLimit, cut);
    ++number;
    if (number == 1 && beginsWithUtf16Mark(raw)) {
      // Notepad's "Unicode": not one line of it reads as a line of a configuration.
      reading.notes(0).add(NoteKind::Utf16File);
      read.end = ConfigurationEnd::Utf16;
      return read;
    }
    if (number == 1 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      reading.notes(1).add(NoteKind::ByteOrderMark);
      raw.remove_prefix(kByteOrderMark.size());
    }
    if (raw.find_first_not_of(" \t") == std::string_view::npos) {
      trimBlanks(raw, reading.tabs);
      blankLine = true;
      break;
    }
    for (char c : raw) reading.beyondAscii |= static_cast<unsigned char>(c) >= 0x80;
    reading.valid = reading.valid && isValidUtf8(raw);
    std::string line = trimBlanks(raw, reading.tabs);
    if (!applyLine(line, cut, reading, number) && !reading.stopped()) {
      read.end = ConfigurationEnd::UnknownLine;
      read.stopLine = line;
      read.stopLineNumber = number;
      if (!reading.check) return read;
    }
  }
  finish(reading);
  if (config.outputFiles.empty()) {
    if (!reading.stopped()) read.end = ConfigurationEnd::NoOutputFile;
    reading.notes(blankLine ? number : 0)
        .add(blankLine ? NoteKind::BlankLineFirst : NoteKind::NoOutputFile);
  }
  return read;
}

bool isNetworkId(std::string_view id) {
  if (id.empty() || id.size() > kNetworkIdLength) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view(":/.@_-").find(c) != std::string_view::npos;
  });
}

bool usesNetwork(const Configuration& config) {
  return !config.network.outFolder.empty() || !config.network.inFolder.empty() ||
         std::any_of(config.outputFiles.begin(), config.outputFiles.end(),
                     [](const OutputFileEntry& entry) { return entry.networkFlag; });
}

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
  std::size_t at = 0;
  auto number = [&](unsigned& value, std::size_t most) {
    std::size_t start = at;
    value = 0;
    while (at < text.size() && at - start < most &&
           std::isdigit(static_cast<unsigned char>(text[at]))) {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    }
    return at > start;
  };
  auto take = [&](char c) { return at < text.size() && text[at] == c && ++at > 0; };
  FtnAddress address{0, 0, 0, 0};
  if (!number(address.zone, 5) || !take(':') || !number(address.net, 5) || !take('/') ||
      !number(address.node, 5)) {
    return std::nullopt;
  }
  if (take('.') && !number(address.point, 5)) return std::nullopt;
  if (take('@')) {
    std::string_view domain = text.substr(at);
    if (domain.empty() || !std::all_of(domain.begin(), domain.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        })) {
      return std::nullopt;
    }
    at = text.size();
  }
  // A net and a node are 16 bits in a flow file's name.
  if (at != text.size() || address.net > 0xFFFF || address.node > 0xFFFF ||
      address.point > 0xFFFF) {
    return std::nullopt;
  }
  return address;
}

}  // namespace vandrel
