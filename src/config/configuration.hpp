#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/switches.hpp"
#include "failure/failure.hpp"
#include "files/text_file.hpp"
#include "text/tables.hpp"

namespace vandrel {

// A table of the configuration (EXCLUDE=, BYPASS=, the OUTFILE= lines) holds at most 99 entries.
inline constexpr std::size_t kTableLimit = 99;
// The bulletins show the BBS name's first 50 characters, and NUMKEEP= counts its first 10.
inline constexpr std::size_t kBbsNameLength = 50;
inline constexpr std::size_t kNumKeepLength = 10;
// An OUTFILE= name with no blank after it is cut at 80 characters.
inline constexpr std::size_t kOutFileNameLimit = 80;

// A configuration line is kept to its first 32 KiB as it is read, so that no configuration takes
// more memory than that a line; BBSNAME= and NUMKEEP= read no further than their start anyway, and
// any other line that long stops a run as an unknown line.
inline constexpr std::size_t kLineLimit = 32 * 1024;

enum class ConfigKey {
  BbsName,
  NumKeep,
  Exclude,
  Bypass,
  OutFile,
  HistoryDir,
  DropFile,
  CallerName,
  Node,
  SystemLog,
  Template,
  CallLog,
  NetworkId,
  NetworkOut,
  NetworkIn,
  NetworkDays,
  Count,
};

struct KeyPrefix {
  std::string_view prefix;
  ConfigKey key;
  bool readsTheWholeLine;  // false for a key whose value stands at the line's start
};

// The keys of the configuration, each at the start of its line; tested in this order, and no
// prefix is the start of another.
inline constexpr KeyPrefix kKeys[] = {
    {.prefix = "BBSNAME=", .key = ConfigKey::BbsName, .readsTheWholeLine = false},
    {.prefix = "NUMKEEP=", .key = ConfigKey::NumKeep, .readsTheWholeLine = false},
    {.prefix = "EXCLUDE=", .key = ConfigKey::Exclude, .readsTheWholeLine = true},
    {.prefix = "BYPASS=", .key = ConfigKey::Bypass, .readsTheWholeLine = true},
    {.prefix = "OUTFILE=", .key = ConfigKey::OutFile, .readsTheWholeLine = true},
    {.prefix = "HISTORYDIR=", .key = ConfigKey::HistoryDir, .readsTheWholeLine = true},
    {.prefix = "DROPFILE=", .key = ConfigKey::DropFile, .readsTheWholeLine = true},
    {.prefix = "CALLERNAME=", .key = ConfigKey::CallerName, .readsTheWholeLine = true},
    {.prefix = "NODE=", .key = ConfigKey::Node, .readsTheWholeLine = true},
    {.prefix = "SYSLOG=", .key = ConfigKey::SystemLog, .readsTheWholeLine = true},
    {.prefix = "TEMPLATE=", .key = ConfigKey::Template, .readsTheWholeLine = true},
    {.prefix = "CALLLOG=", .key = ConfigKey::CallLog, .readsTheWholeLine = true},
    {.prefix = "NETWORKID=", .key = ConfigKey::NetworkId, .readsTheWholeLine = true},
    {.prefix = "NETWORKOUT=", .key = ConfigKey::NetworkOut, .readsTheWholeLine = true},
    {.prefix = "NETWORKIN=", .key = ConfigKey::NetworkIn, .readsTheWholeLine = true},
    {.prefix = "NETWORKDAYS=", .key = ConfigKey::NetworkDays, .readsTheWholeLine = true},
};

static_assert(std::size(kKeys) == static_cast<std::size_t>(ConfigKey::Count), "a row each key");
static_assert(inKeyOrder(kKeys, &KeyPrefix::key), "the rows in the keys' order");

// The prefix of a key: "EXCLUDE=" for ConfigKey::Exclude.
constexpr std::string_view prefixOf(ConfigKey key) {
  return kKeys[static_cast<std::size_t>(key)].prefix;
}

// One bulletin to write, with the switches found after its name. Names are as the file system
// takes them (the bytes written in the configuration; on Windows, their UTF-8).
struct OutputFileEntry {
  std::string fileName;              // in capitals; may be empty
  std::string writtenName;           // the same name in the case the configuration writes it
  bool clsFlag = false;              // /@CLS
  bool nodeFlag = false;             // /NODE
  bool pauseFlag = false;            // /@PAUSE
  bool networkFlag = false;          // /NETWORK
  std::optional<Language> language;  // the first language switch of the line, if any
  bool ripFlag = false;              // a name ending in ".RIP"
  int line = 0;                      // where the configuration names it
  // The template its lines are drawn from, as the file system takes its name; empty for the
  // bulletin's own layout. templateLine is the TEMPLATE= line that names it.
  std::string templateFile = {};
  int templateLine = 0;

  // Whether the bulletin is coded: written in a language rather than as plain text.
  bool codeFlag() const { return language.has_value(); }
  // The name as the screen and the log show it: as the configuration spells it where names take
  // their case (Linux), else in capitals, as DOS shows it.
  const std::string& shownName(bool namesTakeTheirCase) const {
    return namesTakeTheirCase && !writtenName.empty() ? writtenName : fileName;
  }
};

// Which of a caller's names a bulletin lists, where the drop file holds both.
enum class CallerName { Real, Handle };

// Whether a run keeps the call log, and how much of it: its newest days, or its newest calls.
struct CallLogBound {
  enum class Keep { WhenNeeded, Always, Never };
  enum class Unit { Days, Calls };
  Keep keep = Keep::WhenNeeded;
  Unit unit = Unit::Days;
  std::uint64_t count = 366;
};

// A board of a network of boards: its identity, where its own feed goes (a folder, or binkd's
// outbound with the links to send it to) and where the other boards' feeds arrive.
struct NetworkSettings {
  std::string id;                  // NETWORKID=: 21:1/100
  std::string outFolder;           // NETWORKOUT=: the folder the feed is written into
  std::vector<std::string> links;  // the binkd links after it, where the folder is the outbound
  std::string inFolder;            // NETWORKIN=
  int days = 30;                   // NETWORKDAYS=: a feed older than that is left out
};

// A board's identity: 1 to 32 letters, digits and the characters of an FTN address.
inline constexpr std::size_t kNetworkIdLength = 32;

// An FTN address, zone:net/node, with a point and a domain where it has them: 21:1/200.5@testnet.
struct FtnAddress {
  unsigned zone, net, node, point;
};
std::optional<FtnAddress> parseFtnAddress(std::string_view text);
// Whether a text is a board's identity.
bool isNetworkId(std::string_view id);

struct Configuration {
  std::string bbsName;  // 0 to 50 characters, kept as written
  // How many entries each history keeps, the new one included; nothing for no limit: no NUMKEEP
  // line, or a value that is negative, not whole or beyond any history.
  std::optional<std::size_t> numKeep;
  std::vector<std::string> excludeNames;  // upper-cased
  std::vector<std::string> bypassLevels;  // as written
  std::vector<OutputFileEntry> outputFiles;
  // The folder of the histories, their working copies, the lock and the error log, shared by
  // every node that runs this configuration; empty for the run's own folder.
  std::string historyDir;
  // The drop file to read, as written; empty to look for one in the run's folder.
  std::string dropFile;
  CallerName callerName = CallerName::Real;
  // The node where the drop file has none.
  std::string node;
  // Whether a run writes its line to the system's own log (SYSLOG=NO turns it off).
  bool systemLog = true;
  // The TEMPLATE= lines as read, before each is given to the bulletins it names.
  struct TemplateChoice {
    std::string bulletin;  // in capitals, as OUTFILE= names it up to its first blank
    std::string written;   // the same name as the line spells it
    std::string file;      // as written
    int line;
  };
  std::vector<TemplateChoice> templates = {};
  // CALLLOG=: by default the log is kept where a bulletin needs it, for a year and a day.
  CallLogBound callLog = {};
  NetworkSettings network = {};
};

// Whether a run takes part in a network of boards: a /NETWORK bulletin, or a feed to write or read.
bool usesNetwork(const Configuration& config);

// What the reader noticed in a line, for the configuration check to tell. Where a note is about a
// text, it is the subject; a second text, where there is one, the other.
enum class NoteKind {
  ByteOrderMark,          // a byte-order mark at the start, skipped
  Utf8Text,               // UTF-8 text, whose texts are read into code page 437
  TabAtEnd,               // a tab at an end of a line, read as a blank
  RelativeHistoryDir,     // HISTORYDIR= names a folder relative to each node's own
  UnknownLine,            // a line with no known key: the line; a run stops there
  NumKeepNoNumber,        // a NUMKEEP= value that reads as no number: the value; a run stops there
  LongLine,               // a line over kLineLimit that needs the whole of it; a run stops there
  TooManyEntries,         // a 100th entry of a table: a run fails with IndexOutOfRange (9)
  UnknownDropFile,        // a DROPFILE= whose name no drop-file format has: the name; a run stops
  UnknownCallerName,      // a CALLERNAME= neither REAL nor HANDLE: the value; a run stops there
  UnknownSystemLog,       // a SYSLOG= neither YES nor NO: the value; a run stops there
  UnknownCallLog,         // a CALLLOG= neither NO nor a number of DAYS or CALLS: the value; stops
  UnknownNetworkId,       // a NETWORKID= that is no board's identity: the value; a run stops
  UnknownNetworkDays,     // a NETWORKDAYS= that is no number of days: the value; a run stops
  Utf16File,              // a file saved as UTF-16, which no line of can be read; a run stops
  BbsNameCut,             // a BBSNAME= over 50 characters: its length
  NumKeepCut,             // a NUMKEEP= over 10 characters: the value
  NameCut,                // an OUTFILE= name over 80 characters with no blank after it: the name
  EmptyName,              // an OUTFILE= whose value begins with a blank
  NoSuchSwitch,           // a word after the name that is no switch: the word, a switch it holds
  SwitchInName,           // a switch inside the name, with a blank after it: the switch, the name
  SwitchGluedToName,      // a switch inside the name, with no blank anywhere: the switch, the name
  TwoLanguages,           // a second colour language: the one that counts, the one that does not
  ListItemBlank,          // an EXCLUDE= entry that begins or ends with a blank: the entry
  TemplateNamesNoFile,    // a TEMPLATE= with a bulletin's name and no template's: the line
  TemplateForNoBulletin,  // a TEMPLATE= whose bulletin no OUTFILE= names: the bulletin
  TemplateNotTaken,       // a TEMPLATE= for a feed, which takes none: the bulletin
  BlankLineFirst,         // a blank line ends the configuration before any OUTFILE=
  NoOutputFile,           // the configuration ends before any OUTFILE=
  Count,
};

struct ConfigurationNote {
  int line;  // 0 for the file as a whole
  NoteKind kind;
  std::string subject;
  std::string other;
};

// How reading the configuration ended.
enum class ConfigurationEnd {
  Complete,      // at least one bulletin is configured
  NoOutputFile,  // the configuration ended before any OUTFILE line with a value
  UnknownLine,   // a line a run cannot take; the line is handed back
  Utf16,         // the file is UTF-16 (Notepad's "Unicode"), which is read as no configuration
};

// Whether the reader stops at the first line a run cannot take, as a run does, or reads on to the
// end of the configuration and notes everything, as the check does.
enum class ReadMode { Run, Check };

// The notes of a check are kept up to a hundred; the rest are counted.
inline constexpr std::size_t kNoteLimit = 100;

// How reading the configuration ended for a run, and what the reader noticed. A check reads on to
// the end of the configuration, but end, the stop line and failure are where a run stops.
struct ConfigurationRead {
  ConfigurationEnd end = ConfigurationEnd::Complete;
  std::string stopLine;    // the line a run stops at, trimmed
  int stopLineNumber = 0;  // and where it stands
  // What a run fails with while it reads (a 100th table entry), where the check read on.
  std::optional<Failure> failure;
  int historyDirLine = 0;  // where the HISTORYDIR= that counts stands
  std::vector<ConfigurationNote> notes;
  int notesLeftOut = 0;
};

// Reads the open configuration file line by line, up to its end or its first blank line, into
// config: a byte-order mark at its start is skipped, spaces and tabs at both ends of a line do not
// count, and a file that is valid UTF-8 beyond ASCII has its texts (BBSNAME=, EXCLUDE=, BYPASS=)
// turned into code page 437, while names (OUTFILE=, HISTORYDIR=) reach the file system as written.
// A 100th table entry fails with IndexOutOfRange (9) in a run, naming the file by name; the check
// notes it, keeps the failure as the read's and reads on. The notes of the lines read are kept
// either way. REQUIRES: config is freshly made.
ConfigurationRead readConfiguration(TextReader& file, Configuration& config,
                                    ReadMode mode = ReadMode::Run, std::string_view name = {});

// Where a reader of a configuration notes what it noticed in one line.
struct NoteSink {
  ConfigurationRead* read = nullptr;  // nothing: the notes go nowhere
  int line = 0;
  std::string_view file;  // the configuration's name, for what a failure says
  void add(NoteKind kind, std::string subject = {}, std::string other = {}) const;
  // Fails with number, saying which line of which file and why.
  [[noreturn]] void fail(FailureNumber number, std::string_view why) const;
};

}  // namespace vandrel
