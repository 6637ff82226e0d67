// What runs of the real binary send to the system log: one line at each run's end, for a recorded
// caller, a caller left out on purpose and every way a run leaves its caller out otherwise, read
// from a log socket the test owns, /dev/log in a mount namespace of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::writeFile;

// One line the system log took: its priority (the user facility's: 14 informational, 12 a
// warning, 11 an error) and its message.
struct LogLine {
  // -1 for a line that did not have the form of a log line; its message is then the whole line.
  int priority;
  // Otherwise only what follows the program's name and process id, since the time and the id
  // differ from run to run.
  std::string message;
};

// Runs the binary in folder with /dev/log a socket of the test's own, in a mount namespace of its
// own, and returns what reached the socket. Empty with noLog when no namespace could be made.
// With stalled, the socket's queue is full before the run starts and nobody reads it, as with a
// log daemon that stopped reading; a run that waited on it would be ended after a minute, and
// ended is then set.
std::vector<LogLine> runLogged(const std::string& folder, bool& noLog, bool stalled = false,
                               bool* ended = nullptr) {
  // Brings the lines back from the child, whose memory the test does not share.
  int lines[2];
  if (::pipe(lines) != 0) return {};
  // The namespace is made in a child, so the test process keeps its own /dev.
  pid_t child = ::fork();
  if (child == 0) {
    ::close(lines[0]);
    // A /dev of its own: a tmpfs with the null device and the log's socket.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k,mode=755") != 0 ||
        ::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
      ::_exit(77);
    }
    ::chmod("/dev/null", 0666);
    // Closed on exec, so the program under test does not inherit the reading end of its own log.
    int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // bind makes this name in the new /dev, which is why the tmpfs has to be mounted before it.
    std::strcpy(address.sun_path, "/dev/log");
    if (log < 0 || ::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::_exit(77);
    }
    if (stalled) {
      // Does not block, so the loop below comes to an end once the queue is full.
      int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (sender < 0 ||
          ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::_exit(77);
      }
      // The text is 10 bytes, so any other result means that nothing more was taken. What was sent
      // stays queued after the sender is closed.
      while (::send(sender, "<14>filler", 10, MSG_DONTWAIT) == 10) {
      }
      ::close(sender);
    }
    // Forked after the mounts and the bind, so the program finds the test's socket at /dev/log.
    pid_t run = ::fork();
    if (run == 0) {
      ::alarm(60);  // a run that waits on the log is ended rather than holding the test
      // The null device made above; input ends at once and output is thrown away, so only the log
      // tells what happened.
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execl(VANDREL_BINARY, VANDREL_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(run, &status, 0);
    // Covers the alarm and any other signal that ends the run.
    if (WIFSIGNALED(status)) {
      // Has no "<" in front, so it stands apart from the program's log lines. The write leaves out
      // the closing null byte.
      const char word[] = "ENDED\n";
      if (::write(lines[1], word, sizeof word - 1) < 0) ::_exit(1);
    }
    // Here the queue holds the filler, which is not a result.
    if (stalled) ::_exit(0);
    char datagram[8192];
    for (;;) {
      // The run is over by now, so what it sent is already queued, and an empty queue means the
      // end rather than a pause.
      ssize_t got = ::recv(log, datagram, sizeof datagram, MSG_DONTWAIT);
      if (got < 0) break;
      std::string line(datagram, static_cast<std::size_t>(got));
      // The pipe does not keep datagrams apart, so each is ended by a line feed for the split
      // below.
      line += '\n';
      if (::write(lines[1], line.data(), line.size()) < 0) break;
    }
    ::_exit(0);
  }
  ::close(lines[1]);
  std::string all;
  char buffer[4096];
  // Ends when the child and whatever it started have closed the write end. Reading before waiting
  // keeps a full pipe from holding the child.
  for (ssize_t got; (got = ::read(lines[0], buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(lines[0]);
  // 77 is kept for a namespace, mount or socket that could not be set up; the child's other exits
  // use 0 and 1.
  noLog = testing::waitForExit(child) == 77;
  // "<14>Dec 25 01:23:45 vandrel[4711]: node 2, ...": the priority and the message.
  std::vector<LogLine> taken;
  // Takes only lines that end in a line feed, which both writers above put there.
  for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = all.substr(at, end - at);
    // A mark from the child, not something the log took, so it is left out of the result.
    if (line == "ENDED") {
      if (ended != nullptr) *ended = true;
      continue;
    }
    std::size_t close = line.find('>'), colon = line.find("]: ");
    // A line of another form is kept rather than dropped, so it shows up as a wrong count or a
    // wrong priority in the test.
    if (line.empty() || line[0] != '<' || close == std::string::npos ||
        colon == std::string::npos) {
      taken.push_back({-1, line});
      continue;
    }
    EXPECT_NE(line.find(" vandrel["), std::string::npos) << line;
    // For the example above, the ">" is at 3, so two characters from 1 on give 14. The message
    // starts three characters after the first "]: ", so a later one inside the message does no
    // harm.
    taken.push_back({std::stoi(line.substr(1, close - 1)), line.substr(colon + 3)});
  }
  return taken;
}

// Facility 1 times 8, plus the severity: 6 informational, 4 warning, 3 error.
constexpr int kInfo = 14, kWarning = 12, kError = 11;

// Both tests lay their files in a fresh folder, which is also the process's current one. A skip in
// SetUp keeps the test's body from running, so the bodies can count on a Linux program and on
// root.
class SystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    VANDREL_SKIP_UNDER_WINE("syslog; under Windows the Application event log");
    if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace of the test's own needs root";
  }
  testing::TempFolder folder;
};

// Runs a table of cases, each laying its own files, and compares priority and whole message in
// order. Paths are expected in full even where the configuration gives a bare name, so the
// expected texts are built from the folder's path.
TEST_F(SystemLog, EveryRunLeavesOneLineThere) {
  const std::string config = folder.file("KELVORIN.CFG");
  // How a message begins once the drop file has been read; errors met before that begin with "no
  // caller read" instead.
  const std::string ada = "node 2, \"Ada Lovelace\": ";
  struct Case {
    const char* name;
    // Called after the folder has been emptied, so it must write all that its case needs.
    std::function<void()> lay;
    std::vector<LogLine> expected;
  };
  // Writes a good drop file along with the configuration. Cases about a missing or broken drop
  // file leave this out or write over it afterwards.
  auto configure = [&](const std::vector<std::string>& lines) {
    writeFile(config, crlf(lines));
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  };
  const Case cases[] = {
      {"a recorded caller",
       [&] {
         // Two bulletins, to show that one line names them both, in the configuration's order.
         configure({"OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE"});
       },
       {{kInfo, ada + "recorded; bulletins " + folder.file("B.TXT") + ", " + folder.file("N.TXT") +
                    "; configuration " + config}}},
      {"an excluded caller",
       [&] {
         // Leaving a caller out on purpose is informational, not an error.
         configure({"EXCLUDE=Ada Lovelace", "OUTFILE=B.TXT"});
       },
       {{kInfo, ada + "left out: Person marked as 'EXCLUDE'..; configuration " + config}}},
      {"the same caller again",
       [&] {
         configure({"OUTFILE=B.TXT"});
         // Histories laid beforehand with Ada's entry, so that this first run already meets her as
         // the newest one.
         writeFile(folder.file("KELVORIN.1"), crlf({testing::kAdaPlainEntry}));
         writeFile(folder.file("KELVORIN.2"), crlf({testing::kAdaNodeEntry}));
       },
       {{kInfo, ada +
                    "left out: the same caller as the newest entry of the history; "
                    "configuration " +
                    config}}},
      {"no configuration",
       [] {},
       {{kError, "no caller read: not recorded: Input file not found: KELVORIN.CFG !! (reading " +
                     config + ": No such file or directory); configuration " + config}}},
      {"no drop file",
       [&] { writeFile(config, crlf({"OUTFILE=B.TXT"})); },
       {{kError,
         "no caller read: not recorded: You MUST run Vandrel from the directory where DOOR.SYS is "
         "located! (no DOOR.SYS, DOOR32.SYS, CHAIN.TXT, DORINFOn.DEF, SFDOORS.DAT or "
         "CALLINFO.BBS in " +
             folder.path() + "); configuration " + config}}},
      {"an unknown line",
       [&] {
         configure({"OUTFILE=B.TXT", ";notes"});
       },
       {{kError,
         "no caller read: not recorded: Unknown Line: ;notes (KELVORIN.CFG line 2); "
         "configuration " +
             config}}},
      {"no bulletin",
       [&] { configure({"BBSNAME=X"}); },
       {{kError,
         "no caller read: not recorded: No 'OUTFILE=' specified! (KELVORIN.CFG); "
         "configuration " +
             config}}},
      {"a history folder that is not there",
       [&] {
         // The folder is named but never made.
         configure({"HISTORYDIR=" + folder.file("missing"), "OUTFILE=B.TXT"});
       },
       {{kError, "no caller read: not recorded: Error 76: HISTORYDIR= " + folder.file("missing") +
                     ": no such folder (or it cannot be reached); configuration " + config}}},
      {"a bulletin in a folder that is not there",
       [&] { configure({"OUTFILE=nowhere/b.txt"}); },
       {{kError, ada + "not recorded: Error 76: writing " + folder.file("nowhere/b.txt") +
                     ": No such file or directory; configuration " + config}}},
      {"a plain bulletin with the node column in a folder that is not there",
       [&] { configure({"OUTFILE=nowhere/b.txt /NODE"}); },
       {{kError, ada + "not recorded: Bad File Name:  " + testing::shownName("nowhere/b.txt") +
                     "!! (writing " + folder.file("nowhere/b.txt") +
                     ": No such file or directory); configuration " + config}}},
      {"a node that would steer a terminal",
       [&] {
         configure({"OUTFILE=B.TXT"});
         // Written over the drop file from configure. The node is 15 characters long: the digit,
         // two escape sequences of 4 and 9, and the closing control character. The message shows
         // each of the three control characters as a space.
         writeFile(folder.file("DOOR.SYS"),
                   testing::doorSys("Ada Lovelace", "Media, PA", "1\x1b[2J\x1b]0;owned\x07"));
       },
       {{kError,
         "node 1 [2J ]0;owned , \"Ada Lovelace\": not recorded: Error 5: the node \"1 [2J "
         "]0;owned \" has 15 characters, a history entry holds 6; configuration " +
             config}}},
      {"a drop file too short",
       [&] {
         configure({"OUTFILE=B.TXT"});
         // One line only, against the 15 the message asks for.
         writeFile(folder.file("DOOR.SYS"), "COM1:\r\n");
       },
       {{kError,
         "no caller read: not recorded: Error 62: DOOR.SYS has 1 line, 15 needed; "
         "configuration " +
             config}}},
      {"a word that is no switch",
       [&] { configure({"OUTFILE=B.TXT /NDOE"}); },
       {{kWarning, "note: KELVORIN.CFG line 1: no such switch: \"/NDOE\" (the switches are " +
                       switchWords() + "): a run goes on without it"},
        {kInfo,
         ada + "recorded; bulletins " + folder.file("B.TXT") + "; configuration " + config}}},
      {"the system log turned off",
       [&] {
         // The bulletin cannot be written here either, which logs an error in an earlier case; the
         // empty list shows that the switch silences even that.
         configure({"SYSLOG=NO", "OUTFILE=nowhere/b.txt"});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. A history left by the case before would make Ada the same caller
    // again and change the message.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    c.lay();
    bool noLog = false;
    std::vector<LogLine> taken = runLogged(folder.path(), noLog);
    // The system may refuse a namespace even to root, for instance in a container; that says
    // nothing about the program, so the test is skipped, not failed.
    if (noLog) GTEST_SKIP() << "no mount namespace of the test's own here";
    // Must stop the test when it fails, as the loop below uses the same index for both lists.
    ASSERT_EQ(taken.size(), c.expected.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].priority, c.expected[i].priority) << taken[i].message;
      EXPECT_EQ(taken[i].message, c.expected[i].message);
    }
  }
}

// Fills the log's queue before the run starts, then checks that the run ended by itself and still
// did its work.
TEST_F(SystemLog, ALogThatTakesNothingHoldsNoRun) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  bool noLog = false, ended = false;
  // The returned lines are of no use here, since a stalled log is not read back; only the two
  // flags count.
  runLogged(folder.path(), noLog, true, &ended);
  if (noLog) GTEST_SKIP() << "no mount namespace of the test's own here";
  EXPECT_FALSE(ended) << "the run waited on the log";
  // Found at position 0 means that the history starts with her name: the caller was recorded
  // although the log took nothing.
  EXPECT_EQ(testing::readFile(folder.file("KELVORIN.1")).rfind("Ada Lovelace", 0), 0u);
}

// Under wine, the Application event log: wine's event log writes each event's text among its
// own messages.
TEST(EventLog, EveryRunUnderWineLeavesItsLineThere) {
  // The reverse of the other tests' condition, so a given build runs either this one or those.
  if (!testing::underWine()) GTEST_SKIP() << "for vandrel.exe under wine";
  testing::TempFolder folder;
  // Beside the folder rather than in it, so the run's folder holds only the files laid for it.
  std::string messages = folder.path() + ".wine";
  testing::RunOptions options;
  // The second setting names the file that is read back after each run.
  options.environment = {"VANDREL_WINE_DEBUG=+eventlog", "VANDREL_WINE_STDERR=" + messages};
  struct Case {
    std::vector<std::string> config;
    std::string line;
  };
  // The messages are looked for in part only, leaving out paths and what follows them. Quotes are
  // expected with a backslash in front, as they stand in that output.
  const Case cases[] = {
      {{"OUTFILE=B.TXT"}, "node 2, \\\"Ada Lovelace\\\": recorded; bulletins "},
      {{"OUTFILE=nowhere\\b.txt"}, "not recorded: Error 76: writing "},
      {{"OUTFILE=B.TXT", ";notes"}, "not recorded: Unknown Line: ;notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh start for each case, so no history carries over.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
    writeFile(folder.file("KELVORIN.CFG"), crlf(c.config));
    testing::runBinary(folder.path(), {}, options);
    std::string said = testing::readFile(messages);
    // The event's text stands among other output, so it is searched for; a failure shows the first
    // 2000 characters at most.
    EXPECT_NE(said.find(c.line), std::string::npos) << said.substr(0, 2000);
    // Removed so that the next case cannot find text left by this one. It lies outside the folder,
    // so emptying that would not reach it.
    std::filesystem::remove(messages);
  }
}

}  // namespace
}  // namespace vandrel
