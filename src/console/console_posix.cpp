#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/plain_console.hpp"
#include "console/terminal_console.hpp"
#include "platform/process.hpp"

namespace vandrel {

namespace {

// What a signal's handler must undo before the run ends by it: the terminal's modes while the
// final pause reads a key, and the colours of the status screen.
termios savedModes;
volatile std::sig_atomic_t modesChanged = 0;
volatile std::sig_atomic_t screenColoured = 0;

void restoreTerminal() {
  if (modesChanged) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  if (screenColoured) {
    static const char kResetLine[] = "\x1b[0m\r\n";
    ssize_t ignored = ::write(STDOUT_FILENO, kResetLine, sizeof kResetLine - 1);
    (void)ignored;
  }
}

// Whether this process's group owns the terminal on fd: a background job that touched it would
// be stopped by the system.
bool ownsTerminal(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  return foreground == -1 || foreground == ::getpgrp();
}

// A terminal too small for the 80 by 25 screen gets plain lines instead; one that does not
// tell its size is taken as large enough.
bool fitsTheScreen(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return true;
  return size.ws_col >= 80 && size.ws_row >= 25;
}

class PosixKeyPress : public KeyPress {
 public:
  bool waitForKey(std::chrono::milliseconds limit) override {
    auto deadline = std::chrono::steady_clock::now() + limit;
    if (!::isatty(STDIN_FILENO)) return waitOnInput(deadline);
    if (ownsTerminal(STDIN_FILENO)) return waitOnTerminal(deadline);
    // A background job reads no key: the pause runs its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(remainingMs(deadline)));
    return false;
  }

 private:
  static int remainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  }

  // A single key, read without waiting for Enter and without echo.
  static bool waitOnTerminal(std::chrono::steady_clock::time_point deadline) {
    termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return waitOnInput(deadline);
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    savedModes = saved;
    modesChanged = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    bool pressed = waitOnInput(deadline);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    modesChanged = 0;
    return pressed;
  }

  // Any byte that can be read counts as a key; the end of the input is none.
  static bool waitOnInput(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      int left = remainingMs(deadline);
      if (left == 0) return false;
      pollfd input{STDIN_FILENO, POLLIN, 0};
      int ready = ::poll(&input, 1, left);
      if (ready == 0) return false;
      if (ready < 0) continue;
      if (input.revents & POLLIN) {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) == 1) return true;
      }
      // End of input, or no input at all: sit out the rest of the time.
      std::this_thread::sleep_for(std::chrono::milliseconds(remainingMs(deadline)));
      return false;
    }
  }
};

}  // namespace

ScreenBytes localeScreenBytes() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset != nullptr ? codeset : "";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "UTF-8" || name == "UTF8") return ScreenBytes::Utf8;
  if (name == "IBM437" || name == "CP437") return ScreenBytes::Cp437;
  return ScreenBytes::Ascii;
}

std::unique_ptr<Console> makeRealConsole(ScreenBytes bytes) {
  if (bytes == ScreenBytes::None) return std::make_unique<QuietConsole>();
  // Output nobody reads any more (a node whose caller hung up, a closed pipe) is dropped; the
  // run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  // A background job writes to the terminal all the same rather than being stopped for it.
  std::signal(SIGTTOU, SIG_IGN);
  atEndBySignal(restoreTerminal);
  if (bytes == ScreenBytes::FromLocale) bytes = localeScreenBytes();
  // Each piece the console hands over ends between two characters and goes out in one write: a
  // buffer of the C library's would cut it at its own size, inside a character, which a board
  // that decodes each read on its own would show as two wrong ones.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (::isatty(STDOUT_FILENO) && fitsTheScreen(STDOUT_FILENO)) {
    screenColoured = 1;
    return std::make_unique<TerminalConsole>(stdout, bytes);
  }
  return std::make_unique<PlainConsole>(stdout, bytes);
}

bool terminalOnStandardOutput() {
  return ::isatty(STDOUT_FILENO) != 0;
}

std::unique_ptr<KeyPress> makeRealKeyPress(ScreenBytes bytes) {
  if (bytes == ScreenBytes::None) return std::make_unique<NoPause>();
  return std::make_unique<PosixKeyPress>();
}

}  // namespace vandrel
