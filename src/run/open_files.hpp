#pragma once

#include <optional>

#include "primitives/text_file.hpp"

namespace vandrel {

// The files a run holds open between its steps.
struct OpenFiles {
  std::optional<TextReader> configFile;
  std::optional<TextWriter> workingCopy1;  // "KELVORIN.TP1" being written
  std::optional<TextWriter> workingCopy2;  // "KELVORIN.TP2" being written
  std::optional<TextReader> history1;      // "KELVORIN.1"
  std::optional<TextReader> history2;      // "KELVORIN.2"
  std::optional<TextReader> readCopy1;     // "KELVORIN.TP1" read back for a bulletin
  std::optional<TextReader> readCopy2;     // "KELVORIN.TP2" read back for a bulletin
};

// Closes one file being written, if it is open; written data reaches its place.
void closeFile(std::optional<TextWriter>& file);

// Closes every open file, all of them even when one fails; the first failure is thrown after.
void closeAllFiles(OpenFiles& files);

}  // namespace vandrel
