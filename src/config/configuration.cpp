#include "config/configuration.hpp"

#include <cmath>
#include <string_view>

#include "config/list_values.hpp"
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

}  // namespace

ConfigurationEnd readConfiguration(TextReader& file, Configuration& config,
                                   std::string& unknownLine) {
  while (!file.atEndOfFile()) {
    std::string line = trimSpaces(file.readTextLine());
    if (line.empty()) break;
    bool known = false;
    for (const KeyPrefix& key : kKeys) {
      if (line.compare(0, key.prefix.size(), key.prefix) == 0) {
        known = applyKey(key.key, line, config);
        break;
      }
    }
    if (!known) {
      unknownLine = line;
      return ConfigurationEnd::UnknownLine;
    }
  }
  return config.outputFileCount == 0 ? ConfigurationEnd::NoOutputFile : ConfigurationEnd::Complete;
}

}  // namespace vandrel
