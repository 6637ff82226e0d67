#include "config/configuration.hpp"

#include <cmath>
#include <string_view>

#include "config/list_values.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

enum class Key { BbsName, NumKeep, Exclude, Bypass, OutFile };

struct KeyPrefix {
  std::string_view prefix;
  Key key;
};

// Tested in this order; no prefix is the start of another.
constexpr KeyPrefix kKeys[] = {
    {"BBSNAME=", Key::BbsName}, {"NUMKEEP=", Key::NumKeep}, {"EXCLUDE=", Key::Exclude},
    {"BYPASS=", Key::Bypass},   {"OUTFILE=", Key::OutFile},
};

// The value in single precision; one beyond its range stays infinite and so sets no limit.
float singlePrecision(double value) {
  if (std::isnan(value)) return 0;
  if (value > 3.4028234663852886e38) return INFINITY;
  if (value < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(value);
}

void applyKey(Key key, const std::string& line, Configuration& config) {
  switch (key) {
    case Key::BbsName:
      config.bbsName = charactersFrom(line, 9, 50);
      break;
    case Key::NumKeep:
      config.numKeep = singlePrecision(parseNumber(charactersFrom(line, 9, 10)));
      if (config.numKeep == 0) config.numKeep = 1;
      break;
    case Key::Exclude:
      parseExcludeLine(line, config);
      break;
    case Key::Bypass:
      parseBypassLine(line, config);
      break;
    case Key::OutFile:
      parseOutputFileLine(line, config);
      break;
  }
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
        applyKey(key.key, line, config);
        known = true;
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
