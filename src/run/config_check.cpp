/*
 * Tries a whole run dry and turns the state it leaves behind into a written report.
 * checkConfiguration runs the program over a DryPlatform first, since the later steps read the Run
 * it filled: its configuration, its notes, the caller, the feeds and the outcome. The checks of
 * folders, board files and bulletins add to one list of findings, which is sorted by line, printed
 * and counted. Sentences on the caller, the call log and the network follow, and those on the
 * caller and the feeds read the files themselves where the run holds nothing. The count of
 * problems and the run's verdict close the report.
 */
#include "run/config_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "bulletin/templates.hpp"
#include "config/notes.hpp"
#include "console/screen_texts.hpp"
#include "failure/failure.hpp"
#include "history/drop_file.hpp"
#include "platform/mounts.hpp"
#include "run/call_log_phase.hpp"
#include "run/dry_run.hpp"
#include "run/network_phase.hpp"
#include "run/own_files.hpp"
#include "run/run_state.hpp"
#include "run/sequence.hpp"
#include "text/cp437.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

struct Finding {
  int line;  // 0 for the file as a whole
  std::string text;
  // False for a note: it is listed in the table but not counted, so alone it leaves the report at
  // "Nothing is wrong."
  bool problem;
};

// Gives the number alone when there is no detail: "error 5", or "error 5: disk gone" with one. The
// callers add their own closing punctuation.
std::string failureText(const Failure& failure) {
  return "error " + std::to_string(failureCode(failure.number)) +
         (failure.detail.empty() ? "" : ": " + failure.detail);
}

// What a check calls each end of a run.
struct Action {
  Outcome::Kind kind;
  std::string_view words;
};
constexpr Action kActions[] = {
    {.kind = Outcome::Kind::Recorded, .words = "record the caller"},
    {.kind = Outcome::Kind::RecordedInPart, .words = "record the caller in part"},
    {.kind = Outcome::Kind::Rebuilt, .words = "rebuild the bulletins"},
    {.kind = Outcome::Kind::LeftOut, .words = "change nothing"},
    {.kind = Outcome::Kind::Stopped, .words = "stop"},
    {.kind = Outcome::Kind::Failed, .words = "fail"},
};
// verdictOf uses an outcome's kind as an index into this table without testing it, so a new kind
// needs its row here before the code builds.
static_assert(std::size(kActions) == static_cast<std::size_t>(Outcome::Kind::Count),
              "one action for each end");
// The count alone would let two rows change places, and the verdict would then name the wrong end.
static_assert(inKeyOrder(kActions, &Action::kind), "the actions in the ends' order");

// Whether a run would leave out a caller that no filter leaves out.
bool leavesOut(const Outcome& outcome) {
  // LeftOut is not among these: that run changed nothing on purpose, so it is no problem.
  // RecordedInPart is, although part of the work was done.
  return outcome.kind == Outcome::Kind::RecordedInPart || outcome.kind == Outcome::Kind::Stopped ||
         outcome.kind == Outcome::Kind::Failed;
}

// The folder a name puts its file in, as a run would find it.
void checkFolder(FileSystem& fileSystem, const std::string& name, const std::string& what,
                 int number, std::vector<Finding>& findings) {
  // Holds a real answer only once folderOf has returned; when it throws, the catch reports that
  // one finding and returns, so the starting value is never judged.
  FolderState state = FolderState::Missing;
  try {
    state = fileSystem.folderOf(name);
  } catch (const Failure& failure) {
    findings.push_back(
        {number, "the folder of " + what + " cannot be reached: " + failureText(failure), true});
    return;
  }
  switch (state) {
    case FolderState::Missing:
      findings.push_back({number, "the folder of " + what + " does not exist", true});
      break;
    case FolderState::ReadOnly:
      findings.push_back({number, "the folder of " + what + " cannot be written", true});
      break;
    case FolderState::Writable:
      break;
  }
}

// The board's own files: the file system that keeps its locks to itself, a lock another run holds
// now, a commit an earlier run left unfinished.
void checkBoardFiles(FileSystem& fileSystem, const DryFileSystem& dry, const Configuration& config,
                     int historyDirLine, std::vector<Finding>& findings) {
  // The file system's type is asked for the lock file's path, as it is the lock that must hold
  // between nodes. Without a HISTORYDIR= line the finding speaks of the folder the program runs
  // in, and its line is 0.
  BoardFiles board = boardFilesIn(config.historyDir);
  std::string type = fileSystem.fileSystemTypeOf(board.lock);
  if (keepsLocksToItself(type)) {
    findings.push_back(
        {historyDirLine,
         std::string(historyDirLine > 0 ? "HISTORYDIR=" : "The folder Vandrel runs in") +
             " is on a " + type +
             " mount, which grants every lock within itself: nodes on other "
             "machines are not kept out, and their callers are lost",
         true});
  }
  // The dry run sets this when it tries the lock and finds it taken, so the answer means something
  // only after runProgram. It is a note, as a real run would wait for the lock.
  if (dry.lockHeldElsewhere()) {
    findings.push_back({historyDirLine, "note: another run holds the lock now", false});
  }
  // The record's presence alone tells of an unfinished commit. It is no problem, because the next
  // run completes the renames by itself.
  if (fileSystem.fileExists(board.record)) {
    findings.push_back({historyDirLine,
                        "note: " + board.record +
                            ": an earlier run ended among the renames of its commit; a run here "
                            "finishes them first",
                        false});
  }
}

// Each bulletin: one of the run's own files, its folder, its template.
void checkBulletins(FileSystem& fileSystem, const Run& run, std::vector<Finding>& findings) {
  const Configuration& config = run.config;
  // Worked out once for all the bulletins, from the configuration file's name as well as the
  // board's files and the settings.
  OwnFiles own = ownFiles(fileSystem, boardFilesIn(config.historyDir), config, run.configFile);
  for (const OutputFileEntry& bulletin : config.outputFiles) {
    if (bulletin.fileName.empty()) continue;
    if (!bulletin.templateFile.empty()) {
      std::string named = "template " + quoted(bulletin.templateFile);
      // Declared outside the try, so that what was found before a failure is still reported after
      // it. Reading and checkTemplate both add to it, and checkTemplate is not reached when the
      // reading throws.
      std::vector<TemplateFinding> found;
      try {
        Template drawn = readTemplateFile(fileSystem, bulletin.templateFile, &found);
        for (TemplateFinding& finding : checkTemplate(drawn, bulletin)) found.push_back(finding);
      } catch (const Failure& failure) {
        findings.push_back(
            {bulletin.templateLine, named + " cannot be read: " + failureText(failure), true});
      }
      for (const TemplateFinding& finding : found) {
        std::string where = finding.line > 0 ? " line " + std::to_string(finding.line) : "";
        findings.push_back(
            {bulletin.templateLine, named + where + ": " + toUtf8(finding.text), true});
      }
    }
    // A bulletin named like one of the run's own files gets this finding alone; its folder is
    // checked only when the name can be used.
    if (namesOwnFile(fileSystem, own, bulletin.fileName)) {
      findings.push_back({bulletin.line,
                          toUtf8(std::string(screenText(Shown::OwnFileName).text) +
                                 bulletin.shownName(fileSystem.namesTakeTheirCase())),
                          true});
    } else {
      checkFolder(fileSystem, bulletin.writtenName, quoted(bulletin.writtenName), bulletin.line,
                  findings);
    }
  }
}

std::string nodeSourceText(const CallerRecord& caller, const DropFile& dropFile) {
  switch (caller.nodeSource) {
    case NodeSource::DropFile:
      // Reads the format without testing for it, so a caller whose node came from a line of the
      // file must be passed with a drop file whose format is set.
      return "its line " + std::to_string(dropFile.format->node);
    case NodeSource::FileName:
      return "the file's name";
    case NodeSource::NodeKey:
      return "NODE=";
    case NodeSource::Default:
      return "the file names none, nor NODE=: node 1";
  }
  return {};
}

// The drop file and the caller it holds: the run's, or, where the run ended before it read them,
// the one it would read.
std::string callerText(FileSystem& fileSystem, const Run& run, const CheckRequest& request) {
  if (run.options.rebuild) return "A rebuild reads no drop file: the histories list the callers.\n";
  // A copy, so that choosing a file below leaves the run's state as it was. The run's own choice
  // comes first, then the file named in the request, then the one a search finds.
  std::optional<DropFile> dropFile = run.dropFile;
  if (!dropFile) {
    dropFile = request.dropFile.empty() ? dropFileOf(fileSystem, run.config)
                                        : DropFile{request.dropFile, formatOf(request.dropFile)};
  }
  // Covers both a search that found nothing and a name whose file is not there. The sentence then
  // says where the check looked: the request's file, else DROPFILE=, else the usual names in this
  // folder.
  if (!dropFile || !fileSystem.fileExists(dropFile->name)) {
    std::string looked = !request.dropFile.empty()      ? request.dropFile
                         : !run.config.dropFile.empty() ? "DROPFILE= " + run.config.dropFile
                                                        : dropFileNames() + " in this folder";
    return "No drop file (" + looked + "): no caller to check.\n";
  }
  std::string file = toUtf8(dropFileText(*dropFile));
  CallerRecord caller;
  // The caller the run read is used as it stands, so the report shows what the run worked with.
  // Otherwise the file is read here, and a failure becomes the sentence returned instead of ending
  // the check.
  if (run.callerRead) {
    caller = run.caller;
  } else {
    try {
      caller = readDropFile(fileSystem, *dropFile, run.config);
    } catch (const Failure& failure) {
      return file + " cannot be read: " + failureText(failure) + ".\n";
    }
  }
  // The caller's fields are kept in code page 437 and the report is UTF-8, so each is converted
  // before it is quoted. The remark on the level appears only when the level is blank and BYPASS=
  // levels are set, as only then does its absence matter.
  return file + ": " + quoted(cp437ToUtf8(caller.userName)) + " from " +
         quoted(cp437ToUtf8(caller.callingFrom)) + ", node " + quoted(cp437ToUtf8(caller.node)) +
         " (" + nodeSourceText(caller, *dropFile) + "), security level " +
         quoted(cp437ToUtf8(caller.securityLevel)) +
         (trimSpaces(caller.securityLevel).empty() && !run.config.bypassLevels.empty()
              ? ", which is none: no BYPASS= level leaves the caller out"
              : "") +
         ".\n";
}

// What a run keeps of the call log: its bound in words.
std::string boundText(const CallLogBound& bound) {
  return "its last " + std::to_string(bound.count) +
         (bound.unit == CallLogBound::Unit::Days ? " days" : " calls");
}

// Whether a run keeps the call log, and what it holds.
std::string callLogText(FileSystem& fileSystem, const Configuration& config, Clock& clock) {
  if (config.callLog.keep == CallLogBound::Keep::Never)
    return "CALLLOG=NO: a run keeps no call log.\n";
  // Asked after CALLLOG=NO, so that a log switched off by the setting and one that nothing needs
  // get different sentences.
  if (!keepsCallLog(fileSystem, config)) {
    return "A run keeps no call log: no page, feed or template field needs one.\n";
  }
  BoardFiles board = boardFilesIn(config.historyDir);
  std::string named = "The call log " + fileSystem.fullName(board.calls);
  try {
    if (!fileSystem.fileExists(board.calls)) {
      return named + " is not there yet: a run makes it and keeps " + boundText(config.callLog) +
             ".\n";
    }
    CallLog log = readCallLogOf(fileSystem, board, config, clock.now());
    const CallCounts& counts = log.counts;
    // The lines that are not calls: 120 lines with 118 calls logged leave 2. Both numbers count
    // the same reading of the log; the subtraction is unsigned, so logged must not exceed lines.
    std::uint64_t others = log.lines - counts.logged;
    return named + " holds " + std::to_string(counts.logged) +
           (counts.logged == 1 ? " call" : " calls") +
           (counts.logged > 0 ? ", from " + counts.first + " to " + counts.last : "") +
           (others > 0 ? ", and " + std::to_string(others) +
                             (others == 1 ? " line that is no call" : " lines that are no call") +
                             ", which a run passes over"
                       : "") +
           "; a run keeps " + boundText(config.callLog) + ".\n";
  } catch (const Failure& failure) {
    return named + " cannot be read: " + failureText(failure) + ".\n";
  }
}

// The board's part in a network: its own feed, each feed of the others it finds, and the list.
std::string networkText(FileSystem& fileSystem, const Run& run, Clock& clock) {
  const Configuration& config = run.config;
  const NetworkSettings& network = config.network;
  // Empty text adds nothing to the report, so a board outside a network sees no line about it.
  if (!usesNetwork(config)) return {};
  std::string text;
  if (!network.outFolder.empty()) {
    std::string path = networkFeedPath(config);
    if (path.empty()) {
      text += "NETWORKOUT= without NETWORKID=: a run writes no network feed.\n";
    } else {
      text += "This board's network feed is " + fileSystem.fullName(path);
      for (const std::string& link : network.links) {
        if (std::optional<FtnAddress> address = parseFtnAddress(link)) {
          text += (link == network.links.front() ? ", named for binkd in " : ", ") +
                  fileSystem.fullName(flowFilesFor(network.outFolder, *address).flow) + " (" +
                  link + ")";
        }
      }
      text += ".\n";
    }
  }
  if (!network.inFolder.empty()) {
    std::vector<NetworkFeed> feeds = run.networkFeeds;
    // An empty list does not tell a run that found no feeds from one that ended before it looked,
    // so the folder is read here before the report says there are none.
    if (feeds.empty()) feeds = readFeedsIn(fileSystem, config, clock.now());
    text += "NETWORKIN= " + fileSystem.fullName(network.inFolder) + ": " +
            (feeds.empty() ? "no feed of another board.\n" : "\n");
    for (const NetworkFeed& feed : feeds) {
      text += "  " + withoutControls(toUtf8(feed.file)) + ": ";
      // A feed with a reason for being left out shows that reason alone; its board, callers and
      // time are not printed.
      if (!feed.leftOut.empty()) {
        text += "left out: " + feed.leftOut + "\n";
        continue;
      }
      text +=
          "board " + feed.id + " " + quoted(feed.bbs) + ", " + std::to_string(feed.callers.size()) +
          (feed.callers.size() == 1 ? " caller" : " callers") + ", the newest at " + feed.updated +
          (feed.cut > 0 ? "; " + std::to_string(feed.cut) + " more left out" : "") + "\n";
    }
  }
  return text;
}

}  // namespace

std::string verdictOf(const Outcome& outcome) {
  std::string said;
  // Joins the run's messages, each in quotes, so two of them read as "one", "two" after the colon.
  for (const std::string& text : outcome.said) addToList(said, quoted(text), ", ");
  return "A run here would " + std::string(kActions[static_cast<std::size_t>(outcome.kind)].words) +
         ": " + said + (outcome.why.empty() ? "" : " (" + outcome.why + ")") + ".\n";
}

CheckReport checkConfiguration(FileSystem& fileSystem, Clock& clock, const CheckRequest& request) {
  // Declared before the run, which works over its platform, so that it outlives the run. Its files
  // are asked later whether the lock was held elsewhere.
  DryPlatform dry(fileSystem, clock);
  Run run(dry.platform());
  // The options must stand before runProgram is called, as the run takes its way of reading, its
  // drop file and the choice of a rebuild from them.
  run.options.reading = ReadMode::Check;
  run.options.dropFile = request.dropFile;
  run.options.rebuild = request.rebuild;
  RunReport ran = runProgram(run, request.commandTail);

  CheckReport report;
  std::string& text = report.text;
  if (!request.actsAs.empty()) {
    text += "As root, a run here works as " + request.actsAs +
            ", the owner of this folder: it opens what that user may open.\n";
  }
  // Without its configuration a run goes no further, nor does the check.
  if (!ran.trapped.empty() && ran.trapped.front().zone == TrapZone::ConfigurationMissing) {
    // Reads the first message of the outcome without a test, so a run that ends for want of its
    // configuration must have said something.
    text += run.outcome.said.front() + " (" +
            failureText(Failure{ran.trapped.front().number, run.outcome.why}) + ")\n" +
            verdictOf(run.outcome);
    report.problems = 1;
    report.leavesOut = true;
    return report;
  }

  std::vector<Finding> findings;
  const ConfigurationRead& read = run.configRead;
  for (const ConfigurationNote& note : read.notes) {
    findings.push_back({note.line, describeNote(note), noteTextOf(note.kind).problem});
  }
  // Stands for all the notes beyond those kept, and adds one to the count of problems however many
  // they are.
  if (read.notesLeftOut > 0) {
    findings.push_back({0, "and " + std::to_string(read.notesLeftOut) + " more", true});
  }
  // Checked only when the setting is given. The plain history's path is used because checkFolder
  // takes a file's name and looks at the folder it lies in.
  if (!run.config.historyDir.empty()) {
    checkFolder(fileSystem, boardFilesIn(run.config.historyDir).history(HistoryPair::Plain),
                "the histories (HISTORYDIR=)", read.historyDirLine, findings);
  }
  checkBoardFiles(fileSystem, dry.files, run.config, read.historyDirLine, findings);
  checkBulletins(fileSystem, run, findings);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });

  text += toUtf8(run.configFile) + "\n";
  text += findings.empty() ? "  no findings\n" : "  line  finding\n";
  for (const Finding& finding : findings) {
    std::string number = finding.line > 0 ? std::to_string(finding.line) : "-";
    // Sets the number to the right in six columns: "42" gets four blanks before it. The size is
    // compared first because the subtraction is unsigned and would wrap for a longer number.
    text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  " +
            finding.text + "\n";
    if (finding.problem) ++report.problems;
  }
  text += callerText(fileSystem, run, request);
  text += callLogText(fileSystem, run.config, clock);
  text += networkText(fileSystem, run, clock);
  text += !run.config.systemLog        ? "SYSLOG=NO: a run writes nothing to the system log.\n"
          : request.systemLogReachable ? "Each run writes its line to the system log.\n"
                                       : "This machine has no system log for a run's line.\n";
  // Taken from the dry run's outcome and not from the findings, so a run that fails for a reason
  // no check above covers still counts against the configuration.
  report.leavesOut = leavesOut(run.outcome);
  // A run that would leave the caller out has a problem, found in the lines above or not.
  if (report.leavesOut && report.problems == 0) report.problems = 1;
  text += report.problems == 0 ? "Nothing is wrong.\n"
                               : std::to_string(report.problems) +
                                     (report.problems == 1 ? " problem.\n" : " problems.\n");
  text += verdictOf(run.outcome);
  return report;
}

}  // namespace vandrel
