#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "run/sequence.hpp"
#include "support/test_support.hpp"

namespace vandrel::testing {

// The history entries of the caller that doorSys("Ada Lovelace") describes, at the fixed clock.
inline const std::string kAdaPlainEntry = "Ada Lovelace                09:05   03-07  Media, PA";
inline const std::string kAdaNodeEntry =
    "Ada Lovelace                09:05   03-07   2     Media, PA";

// A DOOR.SYS of 52 lines with the four fields the program reads in their places.
inline std::string doorSys(const std::string& name, const std::string& from = "Media, PA",
                           const std::string& node = "2", const std::string& level = "100") {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[3] = node;
  lines[9] = name;
  lines[10] = from;
  lines[13] = "SECRET-PASSWORD";
  lines[14] = level;
  return crlf(lines);
}

// One caller's line of a history, as a run writes it: the name in its 28 columns, the time in 8,
// the date in 7, in a node history the node in 7 (a blank before it), then the location.
struct HistoryLine {
  std::string name;
  std::string from;
  std::optional<std::string> node = {};  // none: a line of the plain history
  std::string time = "21:14";
  std::string date = "03-06";
};

inline std::string historyLine(const HistoryLine& line) {
  auto padded = [](std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  return padded(line.name, 28) + padded(line.time, 8) + padded(line.date, 7) +
         (line.node ? padded(" " + *line.node, 7) : "") + line.from;
}

// History lines of count callers ("Caller 1" ... with a town each), without or with the node
// column, as an earlier run would have written them.
inline std::vector<std::string> numberedCallers(int count, bool node) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    lines.push_back(historyLine({.name = "Caller " + number,
                                 .from = "Town " + number,
                                 .node = node ? std::optional<std::string>("1") : std::nullopt}));
  }
  return lines;
}

// Callers from everywhere, their names and towns in UTF-8 as a board on Linux writes them: Latin
// letters code page 437 has and lacks, Greek, Cyrillic, and Japanese.
inline const std::vector<std::pair<std::string, std::string>> kInternationalCallers = {
    {"S\xC3\xB8ren Kierkegaard",
     "K\xC3\xB8"
     "benhavn"},
    {"\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA"},
    {"\xCE\x93\xCE\xB9\xCF\x8E\xCF\x81\xCE\xB3\xCE\xBF\xCF\x82 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1"
     "\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82",
     "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
    {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 \xD0\xA7\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xBE\xD0\xB2\xD1\x81"
     "\xD0\xBA\xD0\xB8\xD0\xB9",
     "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
    {"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", "\xE6\x9D\xB1\xE4\xBA\xAC"},
};

// Complete runs in a temporary folder, with a fixed clock, an in-memory screen and pauses that
// end at once.
class RunTest : public ::testing::Test {
 protected:
  void run(const std::string& tail = "") {
    runProgram(Platform{files, clock, screen, keys, systemLog}, tail);
  }
  void writeConfig(const std::vector<std::string>& lines) {
    writeFile(folder.file("KELVORIN.CFG"), crlf(lines));
  }
  void writeCaller(const std::string& name, const std::string& from = "Media, PA",
                   const std::string& node = "2", const std::string& level = "100") {
    writeFile(folder.file("DOOR.SYS"), doorSys(name, from, node, level));
  }
  std::string file(const std::string& name) { return readFile(folder.file(name)); }
  bool exists(const std::string& name) { return pathExists(folder.file(name)); }

  TempFolder folder;
  FixedClock clock;
  ScreenGrid screen;
  InstantKeyPress keys;
  RecordingSystemLog systemLog;
  FaultyFileSystem files;
};

}  // namespace vandrel::testing
