// launch [--hold FILE] CODE PROGRAM [ARGUMENT...]: runs PROGRAM with this process's standard
// input, output and error, writes the exit code Windows gives for it to the file CODE, and ends
// with that code. With --hold, FILE is held open meanwhile as a board that shows it to a caller
// does: reading and writing shared, deleting and renaming not. A Windows test tool only: on a busy
// machine wine's server now and then kills a program's Linux process (SIGKILL) when it is slow to
// go after the program has ended, which turns the exit status that the shell sees into 137; the
// code in CODE is the one the program ended with.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as CreateProcess's command line spells it, for the program to read back unchanged.
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote, and the quote itself, are escaped; others stand as they are.
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');  // before the closing quote
  return text + L"\"";
}

HANDLE inherited(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;  // the argument that names the code's file
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc > 2 && std::wstring(argv[1]) == L"--hold") {
    held = ::CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    first = 3;
  }
  if (argc < first + 2) return 2;
  std::wstring command;
  for (int i = first + 1; i < argc; ++i) {
    if (i > first + 1) command += L' ';
    command += quoted(argv[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inherited(STD_INPUT_HANDLE);
  startup.hStdOutput = inherited(STD_OUTPUT_HANDLE);
  startup.hStdError = inherited(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // On a busy machine wine now and then loses a new process before its program starts (error
  // 1359, ERROR_INTERNAL_ERROR: the process ended before it was set up); none of the program ran,
  // so it is started again.
  DWORD error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process)) {
      error = 0;
      break;
    }
    error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
    std::fprintf(stderr, "launch: wine lost the new process before it started; again\n");
  }
  if (error != 0) {
    // Told on standard output, which the test shows: its standard error goes nowhere.
    std::printf("launch: CreateProcess failed with error %lu\n", static_cast<unsigned long>(error));
    return 4;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  if (FILE* file = ::_wfopen(argv[first], L"wb")) {
    std::fprintf(file, "%lu\n", static_cast<unsigned long>(code));
    std::fclose(file);
  }
  return static_cast<int>(code);
}
