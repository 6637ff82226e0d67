#pragma once

#include <string>

#include "primitives/file_system.hpp"

namespace vandrel {

// A temporary file that is deleted again when the guard goes, unless it was kept: no exit of
// the program leaves one behind.
class ScratchFile {
 public:
  ScratchFile(FileSystem& fileSystem, std::string name)
      : fileSystem_(fileSystem), name_(std::move(name)) {}
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& name() const { return name_; }
  // The file has been moved into its place or deleted: nothing is left to clean up.
  void keep() { kept_ = true; }

 private:
  FileSystem& fileSystem_;
  std::string name_;
  bool kept_ = false;
};

// The name of the temporary file beside a file that is replaced in one step.
std::string temporaryNameFor(const std::string& name);

}  // namespace vandrel
