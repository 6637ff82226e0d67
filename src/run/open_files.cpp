#include "run/open_files.hpp"

#include "primitives/failure.hpp"

namespace vandrel {

void closeReadFiles(OpenFiles& files) {
  files.configFile.reset();
  files.history1.reset();
  files.history2.reset();
  files.readCopy1.reset();
  files.readCopy2.reset();
}

void closeAllFiles(OpenFiles& files) {
  closeReadFiles(files);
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
