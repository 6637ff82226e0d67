#pragma once

#include <cstring>
#include <string>

#include "primitives/file_system.hpp"

namespace vandrel::fuzzing {

// Bytes served as a file.
class MemoryReadable : public ReadableFile {
 public:
  MemoryReadable(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, size_ - at_);
    std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A file that only counts what is written to it.
class CountingWritable : public WritableFile {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  void sync() override {}
  void close() override {}
  std::uint64_t openedLength() const override { return 0; }
  std::size_t written = 0;
};

}  // namespace vandrel::fuzzing
