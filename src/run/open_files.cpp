#include "run/open_files.hpp"

#include "primitives/failure.hpp"

namespace vandrel {

void closeFile(std::optional<TextWriter>& file) {
  if (!file) return;
  TextWriter writer = std::move(*file);
  file.reset();
  writer.close();
}

void closeFile(std::optional<TextReader>& file) {
  file.reset();
}

void closeAllFiles(OpenFiles& files) {
  closeFile(files.configFile);
  closeFile(files.history1);
  closeFile(files.history2);
  closeFile(files.readCopy1);
  closeFile(files.readCopy2);
  std::optional<Failure> first;
  for (auto* writer : {&files.workingCopy1, &files.workingCopy2}) {
    try {
      closeFile(*writer);
    } catch (const Failure& failure) {
      // Every file is still closed; the trap gets the first failure.
      if (!first) first = failure;
    }
  }
  if (first) throw *first;
}

}  // namespace vandrel
