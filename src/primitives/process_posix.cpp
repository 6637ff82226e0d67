#include <sys/resource.h>

#include "primitives/process.hpp"
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vandrel {

void guardProcess() {
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
  // Also when the system pipes core dumps to a program of its own.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace vandrel
