#include <windows.h>

#include "primitives/process.hpp"

namespace vandrel {

void guardProcess() {
  // No dialog box that waits for a click on a machine nobody watches.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// Windows sends no hang-up signal to a console program; Ctrl-C ends it at once.
void atEndBySignal(void (*)()) {}
int noteScratchFile(const std::string&) {
  return -1;
}
void forgetScratchFile(int) {}

}  // namespace vandrel
