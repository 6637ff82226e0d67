#pragma once

#include <array>
#include <string>
#include <vector>

#include "primitives/text_file.hpp"

namespace vandrel {

// Tables have slots 0 to 99; slot 0 is never used, so a table holds at most 99 entries.
inline constexpr int kTableSlots = 100;

// The colour language of a coded bulletin: the board's @-codes, ANSI, pipe codes, Ctrl-A codes,
// or a web page.
enum class ColourCodes { At, Ansi, Pipe, CtrlA, Html };

// One bulletin to write, with the switches found after its name.
struct OutputFileEntry {
  std::string fileName;                 // in capitals; may be empty
  std::string writtenName;              // the same name in the case the configuration writes it
  bool clsFlag = false;                 // /@CLS
  bool nodeFlag = false;                // /NODE
  bool pauseFlag = false;               // /@PAUSE
  bool codeFlag = false;                // /@CODE, or one of the other colour languages
  ColourCodes codes = ColourCodes::At;  // the first colour language of the line
  bool ripFlag = false;                 // a name ending in ".RIP"
};

struct Configuration {
  std::string bbsName;  // 0 to 50 characters, kept as written
  float numKeep = 0;    // 0: the file has no NUMKEEP line, and no limit is set
  std::array<std::string, kTableSlots> excludeNames;  // upper-cased
  int excludeCount = 0;
  std::array<std::string, kTableSlots> bypassLevels;  // as written
  int bypassCount = 0;
  std::array<OutputFileEntry, kTableSlots> outputFiles;
  int outputFileCount = 0;
  // The folder of the histories, their working copies, the lock and the error log, shared by
  // every node that runs this configuration; empty for the run's own folder.
  std::string historyDir;
};

// How reading the configuration ended.
enum class ConfigurationEnd {
  Complete,      // at least one bulletin is configured
  NoOutputFile,  // the configuration ended before any OUTFILE line with a value
  UnknownLine,   // a line with no known key; the line is handed back
};

// The configuration's lines as a run takes them, up to its end or its first blank line: a
// byte-order mark at its start skipped, UTF-8 text turned into code page 437, and spaces and
// tabs at both ends of each line left out.
struct ConfigurationLines {
  std::vector<std::string> lines;
  bool byteOrderMark = false;  // the file began with one (a Windows editor's UTF-8)
  bool utf8 = false;           // valid UTF-8 beyond ASCII, turned into code page 437
  bool tabs = false;           // a line had a tab at one of its ends
  bool blankLine = false;      // a blank line ended it before the end of the file
};
ConfigurationLines readConfigurationLines(TextReader& file);

// Takes one configuration line into config; false when it has no known key or cannot be taken
// as it stands.
bool applyConfigurationLine(const std::string& line, Configuration& config);

// Reads the open configuration file up to its end or its first blank line into config.
// REQUIRES: config is freshly made.
ConfigurationEnd readConfiguration(TextReader& file, Configuration& config,
                                   std::string& unknownLine);

}  // namespace vandrel
