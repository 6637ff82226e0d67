#include "run/error_trap.hpp"

#include <exception>
#include <new>

#include "console/screen_texts.hpp"
#include "history/history_files.hpp"
#include "platform/clock.hpp"
#include "run/run_log.hpp"
#include "run/run_state.hpp"
#include "text/cp437.hpp"

namespace vandrel {

namespace {

// The route of the failed step's zone, and how the run goes on.
Next takeRoute(Run& run, TrapZone zone, const TrapSubject& subject, const Failure& failure) {
  Console& console = run.platform.console;
  switch (zone) {
    case TrapZone::ConfigurationMissing: {
      std::string message =
          std::string(screenText(Shown::ConfigNotFound).text) + toCp437(run.configFileName) + " !!";
      console.printLine(message);
      stopRun(run, toUtf8(message), failure.detail);
      return Next::Stop;
    }
    case TrapZone::DropFileMissing:
      console.printLine(screenText(Shown::NoDropFile).text);
      // The file DROPFILE= names is not there: which file that is.
      if (!run.config.dropFile.empty()) console.printLine("  " + toCp437(failure.detail));
      stopRun(run, screenText(Shown::NoDropFile).text, failure.detail, Outcome::Kind::Failed);
      return Next::Stop;
    case TrapZone::HistoryMissing:
      run.historyMissing = true;
      if (failure.number == FailureNumber::FileNotFound) return Next::GivenUp;  // the first run
      // There but unreadable: shown and logged; the other history and its bulletins go on.
      if (subject.history != nullptr) {
        subject.history->unreadable =
            "Error " + std::to_string(failureCode(failure.number)) + ": " + failure.detail;
      }
      console.printLine(errorLine(failure.number, run.platform.clock));
      logFailure(run, failure);
      return Next::GivenUp;
    case TrapZone::BadFileName: {
      std::string message =
          std::string(screenText(Shown::BadFileName).text) + toCp437(subject.bulletin) + "!!";
      console.moveCursor(screenText(Shown::BadFileName).row, screenText(Shown::BadFileName).column);
      console.printLine(message);
      // The working copies and the bulletins written so far are given up; none took its place.
      closeAllFiles(run);
      stopRun(run, toUtf8(message), failure.detail);
      return Next::Stop;
    }
    case TrapZone::LoggedGoesOn:
      run.lastGivenUp =
          "Error " + std::to_string(failureCode(failure.number)) + ": " + failure.detail;
      console.printLine(errorLine(failure.number, run.platform.clock));
      logFailure(run, failure);
      return Next::GivenUp;
    case TrapZone::Logged: {
      console.printLine(errorLine(failure.number, run.platform.clock));
      // Given up, never flushed: a full disk fails nothing more on the way to the log. What the
      // commit's record names stays, for the next run to put in place.
      closeAllFiles(run);
      std::string said =
          "Error " + std::to_string(failureCode(failure.number)) + ": " + failure.detail;
      // The screen's words: a message of the step's own that it showed before it failed, else the
      // error line.
      std::vector<std::string> shown = run.outcome.said;
      if (shown.empty()) {
        shown = {"Error  " + std::to_string(failureCode(failure.number)) + "  occurred"};
      }
      run.outcome = Outcome{
          run.renamesBegun ? Outcome::Kind::RecordedInPart : Outcome::Kind::Failed, Severity::Error,
          run.renamesBegun ? "recorded in part: " + said + "; the next run puts the rest in place"
                           : "not recorded: " + said,
          shown, failure.detail};
      logFailure(run, failure);
      return Next::Stop;
    }
  }
  return Next::Stop;
}

Failure failureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return Failure{FailureNumber::OutOfMemory, "not enough memory"};
  } catch (const std::exception& other) {
    return Failure{FailureNumber::DeviceIo, other.what()};
  } catch (...) {
    return Failure{FailureNumber::DeviceIo, "an unexpected failure"};
  }
}

// The trap itself failed: neither error log took the line. Where the system log takes the run's
// line, that line says it all; else a short report, and the run ends at once.
void reportFatal(Run& run, const Failure& first, const Failure& second) {
  run.outcome.text += "; no error log took it: Error " +
                      std::to_string(failureCode(second.number)) + ": " + second.detail;
  if (systemLogTakes(run)) return;
  try {
    run.platform.console.printLine(std::string(screenText(Shown::FatalStart).text) +
                                   std::to_string(failureCode(second.number)) +
                                   std::string(screenText(Shown::FatalMiddle).text) +
                                   std::to_string(failureCode(first.number)) +
                                   std::string(screenText(Shown::FatalEnd).text));
  } catch (...) {
    // Nothing more can be shown.
  }
}

}  // namespace

Next trapFailure(Run& run, TrapZone zone, const TrapSubject& subject, std::exception_ptr error) {
  Failure failure = failureOf(error);
  run.trapped.push_back(TrappedFailure{zone, failure.number});
  try {
    return takeRoute(run, zone, subject, failure);
  } catch (...) {
    run.fatal = true;
    reportFatal(run, failure, failureOf(std::current_exception()));
    return Next::Stop;
  }
}

}  // namespace vandrel
