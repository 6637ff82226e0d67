#include "run/bulletin_phase.hpp"

#include <algorithm>

#include "console/cursor.hpp"

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/rip_scene.hpp"
#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "history/history_files.hpp"
#include "primitives/cp437.hpp"
#include "primitives/failure.hpp"
#include "run/error_trap.hpp"
#include "run/exits.hpp"

namespace vandrel {

namespace {

History& historyOf(Run& run, BulletinVariant variant) {
  return run.historyFor(hasNodeColumn(variant));
}

// A new bulletin is made in the case the configuration writes its name in.
const std::string& writtenNameOf(const OutputFileEntry& entry) {
  return entry.writtenName.empty() ? entry.fileName : entry.writtenName;
}

// The bulletin is written beside its place, a RIP bulletin's scene first, and then put there in
// one step, so a caller never sees half of it and a failure leaves the old one whole.
void writeBulletinOf(Run& run, const OutputFileEntry& entry, BulletinVariant variant,
                     const std::string& firstLine, const std::string& secondLine,
                     const std::optional<RipScene>& scene, std::string& writingStatus) {
  Console& console = run.platform.console;
  FileSystem& fileSystem = run.platform.fileSystem;
  if (entry.fileName.empty()) fail(FailureNumber::BadFileNameOrNumber);
  TextWriter bulletin(fileSystem.startReplacing(writtenNameOf(entry), InPlace::WhenNeeded));

  showScreenText(console, kCallerRead);
  // The status line stays inside the frame; its blanks clear what a longer name left.
  int nameColumn = textEnd(kWritingFile);
  std::string name = toCp437(entry.fileName);
  std::string shown = fitInFrame(name, nameColumn);
  std::size_t room = static_cast<std::size_t>(kColumns - nameColumn) - shown.size();
  writingStatus = std::string(kWritingFile.text) + shown;
  showScreenText(console, kWritingFile, shown + std::string(std::min(name.size() + 1, room), ' '));
  if (scene) writeRipScene(fileSystem, *scene, bulletin);
  CallerLines callers{firstLine, secondLine, *historyOf(run, variant).readBack};
  LocalTime now = run.platform.clock.now();
  writeBulletin(bulletin,
                BulletinInput{entry, run.config.bbsName, callers, now, scene.has_value()});
  closeReadFiles(run);
  bulletin.close();
}

// The repeat-caller check, the bulletin and its RIP scene; Stop when the run ended on the way.
Next writeEntry(Run& run, const OutputFileEntry& entry, BulletinVariant variant,
                std::string& writingStatus) {
  TrapSubject subject{nullptr, entry.fileName};
  TrapZone writeZone =
      variant == BulletinVariant::PlainNode ? TrapZone::BadFileName : TrapZone::Logged;
  TrapZone checkZone = variant == BulletinVariant::Coded ? TrapZone::BadFileName : TrapZone::Logged;

  std::string firstLine, secondLine;
  bool repeat = false;
  auto checkRepeat = [&] {
    History& history = historyOf(run, variant);
    repeat = isRepeatCaller(*history.readBack, history.entry, firstLine, secondLine);
  };
  if (!run.historyMissing && runStep(run, checkZone, checkRepeat, subject) == Next::Stop) {
    return Next::Stop;
  }
  if (repeat) {
    runStep(run, TrapZone::Logged, [&] { exitUnchanged(run, ""); });
    return Next::Stop;
  }

  // A RIP bulletin's scene file is looked at first. A failure with it goes to the trap once the
  // bulletin's text alone has taken its place, as it would have without the scene.
  std::optional<RipScene> scene;
  std::exception_ptr sceneFailure;
  if (getsRipScene(entry)) {
    try {
      scene = ripSceneFor(run.platform.fileSystem, sceneNameFor(entry, run.config.bbsName));
    } catch (...) {
      sceneFailure = std::current_exception();
    }
  }
  auto write = [&] {
    writeBulletinOf(run, entry, variant, firstLine, secondLine, scene, writingStatus);
  };
  if (runStep(run, writeZone, write, subject) == Next::Stop) return Next::Stop;
  if (!sceneFailure) return Next::GoOn;
  return runStep(run, TrapZone::Logged, [&] { std::rethrow_exception(sceneFailure); });
}

}  // namespace

void writeBulletins(Run& run) {
  std::string writingStatus;
  for (int k = 1; k <= run.config.outputFileCount; ++k) {
    const OutputFileEntry& entry = run.config.outputFiles[static_cast<std::size_t>(k)];
    BulletinVariant variant = chooseVariant(entry);
    auto reopen = [&] {
      closeReadFiles(run);
      for (History& history : run.histories) {
        if (history.workingCopy) history.readBack.emplace(reopenWorkingCopy(*history.workingCopy));
      }
    };
    if (runStep(run, TrapZone::Logged, reopen) == Next::Stop) return;
    // A bulletin built on a history that could not be read keeps what it holds.
    if (!historyOf(run, variant).unreadable &&
        writeEntry(run, entry, variant, writingStatus) == Next::Stop) {
      return;
    }
  }
  runStep(run, TrapZone::Logged, [&] { commitRun(run, writingStatus); });
}

}  // namespace vandrel
