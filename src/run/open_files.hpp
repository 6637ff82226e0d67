#pragma once

#include <optional>

#include "primitives/text_file.hpp"

namespace vandrel {

// The files a run holds open between its steps.
struct OpenFiles {
  std::optional<TextReader> configFile;
  // "KELVORIN.TP1" and "KELVORIN.TP2", open from their start to their commit or discard.
  std::optional<TextWriter> workingCopy1;
  std::optional<TextWriter> workingCopy2;
  std::optional<TextReader> history1;   // "KELVORIN.1"
  std::optional<TextReader> history2;   // "KELVORIN.2"
  std::optional<TextReader> readCopy1;  // "KELVORIN.TP1" read back for a bulletin
  std::optional<TextReader> readCopy2;  // "KELVORIN.TP2" read back for a bulletin
};

// Closes every file open for reading.
void closeReadFiles(OpenFiles& files);

// Closes every open file, all of them even when one fails; the first failure is thrown after.
void closeAllFiles(OpenFiles& files);

}  // namespace vandrel
