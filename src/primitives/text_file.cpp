/*
 * Reads and writes text through 64 KB buffers. The reader's unread bytes lie from begin_ up to
 * end_, and lines and chunks both draw on them, so the two kinds of read can be mixed. Ctrl-Z ends
 * the text wherever it stands: ended_ is then set and what is left in the buffer dropped, so later
 * reads find the end too.
 */
#include "primitives/text_file.hpp"

#include "primitives/failure.hpp"

namespace vandrel {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = '\x1A';
}  // namespace

TextReader::TextReader(std::unique_ptr<ReadableFile> file)
    : file_(std::move(file)), buffer_(new char[kBufferSize]) {}

bool TextReader::fill() {
  if (begin_ < end_) return true;
  if (ended_) return false;
  begin_ = 0;
  end_ = file_->read(buffer_.get(), kBufferSize);
  if (end_ == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool TextReader::atEndOfFile() {
  if (!fill()) return true;
  if (buffer_[begin_] == kCtrlZ) {
    ended_ = true;
    begin_ = end_ = 0;
    return true;
  }
  return false;
}

// A line may span several buffers: without a terminator in this one, the loop refills and goes on
// appending. NUL bytes are dropped.
std::string TextReader::readTextLine() {
  if (atEndOfFile()) fail(FailureNumber::ReadPastEnd);
  std::string line;
  while (fill()) {
    const char* start = buffer_.get() + begin_;
    const char* stop = buffer_.get() + end_;
    const char* at = start;
    while (at < stop && *at != '\r' && *at != '\n' && *at != '\0' && *at != kCtrlZ) ++at;
    line.append(start, at);
    begin_ += static_cast<std::size_t>(at - start);
    if (at == stop) continue;
    char c = *at;
    ++begin_;
    if (c == '\0') continue;
    if (c == kCtrlZ) {
      ended_ = true;
      begin_ = end_ = 0;
      return line;
    }
    // The refill finds the LF of a pair that the buffer's end has split; otherwise it would read
    // as an extra empty line.
    if (c == '\r' && fill() && buffer_[begin_] == '\n') ++begin_;
    return line;
  }
  return line;
}

// The view points into the buffer, so it holds only until the next read. An empty one means the
// end.
std::string_view TextReader::readChunk() {
  if (atEndOfFile()) return {};
  const char* start = buffer_.get() + begin_;
  std::string_view chunk(start, end_ - begin_);
  std::size_t mark = chunk.find(kCtrlZ);
  if (mark != std::string_view::npos) {
    chunk = chunk.substr(0, mark);
    ended_ = true;
    begin_ = end_ = 0;
  } else {
    begin_ = end_;
  }
  return chunk;
}

TextWriter::TextWriter(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {
  buffer_.reserve(kBufferSize);
}

TextWriter::~TextWriter() = default;

void TextWriter::writeTextLine(std::string_view text) {
  writeBytes(text);
  writeBytes("\r\n");
}

// With 65,000 bytes held, 1,000 more would pass 65,536, so the held ones go out first. Bytes that
// fill a buffer alone then go straight to the file, still in order.
void TextWriter::writeBytes(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flushBuffer();
    if (bytes.size() >= kBufferSize) {
      file_->write(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

void TextWriter::flushBuffer() {
  if (buffer_.empty()) return;
  std::string pending;
  // Emptied before the write, so that a write that throws does not leave the same bytes to be sent
  // again.
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  file_->write(pending);
}

void TextWriter::sync() {
  flushBuffer();
  file_->sync();
}

void TextWriter::close() {
  flushBuffer();
  file_->close();
}

}  // namespace vandrel
