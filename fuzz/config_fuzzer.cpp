// The line reader and the configuration reader on any bytes.
#include <cstdint>

#include "config/configuration.hpp"
#include "failure/failure.hpp"
#include "support/memory_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrel;
  TextReader reader(
      std::make_unique<testing::BytesFile>(std::string(reinterpret_cast<const char*>(data), size)));
  auto config = std::make_unique<Configuration>();
  try {
    readConfiguration(reader, *config);
  } catch (const Failure& failure) {
    // A table of more than 99 entries is the only failure a configuration can cause.
    if (failure.number != FailureNumber::IndexOutOfRange) __builtin_trap();
  }
  if (config->outputFiles.size() > kTableLimit || config->excludeNames.size() > kTableLimit ||
      config->bypassLevels.size() > kTableLimit) {
    __builtin_trap();
  }
  return 0;
}
