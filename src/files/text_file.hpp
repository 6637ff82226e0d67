#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace vandrel {

// Reads a text file line by line through a 128 KiB buffer. A line ends at CR LF, at a CR or at
// an LF; NUL bytes are dropped; a Ctrl-Z byte ends the file like its physical end.
class TextReader {
 public:
  explicit TextReader(std::unique_ptr<ReadableFile> file);
  ~TextReader();
  TextReader(TextReader&&) = default;
  TextReader& operator=(TextReader&&) = default;

  // Yes when nothing is left before the physical end or a Ctrl-Z byte.
  bool atEndOfFile();
  // The next line without its line end; fails with ReadPastEnd when atEndOfFile holds.
  std::string readTextLine();
  // The same as a view that stays valid until the next read.
  std::string_view nextLine();
  // The same, kept to its first limit bytes: the rest of a longer line is read past and cut is
  // set, so that no line takes more memory than that.
  std::string_view nextLine(std::size_t limit, bool& cut);
  // As many whole lines as the buffer holds from here, at most most of them, each ending in CR LF
  // and none longer than limit nor holding a CR of its own, as one view with their line ends, and
  // how many; empty where the next line is not such a line. The view stays valid until the next
  // read.
  std::string_view nextWholeLines(std::size_t limit, std::size_t most, std::size_t& count);
  // The remaining bytes up to the physical end or the first Ctrl-Z, a buffer at a time; returns
  // an empty view at the end.
  std::string_view readChunk();
  // Which file is being read, and how long it is (ReadableFile).
  std::optional<FileIdentity> identity() const { return file_->identity(); }
  std::optional<std::uint64_t> size() const { return file_->size(); }
  // Where in the file the next byte to be read stands.
  std::uint64_t position() const { return start_ + begin_; }

 private:
  // Refills the buffer when it is used up; false at the end of the file.
  bool fill();
  // A line that crosses the buffer's end or holds NUL or Ctrl-Z bytes, byte by byte; no more than
  // limit bytes of it are kept.
  std::string_view collectLine(std::size_t limit, bool& cut);

  std::unique_ptr<ReadableFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t filled_ = 0;   // how much of the buffer has ever held bytes of the file
  std::uint64_t start_ = 0;  // where in the file the buffer's bytes begin
  bool ended_ = false;       // the physical end or a Ctrl-Z has been reached
  bool plain_ = false;       // the buffer holds no NUL and no Ctrl-Z
  std::string line_;
};

// Writes a text file through a 128 KiB buffer, written out each time what it has written reaches
// a multiple of 128 KiB; every line ends with CR LF.
class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<WritableFile> file);
  ~TextWriter();
  TextWriter(TextWriter&&) = default;
  TextWriter& operator=(TextWriter&&) = default;

  void writeTextLine(std::string_view text);
  // Puts the line in the buffer when it fits there without writing anything; false when the
  // buffer would have to be written first.
  bool bufferTextLine(std::string_view text);
  // The same for bytes as they stand.
  bool bufferBytes(std::string_view bytes);
  void writeBytes(std::string_view bytes);
  // Writes each of lines, whole lines with their line ends, after lead.
  void writeEachLineAfter(std::string_view lead, std::string_view lines);
  // Writes the rest of the reader's file as it stands, up to its end or its first Ctrl-Z.
  void copyRestOf(TextReader& reader);
  // Writes what is buffered.
  void flush();
  // Writes what is buffered and makes it durable on the disk.
  void sync();
  // Writes what is buffered and closes the file.
  void close();
  // Writes what is buffered, lets go of the buffer and finishes the file (WritableFile): a
  // replacement waits for its commit, which close() then makes.
  void finish();
  // Writes what is buffered, lets go of the buffer and reads the file back from its start.
  std::unique_ptr<ReadableFile> readWritten();
  // Gives up what is buffered and written and writes again from the start (WritableFile).
  void restart();
  std::uint64_t openedLength() const { return file_->openedLength(); }
  // For a file opened for appending (WritableFile).
  bool startsALine() const { return file_->startsALine(); }
  std::optional<FileIdentity> identity() const { return file_->identity(); }
  // For a replacement (WritableFile).
  std::optional<FileIdentity> standingAtTarget() { return file_->standingAtTarget(); }
  std::optional<PendingRename> pendingRename() const { return file_->pendingRename(); }
  void keepForRecord(bool keep) { file_->keepForRecord(keep); }

 private:
  void flushBuffer();
  // How many more bytes the buffer takes before the file reaches a multiple of its size.
  std::size_t roomToBoundary() const;

  std::unique_ptr<WritableFile> file_;
  std::string buffer_;
  std::uint64_t given_ = 0;  // the bytes the file has taken
};

// Closes a file being written, if it is open; written data reaches its place. It is no longer open
// afterwards, whether closing failed or not.
void closeFile(std::optional<TextWriter>& file);

// A file that begins with a UTF-16 byte-order mark (as Windows PowerShell writes text), read as
// the UTF-8 of its text without the mark; any other file as it is. A code unit that forms no
// character reads as U+FFFD.
std::unique_ptr<ReadableFile> readingUtf16AsUtf8(std::unique_ptr<ReadableFile> file);

// Whether bytes, the start of a file, are a UTF-16 byte-order mark.
bool beginsWithUtf16Mark(std::string_view bytes);

}  // namespace vandrel
