#include <sys/stat.h>
#include <syslog.h>

#include <string>

#include "platform/system_log.hpp"

namespace vandrel {

namespace {

class Syslog : public SystemLog {
 public:
  // Opened at the first line, so that a run whose log is off never connects to it.
  ~Syslog() override {
    if (open_) ::closelog();
  }
  void write(Severity severity, std::string_view line) override {
    if (!open_) {
      ::openlog("vandrel", LOG_PID, LOG_USER);
      open_ = true;
    }
    int priority = severity == Severity::Error     ? LOG_ERR
                   : severity == Severity::Warning ? LOG_WARNING
                                                   : LOG_INFO;
    std::string text(line);
    ::syslog(priority, "%s", text.c_str());
  }

  // The C library's syslog says nothing of a log it could not reach: its socket tells.
  bool reachable() override {
    struct stat info;
    return ::stat("/dev/log", &info) == 0 && S_ISSOCK(info.st_mode);
  }

 private:
  bool open_ = false;
};

}  // namespace

std::unique_ptr<SystemLog> makeRealSystemLog() {
  return std::make_unique<Syslog>();
}

}  // namespace vandrel
