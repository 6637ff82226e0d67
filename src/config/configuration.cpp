#include "config/configuration.hpp"

#include <cmath>
#include <string_view>

#include "config/list_values.hpp"
#include "primitives/cp437.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

enum class Key { BbsName, NumKeep, Exclude, Bypass, OutFile, HistoryDir };

struct KeyPrefix {
  std::string_view prefix;
  Key key;
};

// Tested in this order; no prefix is the start of another.
constexpr KeyPrefix kKeys[] = {
    {"BBSNAME=", Key::BbsName}, {"NUMKEEP=", Key::NumKeep}, {"EXCLUDE=", Key::Exclude},
    {"BYPASS=", Key::Bypass},   {"OUTFILE=", Key::OutFile}, {"HISTORYDIR=", Key::HistoryDir},
};

// The value in single precision; one beyond its range stays infinite and so sets no limit.
float singlePrecision(double value) {
  if (std::isnan(value)) return 0;
  if (value > 3.4028234663852886e38) return INFINITY;
  if (value < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(value);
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

// False when the line cannot be taken as it stands.
bool applyKey(Key key, const std::string& line, Configuration& config) {
  switch (key) {
    case Key::BbsName:
      config.bbsName = charactersFrom(line, 9, 50);
      break;
    case Key::NumKeep: {
      std::string value = charactersFrom(line, 9, 10);
      if (!isReadableNumKeep(value)) return false;
      config.numKeep = singlePrecision(parseNumber(value));
      if (config.numKeep == 0) config.numKeep = 1;
      break;
    }
    case Key::Exclude:
      parseExcludeLine(line, config);
      break;
    case Key::Bypass:
      parseBypassLine(line, config);
      break;
    case Key::OutFile:
      parseOutputFileLine(line, config);
      break;
    case Key::HistoryDir:
      // A folder name as written, case and all; empty keeps the run's own folder.
      config.historyDir = trimSpaces(line.substr(11));
      break;
  }
  return true;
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ConfigurationLines readConfigurationLines(TextReader& file) {
  ConfigurationLines read;
  std::vector<std::string> raw;
  bool beyondAscii = false, valid = true;
  while (!file.atEndOfFile()) {
    std::string line = file.readTextLine();
    if (raw.empty() && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
      read.byteOrderMark = true;
      line.erase(0, kByteOrderMark.size());
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      read.blankLine = true;
      break;
    }
    for (char c : line) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    valid = valid && isValidUtf8(line);
    raw.push_back(std::move(line));
  }
  // Text in code page 437 is hardly ever valid UTF-8 as well; read as such it stays as it is.
  read.utf8 = beyondAscii && valid;
  for (const std::string& line : raw) {
    read.lines.push_back(trimBlanks(read.utf8 ? utf8ToCp437(line) : line, read.tabs));
  }
  return read;
}

bool applyConfigurationLine(const std::string& line, Configuration& config) {
  for (const KeyPrefix& key : kKeys) {
    if (line.compare(0, key.prefix.size(), key.prefix) == 0) return applyKey(key.key, line, config);
  }
  return false;
}

ConfigurationEnd readConfiguration(TextReader& file, Configuration& config,
                                   std::string& unknownLine) {
  for (const std::string& line : readConfigurationLines(file).lines) {
    if (!applyConfigurationLine(line, config)) {
      unknownLine = line;
      return ConfigurationEnd::UnknownLine;
    }
  }
  return config.outputFileCount == 0 ? ConfigurationEnd::NoOutputFile : ConfigurationEnd::Complete;
}

}  // namespace vandrel
