#include "files/text_file.hpp"

#include <algorithm>
#include <cstring>

#include "failure/failure.hpp"

namespace vandrel {

namespace {
constexpr std::size_t kBufferSize = 128 * 1024;
constexpr char kCtrlZ = '\x1A';
}  // namespace

namespace {
// Clears memory before it is given back, in a way the compiler does not leave out.
void wipe(char* bytes, std::size_t size) {
  std::memset(bytes, 0, size);
#if defined(__GNUC__)
  __asm__ __volatile__("" : : "r"(bytes) : "memory");
#else
  volatile char* at = bytes;
  while (size-- > 0) *at++ = 0;
#endif
}
}  // namespace

TextReader::TextReader(std::unique_ptr<ReadableFile> file)
    : file_(std::move(file)), buffer_(new char[kBufferSize]) {}

// What was read (a drop file's password among it) does not stay in freed memory.
TextReader::~TextReader() {
  if (buffer_) wipe(buffer_.get(), filled_);
  line_.resize(line_.capacity());  // within its room: nothing is moved
  wipe(line_.data(), line_.size());
}

bool TextReader::fill() {
  if (begin_ < end_) return true;
  if (ended_) return false;
  start_ += end_;
  begin_ = 0;
  end_ = file_->read(buffer_.get(), kBufferSize);
  if (end_ > filled_) filled_ = end_;
  if (end_ == 0) {
    ended_ = true;
    return false;
  }
  // Lines of a buffer without NUL or Ctrl-Z bytes can be cut out where they stand.
  plain_ = std::memchr(buffer_.get(), '\0', end_) == nullptr &&
           std::memchr(buffer_.get(), kCtrlZ, end_) == nullptr;
  return true;
}

bool TextReader::atEndOfFile() {
  if (!fill()) return true;
  if (buffer_[begin_] == kCtrlZ) {
    ended_ = true;
    start_ += begin_;  // where the Ctrl-Z stands: position() keeps it
    begin_ = end_ = 0;
    return true;
  }
  return false;
}

std::string TextReader::readTextLine() {
  return std::string(nextLine());
}

std::string_view TextReader::nextLine() {
  bool cut = false;
  return nextLine(std::string_view::npos, cut);
}

std::string_view TextReader::nextLine(std::size_t limit, bool& cut) {
  cut = false;
  if (atEndOfFile()) fail(FailureNumber::ReadPastEnd);
  if (plain_) {
    const char* start = buffer_.get() + begin_;
    const char* stop = buffer_.get() + end_;
    auto* lf =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(stop - start)));
    const char* before = lf != nullptr ? lf : stop;
    auto* cr = static_cast<const char*>(
        std::memchr(start, '\r', static_cast<std::size_t>(before - start)));
    auto kept = [&](const char* end) {
      auto length = static_cast<std::size_t>(end - start);
      cut = length > limit;
      return std::string_view(start, cut ? limit : length);
    };
    if (cr != nullptr && cr + 1 < stop) {
      begin_ = static_cast<std::size_t>(cr + 1 - buffer_.get());
      if (cr[1] == '\n') ++begin_;
      return kept(cr);
    }
    if (cr == nullptr && lf != nullptr) {
      begin_ = static_cast<std::size_t>(lf + 1 - buffer_.get());
      return kept(lf);
    }
  }
  return collectLine(limit, cut);
}

std::string_view TextReader::collectLine(std::size_t limit, bool& cut) {
  line_.clear();
  while (fill()) {
    const char* start = buffer_.get() + begin_;
    const char* stop = buffer_.get() + end_;
    const char* at = start;
    while (at < stop && *at != '\r' && *at != '\n' && *at != '\0' && *at != kCtrlZ) ++at;
    std::size_t room = limit - std::min(limit, line_.size());
    auto length = static_cast<std::size_t>(at - start);
    if (length > room) cut = true;
    line_.append(start, std::min(length, room));
    begin_ += static_cast<std::size_t>(at - start);
    if (at == stop) continue;
    char c = *at;
    ++begin_;
    if (c == '\0') continue;
    if (c == kCtrlZ) {
      ended_ = true;
      start_ += begin_;  // where the Ctrl-Z stands: position() keeps it
      begin_ = end_ = 0;
      return line_;
    }
    if (c == '\r' && fill() && buffer_[begin_] == '\n') ++begin_;
    return line_;
  }
  return line_;
}

std::string_view TextReader::readChunk() {
  if (atEndOfFile()) return {};
  const char* start = buffer_.get() + begin_;
  std::string_view chunk(start, end_ - begin_);
  std::size_t mark = chunk.find(kCtrlZ);
  if (mark != std::string_view::npos) {
    chunk = chunk.substr(0, mark);
    ended_ = true;
    start_ += begin_;  // where the Ctrl-Z stands: position() keeps it
    begin_ = end_ = 0;
  } else {
    begin_ = end_;
  }
  return chunk;
}

namespace {

// Whether the bytes up to the last LF of [start, stop) are whole lines, each ending in CR LF, none
// holding a CR of its own nor longer than limit, and how many (0 when not, or when none); in one
// pass the compiler runs many bytes at a time. Each byte is a CR exactly where the byte after it
// is an LF, when every CR ends a line and every LF follows a CR. The LFs are counted a block at a
// time, and a block without one is counted towards the line it is in, so that a line is known to
// be no longer than limit without finding its ends one by one; where that cannot be told (a line
// that may be longer), it answers 0 and the lines are taken one by one.
std::size_t wholeLinesIn(const char* start, const char* stop, std::size_t limit, const char*& end) {
  const char* last = stop;
  while (last > start && last[-1] != '\n') --last;
  if (last == start || *start == '\n') return 0;
  end = last;
  const auto* bytes = reinterpret_cast<const unsigned char*>(start);
  auto size = static_cast<std::size_t>(last - 1 - start);
  constexpr std::size_t kBlock = 240;  // small enough for a count in one byte
  std::size_t lfs = 0, blocksWithout = 0;
  unsigned char astray = 0;
  for (std::size_t from = 0; from < size; from += kBlock) {
    std::size_t to = std::min(size, from + kBlock);
    unsigned char lf = 0;
    for (std::size_t at = from; at < to; ++at) {
      unsigned char isCr = bytes[at] == '\r', isLf = bytes[at + 1] == '\n';
      lf = static_cast<unsigned char>(lf + isLf);
      astray |= static_cast<unsigned char>(isCr ^ isLf);
    }
    lfs += lf;
    if (lf == 0) {
      ++blocksWithout;
    } else {
      // The LF before this block's first is at most this many bytes back, a CR and itself among
      // them.
      if ((blocksWithout + 2) * kBlock - 3 > limit) return 0;
      blocksWithout = 0;
    }
  }
  return astray == 0 ? lfs : 0;
}

}  // namespace

std::string_view TextReader::nextWholeLines(std::size_t limit, std::size_t most,
                                            std::size_t& count) {
  count = 0;
  if (most == 0 || atEndOfFile() || !plain_) return {};
  const char* start = buffer_.get() + begin_;
  const char* stop = buffer_.get() + end_;
  const char* at = start;
  std::size_t whole = wholeLinesIn(start, stop, limit, at);
  if (whole > 0 && whole <= most) {
    count = whole;
  } else {
    // The lines one by one, up to the first that is not whole or the most asked for.
    at = start;
    while (count < most) {
      auto* lf =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(stop - at)));
      if (lf == nullptr || lf == at || lf[-1] != '\r') break;
      auto length = static_cast<std::size_t>(lf - 1 - at);
      if (length > limit || std::memchr(at, '\r', length) != nullptr) break;
      at = lf + 1;
      ++count;
    }
  }
  begin_ = static_cast<std::size_t>(at - buffer_.get());
  return std::string_view(start, static_cast<std::size_t>(at - start));
}

TextWriter::TextWriter(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {
  buffer_.reserve(kBufferSize);
}

TextWriter::~TextWriter() = default;

void TextWriter::writeTextLine(std::string_view text) {
  writeBytes(text);
  writeBytes("\r\n");
}

bool TextWriter::bufferTextLine(std::string_view text) {
  if (text.size() + 2 >= roomToBoundary()) return false;
  buffer_.append(text);
  buffer_.append("\r\n");
  return true;
}

bool TextWriter::bufferBytes(std::string_view bytes) {
  if (bytes.size() >= roomToBoundary()) return false;
  buffer_.append(bytes);
  return true;
}

std::size_t TextWriter::roomToBoundary() const {
  return kBufferSize - static_cast<std::size_t>((given_ + buffer_.size()) % kBufferSize);
}

// The buffer is written each time what the writer has written reaches a multiple of its size (in a
// new file, where the file does): every write then begins where a file system's large pages begin
// and fills them whole, which costs a disk's file system far less than pages filled in two parts
// (and so less than the system's own copy from a file whose lines stand elsewhere in their pages).
void TextWriter::writeBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t room = roomToBoundary();
    std::size_t taken = std::min(room, bytes.size());
    buffer_.append(bytes.data(), taken);
    bytes.remove_prefix(taken);
    if (taken == room) flushBuffer();
  }
}

void TextWriter::writeEachLineAfter(std::string_view lead, std::string_view lines) {
  const char* at = lines.data();
  const char* end = at + lines.size();
  while (at < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* next = lf == nullptr ? end : lf + 1;
    std::string_view line(at, static_cast<std::size_t>(next - at));
    if (lead.size() + line.size() < roomToBoundary()) {
      buffer_.append(lead).append(line);
    } else {
      writeBytes(lead);
      writeBytes(line);
    }
    at = next;
  }
}

void TextWriter::flushBuffer() {
  if (buffer_.empty()) return;
  // What could not be written is given up, so that closing after a failure does not fail again.
  struct Clear {
    std::string& buffer;
    ~Clear() { buffer.clear(); }
  } clear{buffer_};
  file_->write(buffer_);
  given_ += buffer_.size();
}

void TextWriter::copyRestOf(TextReader& reader) {
  for (auto chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
    writeBytes(chunk);
  }
}

void TextWriter::flush() {
  flushBuffer();
}

void TextWriter::sync() {
  flushBuffer();
  file_->sync();
}

void TextWriter::close() {
  flushBuffer();
  file_->close();
}

void TextWriter::finish() {
  flushBuffer();
  std::string().swap(buffer_);
  file_->finish();
}

void TextWriter::restart() {
  buffer_.clear();
  given_ = 0;
  file_->restart();
}

std::unique_ptr<ReadableFile> TextWriter::readWritten() {
  flushBuffer();
  std::string().swap(buffer_);  // a file read back is written no more: its buffer's room goes
  return file_->readWritten();
}

void closeFile(std::optional<TextWriter>& file) {
  if (!file) return;
  TextWriter writer = std::move(*file);
  file.reset();
  writer.close();
}

namespace {

void appendUtf8(char32_t point, std::string& into) {
  if (point < 0x80) {
    into += static_cast<char>(point);
  } else if (point < 0x800) {
    into += static_cast<char>(0xC0 | (point >> 6));
    into += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    into += static_cast<char>(0xE0 | (point >> 12));
    into += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    into += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    into += static_cast<char>(0xF0 | (point >> 18));
    into += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    into += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    into += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Reads the UTF-16 behind a byte-order mark as UTF-8, a buffer at a time; a file without the
// mark passes as it is, the bytes looked at first included.
class Utf16Reader : public ReadableFile {
 public:
  explicit Utf16Reader(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    if (!looked_) lookAtStart();
    if (at_ == out_.size()) {
      out_.clear();
      at_ = 0;
      if (!utf16_) return file_->read(buffer, size);
      if (!decodeMore()) return 0;
    }
    std::size_t n = std::min(size, out_.size() - at_);
    std::memcpy(buffer, out_.data() + at_, n);
    at_ += n;
    return n;
  }

  // What was read (a drop file's password among it) does not stay in freed memory.
  ~Utf16Reader() override {
    wipe(in_, sizeof in_);
    out_.resize(out_.capacity());
    wipe(out_.data(), out_.size());
  }

  std::optional<FileIdentity> identity() const override { return file_->identity(); }

 private:
  // The file's first buffer tells; it is handed on first, decoded or as it is.
  void lookAtStart() {
    looked_ = true;
    for (std::size_t got = 1; held_ < 2 && got > 0; held_ += got) {
      got = file_->read(in_ + held_, sizeof in_ - held_);
    }
    utf16_ = beginsWithUtf16Mark(std::string_view(in_, held_));
    if (utf16_) {
      bigEndian_ = in_[0] == '\xFE';
      std::memmove(in_, in_ + 2, held_ - 2);
      held_ -= 2;
      decode(held_);
    } else {
      out_.assign(in_, held_);
      held_ = 0;
    }
  }

  // Decodes the next buffer of the file into out_; false at its end.
  bool decodeMore() {
    while (out_.empty()) {
      std::size_t got = file_->read(in_ + held_, sizeof in_ - held_);
      if (got == 0) {
        if (held_ > 0 || high_ != 0) appendUtf8(0xFFFD, out_);  // a unit or a pair cut off
        held_ = 0;
        high_ = 0;
        return !out_.empty();
      }
      decode(held_ + got);
    }
    return true;
  }

  // Decodes the first end bytes of in_ into out_, keeping a byte of a unit cut off.
  void decode(std::size_t end) {
    std::size_t i = 0;
    for (; i + 1 < end; i += 2) {
      auto first = static_cast<unsigned char>(in_[i]);
      auto second = static_cast<unsigned char>(in_[i + 1]);
      take(bigEndian_ ? char32_t(first << 8 | second) : char32_t(second << 8 | first));
    }
    held_ = end - i;
    if (held_ > 0) in_[0] = in_[i];
  }

  void take(char32_t unit) {
    if (high_ != 0) {
      char32_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        appendUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out_);
        return;
      }
      appendUtf8(0xFFFD, out_);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      appendUtf8(0xFFFD, out_);
    } else {
      appendUtf8(unit, out_);
    }
  }

  std::unique_ptr<ReadableFile> file_;
  bool looked_ = false;
  bool utf16_ = false;
  bool bigEndian_ = false;
  char in_[128 * 1024];
  std::size_t held_ = 0;  // a byte of a unit cut off at the end of the last read
  char32_t high_ = 0;     // the first half of a pair, waiting for its second
  std::string out_;
  std::size_t at_ = 0;
};

}  // namespace

bool beginsWithUtf16Mark(std::string_view bytes) {
  return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

std::unique_ptr<ReadableFile> readingUtf16AsUtf8(std::unique_ptr<ReadableFile> file) {
  return std::make_unique<Utf16Reader>(std::move(file));
}

}  // namespace vandrel
