/*
 * Writes, reads and removes the list of renames a commit is about to make, as text in which a
 * whole list can be told from one cut short. Names are escaped on the way out and decoded on the
 * way in, so a line break inside a name cannot split its line. The reader gives nothing at the
 * first line out of place before END, so a caller never gets part of a list.
 */
#include "history/commit_record.hpp"

#include <string>
#include <string_view>

#include "failure/failure.hpp"
#include "files/text_file.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kFirstLine = "VANDREL COMMIT";
constexpr std::string_view kLastLine = "END";
constexpr std::string_view kScratch = "S ";
constexpr std::string_view kTarget = "T ";
// No name a run writes is longer; a longer line is no line of a record.
constexpr std::size_t kRecordLineLimit = 16 * 1024;

std::string escaped(std::string_view name) {
  std::string text;
  for (char c : name) {
    // Unsigned, so that a byte above 0x7F is neither taken for a control byte nor turned into a
    // negative index. A line feed, 0x0A, becomes %0A, and a percent sign, 0x25, becomes %25.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      text += '%';
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0x0F];
    } else {
      text += c;
    }
  }
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Capitals only: a small a to f gives -1, which voids the record.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name a line after its prefix holds; nothing for a line that is no such line.
std::optional<std::string> nameIn(std::string_view line, std::string_view prefix) {
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string name;
  for (std::size_t at = prefix.size(); at < line.size(); ++at) {
    if (line[at] != '%') {
      name += line[at];
      continue;
    }
    // Both digits must be on the line: in "S a%4" the sign is at 3, and 3 + 2 reaches the size, 5,
    // so the line is refused.
    if (at + 2 >= line.size()) return std::nullopt;
    int high = hexValue(line[at + 1]), low = hexValue(line[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    at += 2;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

void writeCommitRecord(FileSystem& fileSystem, const BoardFiles& board,
                       const std::vector<PendingRename>& renames) {
  TextWriter record(fileSystem.startReplacing(board.record, InPlace::Never));
  record.writeTextLine(kFirstLine);
  for (const PendingRename& rename : renames) {
    record.writeTextLine(std::string(kScratch) + escaped(rename.scratch));
    record.writeTextLine(std::string(kTarget) + escaped(rename.target));
  }
  record.writeTextLine(kLastLine);
  record.close();
  fileSystem.flushFolders();
}

std::optional<std::vector<PendingRename>> readCommitRecord(FileSystem& fileSystem,
                                                           const BoardFiles& board) {
  if (!fileSystem.fileExists(board.record)) return std::nullopt;
  TextReader record(fileSystem.openForReading(board.record));
  std::vector<PendingRename> renames;
  bool first = true;
  while (!record.atEndOfFile()) {
    bool cut = false;
    std::string_view line = record.nextLine(kRecordLineLimit, cut);
    if (cut) return std::nullopt;
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    if (line == kLastLine) return renames;
    // Tested after END, so a full record of 101 renames still passes, and the start of a 102nd
    // pair voids it.
    if (renames.size() == kRecordRenames) return std::nullopt;
    std::optional<std::string> scratch = nameIn(line, kScratch);
    // A scratch name at the end of the file has no target to be renamed to.
    if (!scratch || record.atEndOfFile()) return std::nullopt;
    std::string scratchName = std::move(*scratch);
    std::optional<std::string> target = nameIn(record.nextLine(kRecordLineLimit, cut), kTarget);
    if (!target || cut) return std::nullopt;
    renames.push_back(PendingRename{std::move(scratchName), std::move(*target)});
  }
  // Reached by an empty file and by one that ends between pairs without END.
  return std::nullopt;
}

void removeCommitRecord(FileSystem& fileSystem, const BoardFiles& board) {
  try {
    deleteIfExists(fileSystem, board.record);
  } catch (const Failure&) {
    // What it names is done, or gone: the next run removes it.
  }
}

}  // namespace vandrel
