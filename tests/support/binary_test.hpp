#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"

// The real binary, as the tests start it: in a folder, at a fixed time, ended after two minutes
// at most so that a run that waits for ever fails its test rather than holds the suite.
namespace vandrel::testing {

inline constexpr const char* kFixedTime = "2026-03-07 09:05:00";

struct RunOptions {
  bool fixedTime = true;            // at a fixed time, through libfaketime
  std::string at = kFixedTime;      // that time, in the run's time zone
  std::string input = "x";          // on its standard input: a key for the final pause
  std::vector<std::string> prefix;  // a command the binary runs under (strace, setpriv)
  std::vector<std::string> environment;
  std::string binary = VANDREL_BINARY;  // another copy of the program, where one is needed
};

// Options for a run at the time of the machine's clock.
inline RunOptions noFixedTime() {
  RunOptions options;
  options.fixedTime = false;
  return options;
}

ProcessResult runBinary(const std::string& folder, const std::vector<std::string>& arguments = {},
                        const RunOptions& options = {});

// Runs of the real binary in a temporary folder of their own; a test skips where libfaketime is
// not installed, as it needs the fixed time.
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveFaketime()) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  }
  ProcessResult vandrel(const std::vector<std::string>& arguments = {},
                        const RunOptions& options = {}) {
    return runBinary(folder.path(), arguments, options);
  }
  TempFolder folder;
};

}  // namespace vandrel::testing
