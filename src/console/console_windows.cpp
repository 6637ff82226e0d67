#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console/console.hpp"
#include "console/plain_console.hpp"
#include "console/terminal_console.hpp"

namespace vandrel {

namespace {

// The console in virtual-terminal mode with output in the chosen bytes (UTF-8 unless told
// otherwise), given back as found at the end.
class WindowsTerminalConsole : public TerminalConsole {
 public:
  WindowsTerminalConsole(HANDLE out, DWORD savedMode, ScreenBytes bytes)
      : TerminalConsole(stdout, bytes),
        out_(out),
        savedMode_(savedMode),
        savedCodePage_(::GetConsoleOutputCP()) {
    ::SetConsoleMode(out_,
                     savedMode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT);
    if (bytes != ScreenBytes::Ascii)
      ::SetConsoleOutputCP(bytes == ScreenBytes::Cp437 ? 437 : CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
  }
  ~WindowsTerminalConsole() override {
    std::fflush(stdout);
    ::SetConsoleOutputCP(savedCodePage_);
    ::SetConsoleMode(out_, savedMode_);
  }

 private:
  HANDLE out_;
  DWORD savedMode_;
  UINT savedCodePage_;
};

class WindowsKeyPress : public KeyPress {
 public:
  bool waitForKey(std::chrono::milliseconds limit) override {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    DWORD mode;
    if (in != nullptr && in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode)) {
      return waitOnConsole(in, deadline);
    }
    return waitOnInput(in, deadline);
  }

 private:
  static DWORD left(ULONGLONG deadline) {
    ULONGLONG now = ::GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
  }

  // A key pressed on the console; other console events are passed over.
  static bool waitOnConsole(HANDLE in, ULONGLONG deadline) {
    for (DWORD wait; (wait = left(deadline)) > 0;) {
      if (::WaitForSingleObject(in, wait) != WAIT_OBJECT_0) return false;
      INPUT_RECORD record;
      DWORD read = 0;
      if (!::ReadConsoleInputW(in, &record, 1, &read) || read == 0) continue;
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
    }
    return false;
  }

  struct Reader {
    HANDLE input;
    HANDLE gotByte;  // set once a byte has been read
  };

  static DWORD WINAPI readOneByte(LPVOID argument) {
    auto* reader = static_cast<Reader*>(argument);
    char byte;
    DWORD read = 0;
    if (::ReadFile(reader->input, &byte, 1, &read, nullptr) && read == 1)
      ::SetEvent(reader->gotByte);
    return 0;
  }

  // Any byte of redirected input counts as a key; its end is none. A pipe cannot be waited on,
  // so a thread of its own reads it while this one waits.
  static bool waitOnInput(HANDLE in, ULONGLONG deadline) {
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
      ::Sleep(left(deadline));
      return false;
    }
    // The reader may outlive the wait; it ends with the process.
    static Reader reader{in, ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = ::CreateThread(nullptr, 0, readOneByte, &reader, 0, nullptr);
    if (thread == nullptr) {
      ::Sleep(left(deadline));
      return false;
    }
    ::CloseHandle(thread);
    return ::WaitForSingleObject(reader.gotByte, left(deadline)) == WAIT_OBJECT_0;
  }
};

}  // namespace

// A Windows console shows UTF-8 once it is told to.
ScreenBytes localeScreenBytes() {
  return ScreenBytes::Utf8;
}

std::unique_ptr<Console> makeRealConsole(ScreenBytes bytes) {
  if (bytes == ScreenBytes::None) return std::make_unique<QuietConsole>();
  if (bytes == ScreenBytes::FromLocale) bytes = localeScreenBytes();
  // Each piece the console hands over ends between two characters and goes out in one write: a
  // buffer of the C library's would cut it at its own size, inside a character, which a board
  // that decodes each read on its own would show as two wrong ones.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode) &&
      ::GetConsoleScreenBufferInfo(out, &info)) {
    // A window too small for the 80 by 25 screen gets plain lines instead.
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns >= 80 && rows >= 25) {
      return std::make_unique<WindowsTerminalConsole>(out, mode, bytes);
    }
  }
  return std::make_unique<PlainConsole>(stdout, bytes);
}

bool terminalOnStandardOutput() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode)) return false;
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::unique_ptr<KeyPress> makeRealKeyPress(ScreenBytes bytes) {
  if (bytes == ScreenBytes::None) return std::make_unique<NoPause>();
  return std::make_unique<WindowsKeyPress>();
}

}  // namespace vandrel
