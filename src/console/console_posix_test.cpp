#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "console/console.hpp"

namespace vandrel {
namespace {

// Puts a pipe in the place of standard input for one test.
class RedirectedInput {
 public:
  RedirectedInput() {
    // Without any standard input (as under CI), the pipe's ends would take its place.
    if (::fcntl(0, F_GETFD) == -1) ::open("/dev/null", O_RDONLY);
    saved_ = ::dup(0);
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    writeEnd_ = ends[1];
  }
  ~RedirectedInput() {
    closeWriteEnd();
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  void send(const char* bytes) { EXPECT_GT(::write(writeEnd_, bytes, 1), 0); }
  void closeWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }

 private:
  int saved_;
  int writeEnd_;
};

TEST(KeyPress, AByteOfRedirectedInputEndsThePause) {
  RedirectedInput input;
  input.send("x");
  EXPECT_TRUE(makeRealKeyPress()->waitForKey(std::chrono::seconds(5)));
}

// The test of the pause itself: without a key it lasts its whole time.
TEST(KeyPress, EndOfInputIsNoKeyAndThePauseRunsItsTime) {
  RedirectedInput input;
  input.closeWriteEnd();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(makeRealKeyPress()->waitForKey(std::chrono::milliseconds(300)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

TEST(KeyPress, NoInputWaitsTheWholeTime) {
  RedirectedInput input;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(makeRealKeyPress()->waitForKey(std::chrono::milliseconds(300)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

}  // namespace
}  // namespace vandrel
