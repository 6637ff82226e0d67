#include <windows.h>

#include "primitives/process.hpp"

namespace vandrel {

void guardProcess() {
  // No dialog box that waits for a click on a machine nobody watches.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

}  // namespace vandrel
