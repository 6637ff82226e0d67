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

TextReader& workingCopyOf(Run& run, BulletinVariant variant) {
  return hasNodeColumn(variant) ? *run.files.readCopy2 : *run.files.readCopy1;
}

const std::string& newEntryOf(Run& run, BulletinVariant variant) {
  return hasNodeColumn(variant) ? run.entries.node : run.entries.plain;
}

// A new bulletin is made in the case the configuration writes its name in.
const std::string& writtenNameOf(const OutputFileEntry& entry) {
  return entry.writtenName.empty() ? entry.fileName : entry.writtenName;
}

// The bulletin is written beside its place and then put there in one step, so a caller never
// sees half of it and a failure leaves the old one whole.
void writeBulletinOf(Run& run, const OutputFileEntry& entry, BulletinVariant variant,
                     const std::string& firstLine, const std::string& secondLine) {
  Console& console = run.platform.console;
  FileSystem& fileSystem = run.platform.fileSystem;
  if (entry.fileName.empty()) fail(FailureNumber::BadFileNameOrNumber);
  // A RIP bulletin's text goes behind its scene at once: only the whole needs the disk.
  WriteBack writeBack = getsRipScene(entry) ? WriteBack::AtClose : WriteBack::Early;
  TextWriter bulletin(
      fileSystem.startReplacing(writtenNameOf(entry), InPlace::WhenNeeded, writeBack));

  showScreenText(console, kCallerRead);
  // The status line stays inside the frame; its blanks clear what a longer name left.
  int nameColumn = textEnd(kWritingFile);
  std::string name = toCp437(entry.fileName);
  std::string shown = fitInFrame(name, nameColumn);
  std::size_t room = static_cast<std::size_t>(kColumns - nameColumn) - shown.size();
  run.writingStatus = std::string(kWritingFile.text) + shown;
  showScreenText(console, kWritingFile, shown + std::string(std::min(name.size() + 1, room), ' '));
  CallerLines callers{firstLine, secondLine, workingCopyOf(run, variant)};
  LocalTime now = run.platform.clock.now();
  writeBulletin(bulletin, BulletinInput{entry, run.config.bbsName, callers, now});
  closeReadFiles(run.files);
  if (getsRipScene(entry)) {
    bulletin.flush();
    run.ripText.emplace(std::move(bulletin));  // whole; it takes its place with its scene
  } else {
    bulletin.close();
  }
}

// A bulletin built on a history that could not be read keeps what it holds.
bool builtOnUnreadableHistory(const Run& run, BulletinVariant variant) {
  return run.history.unreadable(hasNodeColumn(variant) ? HistoryPair::Node : HistoryPair::Plain);
}

// The repeat-caller check, the bulletin and its RIP scene; Stop when the run ended on the way.
Next writeEntry(Run& run, const OutputFileEntry& entry, BulletinVariant variant) {
  TrapZone writeZone =
      variant == BulletinVariant::PlainNode ? TrapZone::BadFileName : TrapZone::Logged;
  TrapZone checkZone = variant == BulletinVariant::Coded ? TrapZone::BadFileName : TrapZone::Logged;

  std::string firstLine, secondLine;
  bool repeat = false;
  auto checkRepeat = [&] {
    TextReader& copy = workingCopyOf(run, variant);
    repeat = isRepeatCaller(copy, newEntryOf(run, variant), firstLine, secondLine);
  };
  if (!run.history.missing && runStep(run, checkZone, checkRepeat) == Next::Stop) {
    return Next::Stop;
  }
  if (repeat) {
    runStep(run, TrapZone::Logged, [&] { exitUnchanged(run, ""); });
    return Next::Stop;
  }

  auto write = [&] { writeBulletinOf(run, entry, variant, firstLine, secondLine); };
  if (runStep(run, writeZone, write) == Next::Stop) return Next::Stop;
  if (!getsRipScene(entry)) return Next::GoOn;
  auto scene = [&] {
    FileSystem& fileSystem = run.platform.fileSystem;
    if (prependRipScene(fileSystem, writtenNameOf(entry), run.config.bbsName, *run.ripText)) {
      run.ripText.reset();  // the text went into the bulletin behind its scene
    }
  };
  if (runStep(run, TrapZone::Logged, scene) == Next::Stop) return Next::Stop;
  // Without its scene the text takes the bulletin's place as it is.
  return runStep(run, writeZone, [&] { closeFile(run.ripText); });
}

}  // namespace

void writeBulletins(Run& run) {
  for (;;) {
    const OutputFileEntry& entry =
        run.config.outputFiles[static_cast<std::size_t>(run.outputFileIndex)];
    BulletinVariant variant = chooseVariant(entry);
    run.bulletinName = entry.fileName;
    auto reopen = [&] {
      closeReadFiles(run.files);
      run.files.readCopy1.emplace(reopenWorkingCopy(*run.files.workingCopy1));
      run.files.readCopy2.emplace(reopenWorkingCopy(*run.files.workingCopy2));
    };
    if (runStep(run, TrapZone::Logged, reopen) == Next::Stop) return;
    if (!builtOnUnreadableHistory(run, variant) && writeEntry(run, entry, variant) == Next::Stop) {
      return;
    }
    ++run.outputFileIndex;
    if (run.outputFileIndex > run.config.outputFileCount) break;
  }
  runStep(run, TrapZone::Logged, [&] { commitRun(run); });
}

}  // namespace vandrel
