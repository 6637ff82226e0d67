#include <string>

#include "console/console.hpp"
#include "primitives/clock.hpp"
#include "primitives/file_system.hpp"
#include "primitives/process.hpp"
#include "run/sequence.hpp"

int main(int argc, char** argv) {
  vandrel::guardProcess();
  // The command tail: the words the system split apart, put back together with one space.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  auto fileSystem = vandrel::makeRealFileSystem();
  auto clock = vandrel::makeRealClock();
  auto console = vandrel::makeRealConsole();
  auto keyPress = vandrel::makeRealKeyPress();
  vandrel::runProgram({*fileSystem, *clock, *console, *keyPress}, tail);
  return 0;
}
