#pragma once

#include <memory>
#include <string_view>

// The system's own log, where a sysop looks for what ran unattended: syslog on Linux (identity
// "vandrel"), the Application event log on Windows (source "Vandrel"). A run writes one line for
// its end, and one for each note of its configuration.
namespace vandrel {

enum class Severity { Info, Warning, Error };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // Writes the line, in UTF-8; a log that cannot be reached (none in a container) takes nothing,
  // and the run goes on as ever.
  virtual void write(Severity severity, std::string_view line) = 0;
  // Whether the system has a log that takes lines, as far as it tells.
  virtual bool reachable() = 0;
};

// The machine's own log.
std::unique_ptr<SystemLog> makeRealSystemLog();

// A log that takes nothing, for a run whose configuration turns the system log off.
class NoSystemLog : public SystemLog {
 public:
  void write(Severity, std::string_view) override {}
  bool reachable() override { return false; }
};

}  // namespace vandrel
