#include "run/error_trap.hpp"

#include <exception>
#include <new>

#include "console/screen_texts.hpp"
#include "history/history_files.hpp"
#include "primitives/clock.hpp"
#include "primitives/cp437.hpp"
#include "primitives/text_file.hpp"
#include "run/run_state.hpp"

namespace vandrel {

namespace {

void appendTo(Run& run, const BoardFiles& board, FailureNumber number) {
  TextWriter log(run.platform.fileSystem.openForAppending(board.log));
  log.writeTextLine(errorLine(number, run.platform.clock));
  log.close();  // the line goes to the file in one write
}

// The line goes to the log beside the histories; when that cannot be written (a share gone
// away), to the log of the run's own folder, so that every failure leaves a line somewhere.
void appendToErrorLog(Run& run, FailureNumber number) {
  try {
    appendTo(run, run.board, number);
  } catch (const Failure&) {
    if (run.board.folder.empty()) throw;
    appendTo(run, boardFilesIn(""), number);
  }
}

// The route of the failed step's zone, and how the run goes on.
Next takeRoute(Run& run, TrapZone zone, const TrapSubject& subject, FailureNumber number) {
  Console& console = run.platform.console;
  switch (zone) {
    case TrapZone::ConfigurationMissing:
      console.printLine(std::string(kConfigNotFound) + toCp437(run.configFileName) + " !!");
      return Next::Stop;
    case TrapZone::DropFileMissing:
      console.printLine(kNoDropFile);
      return Next::Stop;
    case TrapZone::HistoryMissing: {
      run.historyMissing = true;
      if (number == FailureNumber::FileNotFound) return Next::GivenUp;  // the first run
      // There but unreadable: shown and logged; the other history and its bulletins go on.
      if (subject.history != nullptr) subject.history->unreadable = true;
      console.printLine(errorLine(number, run.platform.clock));
      appendToErrorLog(run, number);
      return Next::GivenUp;
    }
    case TrapZone::BadFileName:
      console.moveCursor(kBadFileName.row, kBadFileName.column);
      console.printLine(std::string(kBadFileName.text) + toCp437(subject.bulletin) + "!!");
      // The working copies are given up; the bulletin being written never took the old one's
      // place.
      closeAllFiles(run);
      return Next::Stop;
    case TrapZone::Logged:
      console.printLine(errorLine(number, run.platform.clock));
      // Given up, never flushed: a full disk fails nothing more on the way to the log.
      closeAllFiles(run);
      appendToErrorLog(run, number);
      return Next::Stop;
  }
  return Next::Stop;
}

FailureNumber numberOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Failure& failure) {
    return failure.number;
  } catch (const std::bad_alloc&) {
    return FailureNumber::OutOfMemory;
  } catch (...) {
    return FailureNumber::DeviceIo;
  }
}

// The trap itself failed: a short report, and the run ends at once.
void reportFatal(Run& run, FailureNumber first, FailureNumber second) {
  try {
    run.platform.console.printLine(std::string(kFatalStart) + std::to_string(failureCode(second)) +
                                   std::string(kFatalMiddle) + std::to_string(failureCode(first)) +
                                   std::string(kFatalEnd));
  } catch (...) {
    // Nothing more can be shown.
  }
}

}  // namespace

std::string errorLine(FailureNumber number, Clock& clock) {
  LocalTime now = clock.now();
  return "Error  " + std::to_string(failureCode(number)) + "  occurred at " + timeText(now) +
         " on " + dateText(now) + "!!";
}

Next trapFailure(Run& run, TrapZone zone, const TrapSubject& subject, std::exception_ptr failure) {
  FailureNumber number = numberOf(failure);
  run.trapped.push_back(TrappedFailure{zone, number});
  try {
    return takeRoute(run, zone, subject, number);
  } catch (...) {
    run.fatal = true;
    reportFatal(run, number, numberOf(std::current_exception()));
    return Next::Stop;
  }
}

}  // namespace vandrel
