#include "run/call_log_phase.hpp"

#include "bulletin/templates.hpp"
#include "history/entries.hpp"

namespace vandrel {

namespace {

bool templateShowsLoggedField(FileSystem& fileSystem, const OutputFileEntry& entry) {
  if (entry.templateFile.empty() || entry.language == Language::Json) return false;
  try {
    return showsLoggedField(readTemplateFile(fileSystem, entry.templateFile));
  } catch (const Failure&) {
    return false;  // the bulletin's own step fails with it
  }
}

// Writes the log again without what lies past its bound, in one step as a history is replaced.
void pruneCallLog(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  TextWriter to(fileSystem.startReplacing(run.board.calls, InPlace::Never));
  {
    // Closed before the new log takes its place: Windows replaces no file held open.
    TextReader from(fileSystem.openForReading(run.board.calls));
    writePrunedCallLog(from, to, *run.callLog, run.config.callLog, 1);  // the run's own call
  }
  to.finish();
  to.close();
}

}  // namespace

bool keepsCallLog(FileSystem& fileSystem, const Configuration& config) {
  switch (config.callLog.keep) {
    case CallLogBound::Keep::Always:
      return true;
    case CallLogBound::Keep::Never:
      return false;
    case CallLogBound::Keep::WhenNeeded:
      break;
  }
  // A network's feeds tell each call's full time, which the log keeps.
  if (usesNetwork(config)) return true;
  for (const OutputFileEntry& entry : config.outputFiles) {
    if (entry.language == Language::Html || entry.language == Language::Json) return true;
    if (templateShowsLoggedField(fileSystem, entry)) return true;
  }
  return false;
}

CallLog readCallLogOf(FileSystem& fileSystem, const BoardFiles& board, const Configuration& config,
                      const LocalTime& now) {
  if (!fileSystem.fileExists(board.calls)) return emptyCallLog(now);
  TextReader file(fileSystem.openForReading(board.calls));
  return readCallLog(file, now, config.callLog, config.numKeep.value_or(kCallsAtHand));
}

Next readCallLogPhase(Run& run) {
  run.keepsCalls = keepsCallLog(run.platform.fileSystem, run.config);
  if (!run.keepsCalls) return Next::GoOn;
  LocalTime now = run.platform.clock.now();
  if (!run.options.rebuild) {
    // The time and date as the histories hold them, the moment in full, and the caller's letters
    // as the drop file wrote them.
    HistoryFieldViews entry =
        historyFieldsOf(run.histories[indexOf(HistoryPair::Plain)].entry, false);
    run.call = LoggedCall{.when = isoTimeText(now),
                          .time = std::string(entry.time),
                          .date = std::string(entry.date),
                          .node = run.caller.nodeUtf8,
                          .name = run.caller.userNameUtf8,
                          .location = run.caller.callingFromUtf8,
                          .format = run.caller.format};
  }
  auto read = [&] {
    run.callLog = readCallLogOf(run.platform.fileSystem, run.board, run.config, now);
  };
  if (runStep(run, TrapZone::LoggedGoesOn, read) == Next::GoOn && !run.options.rebuild) {
    countCall(*run.callLog, run.call);
  }
  return Next::GoOn;
}

bool logTheCall(Run& run, CallKind kind) {
  if (!run.keepsCalls || run.options.rebuild || !run.callerRead) return true;
  run.call.kind = kind;
  auto append = [&] {
    TextWriter log(run.platform.fileSystem.openForAppending(run.board.calls));
    // A line a crash left without its end gets one first, so this line stands whole on its own.
    log.writeBytes((log.startsALine() ? "" : "\n") + callLogLine(run.call));
    log.close();  // the line goes to the file in one write
  };
  if (runStep(run, TrapZone::LoggedGoesOn, append) != Next::GoOn) return false;
  if (run.callLog && run.callLog->pruneDue) {
    runStep(run, TrapZone::LoggedGoesOn, [&] { pruneCallLog(run); });
  }
  return true;
}

}  // namespace vandrel
