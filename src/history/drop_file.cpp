#include "history/drop_file.hpp"

#include <algorithm>
#include <string>

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// The node a DORINFO file's name gives: a digit is that node (0 is node 10, as ENiGMA½ writes it),
// a capital letter a node from 10 on (A is 10, as Synchronet and OpenDoors write it), a small
// letter a node from 11 on (a is 11, as ENiGMA½ writes it), and two characters Synchronet's
// hexadecimal from 16 on. DORINFO1.DEF, which most boards write for every node, gives none.
std::optional<std::string> nodeOfName(std::string_view name, std::string_view pattern) {
  std::size_t mark = pattern.find('?');
  std::string_view node = name.substr(mark, name.size() - pattern.size() + 1);
  if (node == "1") return std::nullopt;
  if (node.size() == 2) {
    constexpr std::string_view kHex = kHexDigits;
    std::size_t high = kHex.find(node[0]), low = kHex.find(node[1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    return std::to_string(high * 16 + low);
  }
  char c = node[0];
  if (c == '0') return "10";
  if (c >= '2' && c <= '9') return std::string(1, c);
  if (c >= 'A' && c <= 'Z') return std::to_string(10 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return std::to_string(11 + (c - 'a'));
  return std::nullopt;
}

// The drop file DROPFILE= names, of a format known from its name; nothing without one.
std::optional<DropFile> namedDropFile(const Configuration& config) {
  if (config.dropFile.empty()) return std::nullopt;
  const DropFileFormat* format = formatOf(config.dropFile);
  if (format == nullptr) return std::nullopt;
  return DropFile{config.dropFile, format};
}

// A line of the drop file as a field: in code page 437 (a board on Linux may write UTF-8), and in
// UTF-8 as written (code page 437 read into it) with its control characters made blanks, each kept
// to kDropFileFieldLimit characters. A line cut where it was read may end inside a UTF-8
// character, which is left out, so that the rest still reads as UTF-8.
struct Field {
  std::string cp437;
  std::string utf8;
};

Field fieldOf(std::string_view text, bool cut) {
  if (cut) {
    std::size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
      --lead;
    }
    if (lead > 0 && static_cast<unsigned char>(text[lead - 1]) >= 0xC0 &&
        !isValidUtf8(text.substr(lead - 1))) {
      text = text.substr(0, lead - 1);
    }
  }
  Field field{toCp437(text),
              utf8FirstCharacters(toUtf8(withoutControls(text)), kDropFileFieldLimit)};
  if (field.cp437.size() > kDropFileFieldLimit) field.cp437.resize(kDropFileFieldLimit);
  return field;
}

bool isBlank(const Field& field) {
  const std::string& text = field.cp437;
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<DropFile> findDropFile(FileSystem& fileSystem) {
  // DOOR.SYS in any case, the exact spelling first, as every name is found.
  if (fileSystem.fileExists(std::string(kDoorSys.name))) {
    return DropFile{std::string(kDoorSys.name), &kDoorSys};
  }
  std::vector<std::string> names = fileSystem.filesIn("");
  std::sort(names.begin(), names.end());
  for (const DropFileFormat& format : kDropFileFormats) {
    for (const std::string& name : names) {
      if (fitsFormat(name, format)) return DropFile{name, &format};
    }
  }
  return std::nullopt;
}

std::optional<DropFile> dropFileOf(FileSystem& fileSystem, const Configuration& config) {
  if (std::optional<DropFile> named = namedDropFile(config)) return named;
  return findDropFile(fileSystem);
}

std::string dropFileText(const DropFile& dropFile) {
  if (baseNameOf(dropFile.name) == dropFile.format->name) return dropFile.name;
  return dropFile.name + " (" + shownName(*dropFile.format) + ")";
}

TextReader openDropFile(FileSystem& fileSystem, const DropFile& dropFile) {
  return TextReader(readingUtf16AsUtf8(fileSystem.openForReading(dropFile.name)));
}

CallerRecord readDropFile(FileSystem& fileSystem, const DropFile& dropFile,
                          const Configuration& config) {
  TextReader file = openDropFile(fileSystem, dropFile);
  return readCallerLines(file, dropFile, config);
}

CallerRecord readCallerLines(TextReader& file, const DropFile& dropFile,
                             const Configuration& config) {
  const DropFileFormat& format = *dropFile.format;
  bool handle = config.callerName == CallerName::Handle;
  int nameLine = handle ? format.handle : format.realName;
  int otherName = handle ? format.realName : format.handle;
  // DOOR.SYS as ever unless the handle is asked for: lines 1 to 15, line 10 the name.
  bool realNameOnly = format.realNameOnly && !handle;
  int last = std::max({format.lines, format.node, format.location, format.level, format.lastName,
                       realNameOnly ? format.realName : std::max(nameLine, otherName)});
  Field name, second, other, node, location, level;
  CallerRecord caller;
  for (int number = 1; number <= last; ++number) {
    if (file.atEndOfFile()) {
      if (number > format.lines) break;
      fail(FailureNumber::ReadPastEnd, dropFile.name + " has " + std::to_string(number - 1) +
                                           (number == 2 ? " line, " : " lines, ") +
                                           std::to_string(format.lines) + " needed");
    }
    // A view into the reader's buffer, which the reader wipes: a password is never copied. No
    // field is longer than a history entry can carry; the rest of a longer line is read past.
    bool cut = false;
    std::string_view text = file.nextLine(kDropFileLineBytes, cut);
    if (number == nameLine) name = fieldOf(text, cut);
    if (number == otherName) other = fieldOf(text, cut);
    if (number == format.lastName) second = fieldOf(text, cut);
    if (number == format.node) node = fieldOf(text, cut);
    if (number == format.location) location = fieldOf(text, cut);
    if (number == format.level) level = fieldOf(text, cut);
  }
  // The name's second half, where there is one; ENiGMA½ writes the first word on both lines.
  if (!isBlank(second) && second.cp437 != name.cp437) {
    name.cp437 += " " + second.cp437;
    name.utf8 += " " + second.utf8;
  }
  // A blank name of the two a format holds gives the other, but DOOR.SYS's line 10, whose blank
  // means a caller without a name.
  if (isBlank(name) && !realNameOnly) name = other;
  caller.userName = std::move(name.cp437);
  caller.userNameUtf8 = std::move(name.utf8);
  caller.callingFrom = std::move(location.cp437);
  caller.callingFromUtf8 = std::move(location.utf8);
  caller.securityLevel = std::move(level.cp437);
  caller.node = node.cp437;
  caller.nodeUtf8 = node.utf8;
  caller.format = shownName(format);
  if (format.node == 0 || (node.cp437.empty() && format.node > format.lines)) {
    std::optional<std::string> named;
    if (format.name.find('?') != std::string_view::npos) {
      named = nodeOfName(baseNameOf(dropFile.name), format.name);
    }
    caller.node = named ? *named : !config.node.empty() ? config.node : "1";
    caller.nodeUtf8 = toUtf8(withoutControls(caller.node));
    caller.nodeSource = named                  ? NodeSource::FileName
                        : !config.node.empty() ? NodeSource::NodeKey
                                               : NodeSource::Default;
  }
  return caller;
}

}  // namespace vandrel
