/*
 * Turns the command line into either one answered command or a full run. The file system and the
 * clock serve both paths; the console, key press and system log are made for a run alone, which
 * ends with exit code 0 once runProgram returns.
 */
#include "console/console.hpp"
#include "files/file_system.hpp"
#include "platform/clock.hpp"
#include "platform/process.hpp"
#include "platform/system_log.hpp"
#include "run/command_line.hpp"
#include "run/sequence.hpp"

int main(int argc, char** argv) {
  vandrel::guardProcess();
  vandrel::CommandLine line = vandrel::readCommandLine(vandrel::commandWords(argc, argv));
  // As root, the board's work is done as the board's user, before anything is opened.
  vandrel::RunUser user;
  if (vandrel::worksOnTheBoard(line.command)) user = vandrel::takeOnFolderOwner();
  // A problem while changing user ends the program here, before the file system object exists.
  if (!user.problem.empty()) return vandrel::refuseAsRoot(line, user.problem);
  auto fileSystem = vandrel::makeRealFileSystem();
  auto clock = vandrel::makeRealClock();
  if (line.command != vandrel::Command::Run) {
    return vandrel::answerCommand(line, *fileSystem, *clock, user);
  }
  auto console = vandrel::makeRealConsole(line.screen);
  auto keyPress = vandrel::makeRealKeyPress(line.screen);
  auto systemLog = vandrel::makeRealSystemLog();
  vandrel::RunOptions options;
  options.rebuild = line.rebuild;
  vandrel::runProgram({*fileSystem, *clock, *console, *keyPress, *systemLog}, line.tail, options);
  return 0;
}
