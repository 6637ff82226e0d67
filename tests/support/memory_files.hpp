#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "files/file_system.hpp"

// Files in memory, for the tests and the fuzzers alike.
namespace vandrel::testing {

// Bytes served as a readable file, at most piece bytes a read, so that lines cross refills.
class BytesFile : public ReadableFile {
 public:
  explicit BytesFile(std::string bytes, std::size_t piece = std::string::npos)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// A file that keeps what is written to it.
class KeptFile : public WritableFile {
 public:
  explicit KeptFile(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void sync() override {}
  void close() override {}
  std::uint64_t openedLength() const override { return 0; }
  void restart() override { bytes_.clear(); }

 private:
  std::string& bytes_;
};

}  // namespace vandrel::testing
