/*
 * Works out where an append begins and whether it starts a line, joins and splits names, and
 * serves bytes in memory as a file. The append helpers only compute, from the length and last
 * bytes their caller passes. A writable file that does not override restart or readWritten refuses
 * them with a Failure.
 */
#include "files/file_system.hpp"

#include <algorithm>
#include <cstring>

#include "failure/failure.hpp"

namespace vandrel {

std::uint64_t appendStart(std::uint64_t fileLength, std::string_view tail) {
  // With a length of 1000, a tail of 128 and the mark at 100, writing starts at 1000 - 128 + 100 =
  // 972. A tail longer than the file would break this sum.
  std::size_t mark = tail.find('\x1A');
  if (mark == std::string_view::npos) return fileLength;
  return fileLength - tail.size() + mark;
}

void WritableFile::restart() {
  fail(FailureNumber::PathFileAccess);
}

std::unique_ptr<ReadableFile> WritableFile::readWritten() {
  fail(FailureNumber::PathFileAccess);
}

std::string inFolder(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

bool startsALine(std::uint64_t fileLength, std::string_view tail, std::uint64_t start) {
  std::uint64_t tailStart = fileLength - tail.size();
  // Testing for 0 first keeps start - 1 from wrapping.
  if (start == 0 || start - 1 < tailStart) return true;
  char before = tail[static_cast<std::size_t>(start - 1 - tailStart)];
  return before == '\n' || before == '\r';
}

std::string_view baseNameOf(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

namespace {

class BytesFile : public ReadableFile {
 public:
  explicit BytesFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // at_ never passes the size, so the subtraction cannot wrap; at the end n is 0.
    std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<ReadableFile> bytesAsFile(std::string bytes) {
  return std::make_unique<BytesFile>(std::move(bytes));
}

void deleteIfExists(FileSystem& fileSystem, std::string_view name) {
  std::string path(name);
  if (fileSystem.fileExists(path)) fileSystem.deleteFile(path);
}

}  // namespace vandrel
