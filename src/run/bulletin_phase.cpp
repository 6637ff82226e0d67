#include "run/bulletin_phase.hpp"

#include <algorithm>

#include "console/cursor.hpp"

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/rip_scene.hpp"
#include "bulletin/templates.hpp"
#include "console/screen_texts.hpp"
#include "console/status_screen.hpp"
#include "failure/failure.hpp"
#include "history/entries.hpp"
#include "history/history_files.hpp"
#include "run/error_trap.hpp"
#include "run/exits.hpp"
#include "run/run_log.hpp"
#include "text/cp437.hpp"

namespace vandrel {

namespace {

History& historyOf(Run& run, BulletinVariant variant) {
  return run.historyFor(hasNodeColumn(variant));
}

// A new bulletin is made in the case the configuration writes its name in; a place an earlier
// line named already keeps that line's name, as names are found whatever their case.
const std::string& writtenNameOf(Run& run, const OutputFileEntry& entry) {
  const std::string& written = entry.writtenName.empty() ? entry.fileName : entry.writtenName;
  std::optional<std::string> place = run.platform.fileSystem.placeOf(written);
  if (!place) return written;
  return run.bulletinNames.try_emplace(*place, written).first->second;
}

// The status line of the bulletin, inside the frame, its blanks clearing what a longer name left;
// the same without its blanks, as the commit shows it once done.
std::string showWritingFile(Run& run, const std::string& shownName) {
  Console& console = run.platform.console;
  showScreenText(console, screenText(run.options.rebuild ? Shown::Rebuilt : Shown::CallerRead));
  int nameColumn = textEnd(screenText(Shown::WritingFile));
  std::string name = toCp437(shownName);
  std::string shown = fitInFrame(name, nameColumn);
  std::size_t room = static_cast<std::size_t>(kColumns - nameColumn) - shown.size();
  showScreenText(console, screenText(Shown::WritingFile),
                 shown + std::string(std::min(name.size() + 1, room), ' '));
  return std::string(screenText(Shown::WritingFile).text) + shown;
}

// The bulletin is written beside its place, a RIP bulletin's scene first, and made durable there;
// it takes its place with every other at the commit, so a caller never sees half of it and a
// failure leaves every old one whole.
void writeBulletinOf(Run& run, const OutputFileEntry& entry, BulletinVariant variant,
                     const std::string& firstLine, const std::string& secondLine,
                     const std::optional<RipScene>& scene, const std::optional<Template>& drawn) {
  FileSystem& fileSystem = run.platform.fileSystem;
  if (entry.fileName.empty()) {
    fail(FailureNumber::BadFileNameOrNumber,
         run.configFile + " line " + std::to_string(entry.line) + ": OUTFILE= names no file");
  }
  const std::string& name = writtenNameOf(run, entry);
  TextWriter bulletin(fileSystem.startReplacing(name, InPlace::WhenNeeded));
  if (scene) writeRipScene(*scene, bulletin);
  History& history = historyOf(run, variant);
  // A /NETWORK bulletin's lines are the network's list, made from its calls.
  std::optional<TextReader> list;
  std::string none;
  if (entry.networkFlag) {
    std::string lines;
    for (const LoggedCall& call : run.networkList) lines += networkLineOf(call) + "\r\n";
    list.emplace(bytesAsFile(std::move(lines)));
  }
  CallerLines callers =
      list ? CallerLines{none, none, *list} : CallerLines{firstLine, secondLine, *history.readBack};
  LocalTime now = run.platform.clock.now();
  BulletinInput input{entry,
                      run.config.bbsName,
                      callers,
                      now,
                      scene.has_value(),
                      drawn ? &*drawn : nullptr,
                      list ? run.networkList.size() : history.listed,
                      run.callLog ? &*run.callLog : nullptr};
  if (list) input.network = &run.networkList;
  writeBulletin(bulletin, input);
  closeReadFiles(run);
  bulletin.finish();
  run.bulletins.push_back(WrittenBulletin{name, std::move(bulletin)});
}

// The repeat-caller check, the bulletin and its RIP scene; Stop when the run ended on the way.
Next writeEntry(Run& run, const OutputFileEntry& entry, BulletinVariant variant,
                std::string& writingStatus) {
  const std::string& shown = entry.shownName(run.platform.fileSystem.namesTakeTheirCase());
  TrapSubject subject{nullptr, shown};
  TrapZone writeZone =
      variant == BulletinVariant::PlainNode ? TrapZone::BadFileName : TrapZone::Logged;
  TrapZone checkZone = variant == BulletinVariant::Coded ? TrapZone::BadFileName : TrapZone::Logged;

  std::string firstLine, secondLine;
  bool repeat = false;
  auto checkRepeat = [&] {
    History& history = historyOf(run, variant);
    repeat = isRepeatCaller(*history.readBack, history.entry, firstLine, secondLine);
  };
  // A rebuild adds no caller: nobody repeats anybody.
  bool check = !run.historyMissing && !run.options.rebuild;
  if (check && runStep(run, checkZone, checkRepeat, subject) == Next::Stop) {
    return Next::Stop;
  }
  if (repeat) {
    std::string why = "the caller repeats the newest entry of " +
                      run.board.history(historyOf(run, variant).pair) + ": the same first " +
                      std::to_string(kRepeatCharacters) + " characters";
    runStep(run, TrapZone::Logged, [&] { exitUnchanged(run, "", why); });
    return Next::Stop;
  }
  // The screen names the bulletin before anything can fail with it.
  writingStatus = showWritingFile(run, shown);
  // A RIP bulletin's scene file is looked at first; a failure with it takes the route of every
  // failure, whatever the bulletin's zone.
  std::optional<RipScene> scene;
  if (getsRipScene(entry) && runStep(run, TrapZone::Logged, [&] {
                               scene = ripSceneFor(run.platform.fileSystem,
                                                   sceneNameFor(entry, run.config.bbsName));
                             }) == Next::Stop) {
    return Next::Stop;
  }
  // So is the sysop's template, which names itself when it fails.
  std::optional<Template> drawn;
  auto draw = [&] {
    drawn = readTemplateFile(run.platform.fileSystem, entry.templateFile);
    requireCallersLine(*drawn, entry.templateFile);
  };
  if (!entry.templateFile.empty() && runStep(run, TrapZone::Logged, draw, subject) == Next::Stop) {
    return Next::Stop;
  }
  auto write = [&] { writeBulletinOf(run, entry, variant, firstLine, secondLine, scene, drawn); };
  return runStep(run, writeZone, write, subject);
}

}  // namespace

void writeBulletins(Run& run) {
  std::string writingStatus;
  for (const OutputFileEntry& entry : run.config.outputFiles) {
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
