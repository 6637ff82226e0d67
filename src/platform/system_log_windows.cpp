#include <windows.h>

#include <string>

#include "platform/system_log.hpp"

namespace vandrel {

namespace {

// One line on its way to the event log, reported from a thread of its own.
struct Report {
  HANDLE source;
  WORD type;
  std::wstring text;
};

DWORD WINAPI reportEvent(LPVOID given) {
  Report* report = static_cast<Report*>(given);
  LPCWSTR strings[] = {report->text.c_str()};
  ::ReportEventW(report->source, report->type, 0, 0, nullptr, 1, 0, strings, nullptr);
  delete report;
  return 0;
}

// A log that does not take the line within this long is left behind, and the run ends as ever.
constexpr DWORD kReportWait = 5000;

// The Application event log, source "Vandrel": no installer need register the source, the Event
// Viewer shows the line all the same (with a note that it knows no description of the source).
class EventLog : public SystemLog {
 public:
  ~EventLog() override {
    if (source_ != nullptr && !stalled_) ::DeregisterEventSource(source_);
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
    if (stalled_) return;
    auto* report = new Report{source_, type, std::move(wide)};
    HANDLE thread = ::CreateThread(nullptr, 0, reportEvent, report, 0, nullptr);
    if (thread == nullptr) {
      delete report;
      return;
    }
    // The event log's service may not answer (stopped, or busy): the run never waits on it long.
    stalled_ = ::WaitForSingleObject(thread, kReportWait) != WAIT_OBJECT_0;
    ::CloseHandle(thread);
  }

  bool reachable() override {
    if (source_ == nullptr) source_ = ::RegisterEventSourceW(nullptr, L"Vandrel");
    return source_ != nullptr;
  }

 private:
  HANDLE source_ = nullptr;
  bool stalled_ = false;  // a line is still on its way: the source stays registered for it
};

}  // namespace

std::unique_ptr<SystemLog> makeRealSystemLog() {
  return std::make_unique<EventLog>();
}

}  // namespace vandrel
