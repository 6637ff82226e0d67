#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "platform/process.hpp"

namespace vandrel {

void guardProcess() {
  // No dialog box that waits for a click on a machine nobody watches.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

std::vector<std::string> commandWords(int, char**) {
  // The words as typed, not as the ANSI code page could spell them.
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  for (int i = 1; words != nullptr && i < count; ++i) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), length, nullptr, nullptr);
    utf8.push_back(word);
  }
  ::LocalFree(words);
  return utf8;
}

RunUser takeOnFolderOwner() {
  return {};
}

// Windows sends no hang-up signal to a console program; Ctrl-C ends it at once.
void atEndBySignal(void (*)()) {}
int noteScratchFile(int, const std::string&) {
  return -1;
}
void forgetScratchFile(int) {}

}  // namespace vandrel
