#include <windows.h>

#include <string>

#include "platform/system_log.hpp"

namespace vandrel {

namespace {

// The Application event log, source "Vandrel": no installer need register the source, the Event
// Viewer shows the line all the same (with a note that it knows no description of the source).
class EventLog : public SystemLog {
 public:
  ~EventLog() override {
    if (source_ != nullptr) ::DeregisterEventSource(source_);
  }
  void write(Severity severity, std::string_view line) override {
    if (!reachable()) return;
    int length =
        ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                          length);
    WORD type = severity == Severity::Error     ? EVENTLOG_ERROR_TYPE
                : severity == Severity::Warning ? EVENTLOG_WARNING_TYPE
                                                : EVENTLOG_INFORMATION_TYPE;
    LPCWSTR strings[] = {wide.c_str()};
    ::ReportEventW(source_, type, 0, 0, nullptr, 1, 0, strings, nullptr);
  }

  bool reachable() override {
    if (source_ == nullptr) source_ = ::RegisterEventSourceW(nullptr, L"Vandrel");
    return source_ != nullptr;
  }

 private:
  HANDLE source_ = nullptr;
};

}  // namespace

std::unique_ptr<SystemLog> makeRealSystemLog() {
  return std::make_unique<EventLog>();
}

}  // namespace vandrel
