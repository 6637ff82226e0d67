#include "run/run_log.hpp"

#include "files/text_file.hpp"
#include "platform/clock.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

std::string atTime(Clock& clock) {
  LocalTime now = clock.now();
  return "at " + timeText(now) + " on " + dateText(now);
}

void appendTo(Run& run, const BoardFiles& board, const std::string& lines) {
  TextWriter log(run.platform.fileSystem.openForAppending(board.log));
  log.writeBytes(lines);
  log.close();  // the lines go to the file in one write
}

// The lines go to the log beside the histories (the run's own folder's until the configuration
// names another); when that cannot be written (a share gone away), to the log of the run's own
// folder, so that every failure leaves a line somewhere.
void appendToErrorLog(Run& run, const std::string& lines) {
  if (run.board.folder.empty()) {
    appendTo(run, boardFilesIn(""), lines);
    return;
  }
  try {
    appendTo(run, run.board, lines);
  } catch (const Failure&) {
    appendTo(run, boardFilesIn(""), lines);
  }
}

// A text from outside for the system log, in UTF-8, its control characters made blanks.
std::string forSystemLog(std::string_view cp437) {
  return withoutControls(toUtf8(cp437));
}

// The second line of a failure: what failed and why, in code page 437, with no control character
// of a name or a line from outside in it.
std::string detailLine(std::string_view detail) {
  return "  " +
         (detail.empty() ? std::string("no more is known") : toCp437(withoutControls(detail))) +
         "\r\n";
}

}  // namespace

std::string errorLine(FailureNumber number, Clock& clock) {
  return "Error  " + std::to_string(failureCode(number)) + "  occurred " + atTime(clock) + "!!";
}

void logFailure(Run& run, const Failure& failure) {
  appendToErrorLog(
      run, errorLine(failure.number, run.platform.clock) + "\r\n" + detailLine(failure.detail));
}

void logStop(Run& run, std::string_view what, std::string_view detail) {
  appendToErrorLog(run, "Stopped " + atTime(run.platform.clock) + ": " + withoutControls(what) +
                            "\r\n" + detailLine(detail));
}

void stopRun(Run& run, std::string_view what, std::string_view detail, Outcome::Kind kind) {
  run.outcome = Outcome{kind,
                        Severity::Error,
                        "not recorded: " + std::string(what) +
                            (detail.empty() ? "" : " (" + std::string(detail) + ")"),
                        {std::string(what)},
                        std::string(detail)};
  logStop(run, toCp437(what), detail);
}

void logNote(Run& run, std::string_view note) {
  std::string clean = withoutControls(note);
  appendToErrorLog(run, "Note " + atTime(run.platform.clock) + ": " + toCp437(clean) + "\r\n");
  if (systemLogTakes(run)) run.platform.systemLog.write(Severity::Warning, "note: " + clean);
}

bool systemLogTakes(Run& run) {
  return run.config.systemLog && run.platform.systemLog.reachable();
}

void logOutcome(Run& run) {
  if (!run.config.systemLog) return;
  std::string who = run.callerRead ? "node " + forSystemLog(run.caller.node) + ", \"" +
                                         forSystemLog(run.caller.userName) + "\""
                                   : "no caller read";
  std::string line = who + ": " + run.outcome.text + "; configuration " +
                     run.platform.fileSystem.fullName(run.configFile);
  run.platform.systemLog.write(run.outcome.severity, withoutControls(line));
}

}  // namespace vandrel
