#include "primitives/scratch_file.hpp"

namespace vandrel {

ScratchFile::~ScratchFile() {
  if (kept_) return;
  try {
    deleteIfExists(fileSystem_, name_);
  } catch (...) {
    // Cleaning up after a failure must not fail in turn; the next run overwrites it.
  }
}

std::string temporaryNameFor(const std::string& name) {
  return name + ".TMP";
}

}  // namespace vandrel
