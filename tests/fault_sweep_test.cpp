// Complete runs in which the file system fails its N-th operation, for every N of the run and
// each kind of failure: the histories stay whole, the route is the failing step's, and at most
// one line reaches the error log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bulletin/rip_scene.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::FileOperation;
using Folder = std::map<std::string, std::string>;

constexpr std::optional<TrapZone> kQuiet = std::nullopt;

struct Bulletin {
  std::string name;
  bool rip;
};

struct Scenario {
  const char* name;
  Folder before;
  std::vector<Bulletin> bulletins;  // in the order of the configuration
  std::string home = "";            // the folder of the histories and the log, with its slash
};

Folder history(int callers) {
  std::vector<std::string> plain, node;
  for (int i = 1; i <= callers; ++i) {
    std::string number = std::to_string(i);
    plain.push_back(
        testing::historyLine({.name = "Caller " + number, .from = "Somewhere " + number}));
    node.push_back(
        testing::historyLine({.name = "Caller " + number, .from = "Somewhere", .node = number}));
  }
  return {{"KELVORIN.1", crlf(plain)}, {"KELVORIN.2", crlf(node)}};
}

std::vector<Scenario> scenarios() {
  std::string door = testing::doorSys("Ada Lovelace");
  Scenario first{"first run",
                 {{"KELVORIN.CFG", crlf({"BBSNAME=Sweep", "OUTFILE=B.TXT /NODE", "OUTFILE=C.TXT"})},
                  {"DOOR.SYS", door}},
                 {{"B.TXT", false}, {"C.TXT", false}}};
  Scenario all{"four forms and a RIP bulletin",
               history(5),
               {{"P.TXT", false}, {"N.TXT", false}, {"C.TXT", false}, {"D.RIP", true}}};
  all.before["KELVORIN.CFG"] =
      crlf({"BBSNAME=Sweep", "NUMKEEP=4", "OUTFILE=P.TXT", "OUTFILE=N.TXT /NODE /@CLS",
            "OUTFILE=C.TXT /@CODE /@PAUSE", "OUTFILE=D.RIP /@CODE /NODE"});
  all.before["DOOR.SYS"] = door;
  for (const char* name : {"P.TXT", "N.TXT", "C.TXT", "D.RIP"}) {
    all.before[name] = std::string("old ") + name + "\r\n";
  }
  Scenario repeat{"repeat caller", history(3), {{"N.TXT", false}}};
  repeat.before["KELVORIN.2"] = crlf({testing::historyLine({.name = "Ada Lovelace",
                                                            .from = "Media, PA",
                                                            .node = "2",
                                                            .time = "08:00",
                                                            .date = "03-07"})});
  repeat.before["KELVORIN.CFG"] = crlf({"OUTFILE=N.TXT /NODE"});
  repeat.before["N.TXT"] = "old N.TXT\r\n";
  repeat.before["DOOR.SYS"] = door;
  // Histories long enough that the working copies are written while the entries are copied.
  Scenario big{"long histories", history(3000), {{"P.TXT", false}, {"N.TXT", false}}};
  big.before["KELVORIN.CFG"] = crlf({"BBSNAME=Sweep", "OUTFILE=P.TXT", "OUTFILE=N.TXT /NODE"});
  big.before["DOOR.SYS"] = door;
  big.before["P.TXT"] = "old P.TXT\r\n";
  big.before["N.TXT"] = "old N.TXT\r\n";
  Scenario filtered{"filtered caller", history(2), {}};
  filtered.before["KELVORIN.CFG"] = crlf({"EXCLUDE=ADA LOVELACE", "OUTFILE=B.TXT"});
  filtered.before["DOOR.SYS"] = door;
  // The histories, the lock and the log in a folder of their own, as nodes share them.
  Scenario shared{"shared histories", {}, {{"P.TXT", false}, {"D.RIP", true}}};
  for (const auto& [name, bytes] : history(4)) shared.before["HIST/" + name] = bytes;
  shared.before["KELVORIN.CFG"] =
      crlf({"BBSNAME=Sweep", "HISTORYDIR=HIST", "OUTFILE=P.TXT", "OUTFILE=D.RIP /@CODE /NODE"});
  shared.before["DOOR.SYS"] = door;
  shared.before["P.TXT"] = "old P.TXT\r\n";
  shared.home = "HIST/";
  // The other languages: pipe codes with the node column, a web page and a feed.
  Scenario languages{"pipe codes, a web page and a feed",
                     history(4),
                     {{"N.PIP", false}, {"W.HTM", false}, {"F.JSN", false}}};
  languages.before["KELVORIN.CFG"] = crlf(
      {"BBSNAME=Sweep", "OUTFILE=N.PIP /PIPE /NODE", "OUTFILE=W.HTM /HTML", "OUTFILE=F.JSN /JSON"});
  languages.before["DOOR.SYS"] = door;
  for (const char* name : {"N.PIP", "W.HTM", "F.JSN"}) {
    languages.before[name] = std::string("old ") + name + "\r\n";
  }
  return {first, all, repeat, big, filtered, shared, languages};
}

// The route a failure of each operation takes, as a golden table in tests/golden/fault-routes.txt:
// per scenario, rows of operations (first-last), their kind, their file and the route ("quiet"
// for the steps that report nothing). VANDREL_REGENERATE_ROUTES=1 writes it anew from the runs;
// read every changed row before committing it.
const std::string kRoutesFile = std::string(VANDREL_SOURCE_DIR) + "/tests/golden/fault-routes.txt";

constexpr const char* kKindNames[] = {"open",  "append", "delete", "replace", "read",
                                      "write", "sync",   "close",  "lock",    "restart"};
static_assert(std::size(kKindNames) == FileOperation::Restart + 1);

struct RouteName {
  std::optional<TrapZone> zone;
  const char* name;
};
constexpr RouteName kRouteNames[] = {
    {TrapZone::ConfigurationMissing, "configuration-missing"},
    {TrapZone::DropFileMissing, "drop-file-missing"},
    {TrapZone::HistoryMissing, "history-missing"},
    {TrapZone::BadFileName, "bad-file-name"},
    {TrapZone::Logged, "logged"},
    {TrapZone::LoggedGoesOn, "logged-goes-on"},
    {kQuiet, "quiet"},
};

std::string routeName(std::optional<TrapZone> zone) {
  for (const RouteName& route : kRouteNames) {
    if (route.zone == zone) return route.name;
  }
  throw std::logic_error("a route without a name");
}

// One operation of a run and the route its failure takes.
struct Step {
  std::string operation;  // its kind and its file: "read KELVORIN.TP1"
  std::string route;
  bool operator==(const Step&) const = default;
};

std::string operationOf(const FileOperation& operation) {
  return std::string(kKindNames[operation.kind]) + " " + operation.name;
}

// The table's steps by scenario, each scenario's steps in the order of the operations.
using RouteTable = std::map<std::string, std::vector<Step>>;

RouteTable readRoutes() {
  RouteTable table;
  std::istringstream lines(testing::readFile(kRoutesFile));
  std::vector<Step>* steps = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      steps = &table[line.substr(1, line.size() - 2)];
      continue;
    }
    // "first-last kind file route", the file's name may hold spaces.
    std::size_t dash = line.find('-'), space = line.find(' ');
    int first = std::stoi(line.substr(0, dash < space ? dash : space));
    int last = dash < space ? std::stoi(line.substr(dash + 1, space - dash - 1)) : first;
    std::size_t routeAt = line.rfind(' ');
    Step step{line.substr(space + 1, routeAt - space - 1), line.substr(routeAt + 1)};
    if (steps == nullptr || first != static_cast<int>(steps->size()) + 1) {
      throw std::runtime_error("a row out of order in " + kRoutesFile + ": " + line);
    }
    steps->insert(steps->end(), static_cast<std::size_t>(last - first + 1), step);
  }
  return table;
}

void writeRoutes(const std::vector<std::pair<std::string, std::vector<Step>>>& table) {
  std::ostringstream out;
  out << "# The route of a failure of each file operation of a run, scenario by scenario: the\n"
         "# operations (first-last), their kind and file, and the route (\"quiet\": nothing is\n"
         "# reported). Written by VANDREL_REGENERATE_ROUTES=1 vandrel_tests "
         "--gtest_filter='FaultSweep.*'.\n";
  for (const auto& [scenario, steps] : table) {
    out << "\n[" << scenario << "]\n";
    for (std::size_t first = 0; first < steps.size();) {
      std::size_t last = first;
      while (last + 1 < steps.size() && steps[last + 1] == steps[first]) ++last;
      out << first + 1;
      if (last > first) out << "-" << last + 1;
      out << " " << steps[first].operation << " " << steps[first].route << "\n";
      first = last + 1;
    }
  }
  testing::writeFile(kRoutesFile, out.str());
}

class FaultSweep : public ::testing::Test {
 protected:
  // Fast temporary folders where the system has them in memory: the sweep makes many runs.
  FaultSweep() : folder(fs::exists("/dev/shm") ? "/dev/shm" : "") {}

  void lay(const Folder& contents) {
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
    for (const auto& [name, bytes] : contents) testing::writeFile(folder.file(name), bytes);
  }

  RunReport run(testing::FaultyFileSystem& files) {
    testing::FixedClock clock;
    screen = ScreenGrid();
    testing::InstantKeyPress keys;
    testing::RecordingSystemLog systemLog;
    return runProgram(Platform{files, clock, screen, keys, systemLog}, "", std::chrono::seconds(1));
  }

  testing::TempFolder folder;
  ScreenGrid screen;  // of the last run
};

std::string withoutDefaultScene(const std::string& bulletin) {
  std::string scene;
  for (const auto& line : defaultRipScene("Sweep")) scene += line + "\r\n";
  return bulletin.rfind(scene, 0) == 0 ? bulletin.substr(scene.size()) : bulletin;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(FaultSweep, EveryOperationOfEveryScenarioFailsInTurn) {
  const FailureNumber kinds[] = {FailureNumber::DiskFull, FailureNumber::DeviceIo,
                                 FailureNumber::PathFileAccess};
  bool regenerate = std::getenv("VANDREL_REGENERATE_ROUTES") != nullptr;
  RouteTable table = regenerate ? RouteTable{} : readRoutes();
  std::vector<std::pair<std::string, std::vector<Step>>> observed;
  int runs = 0;
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    lay(scenario.before);
    std::vector<std::string> operationsDone;
    testing::FaultyFileSystem counting(
        [&](const FileOperation& operation) -> std::optional<FailureNumber> {
          operationsDone.push_back(operationOf(operation));
          return std::nullopt;
        });
    RunReport baseline = run(counting);
    for (const TrappedFailure& trapped : baseline.trapped) {
      ASSERT_EQ(trapped.number, FailureNumber::FileNotFound);
    }
    ASSERT_FALSE(baseline.fatal);
    Folder expected = testing::folderContents(folder.path());
    int operations = counting.operations();
    ASSERT_GT(operations, 5);
    std::vector<Step>& routes = observed.emplace_back(scenario.name, std::vector<Step>{}).second;
    if (!regenerate) {
      routes = table[scenario.name];
      std::vector<std::string> tabled;
      for (const Step& step : routes) tabled.push_back(step.operation);
      ASSERT_EQ(operationsDone, tabled)
          << "the run's operations are not the table's: regenerate " << kRoutesFile;
    }

    for (int n = 1; n <= operations; ++n) {
      for (FailureNumber kind : kinds) {
        SCOPED_TRACE("operation " + std::to_string(n) + ", failure " +
                     std::to_string(failureCode(kind)));
        lay(scenario.before);
        std::string failed;
        FileOperation::Kind failedKind = FileOperation::Read;
        testing::FaultyFileSystem files(
            [&](const FileOperation& operation) -> std::optional<FailureNumber> {
              if (operation.index != n) return std::nullopt;
              failed = operation.name;
              failedKind = operation.kind;
              return kind;
            });
        RunReport report = run(files);
        ++runs;
        ASSERT_FALSE(failed.empty()) << "the run took another path than without faults";
        SCOPED_TRACE("failed on " + failed);
        Folder after = testing::folderContents(folder.path());

        ASSERT_FALSE(report.fatal);
        // Only missing histories fail by themselves here, with 53; the injected kinds differ.
        std::vector<TrapZone> taken;
        for (const TrappedFailure& trapped : report.trapped) {
          if (trapped.number == kind) taken.push_back(trapped.zone);
        }
        ASSERT_LE(taken.size(), 1u);
        std::string route = routeName(taken.empty() ? kQuiet : std::optional(taken[0]));
        auto index = static_cast<std::size_t>(n - 1);
        if (regenerate && kind == kinds[0]) routes.push_back({operationsDone[index], route});
        EXPECT_EQ(route, routes.at(index).route) << "the route of " << routes[index].operation;
        // A history file that could not be read keeps its old content and the other is committed
        // as usual: the reference for such a failure is a run that cannot open that file at all.
        Folder reference = expected;
        if (!taken.empty() && taken[0] == TrapZone::HistoryMissing) {
          lay(scenario.before);
          testing::FaultyFileSystem unreadable(
              testing::failOn(FileOperation::OpenForReading, failed, kind));
          run(unreadable);
          reference = testing::folderContents(folder.path());
          if (scenario.before.count(failed)) {
            EXPECT_EQ(after[failed], scenario.before.at(failed))
                << "the unreadable history is kept";
          } else {
            EXPECT_EQ(after.count(failed), 0u);
          }
        }
        for (const std::string& history :
             {scenario.home + "KELVORIN.1", scenario.home + "KELVORIN.2"}) {
          bool kept = after.count(history) == 0 ? scenario.before.count(history) == 0
                                                : scenario.before.count(history) &&
                                                      after[history] == scenario.before.at(history);
          EXPECT_TRUE(kept || after[history] == reference[history])
              << history << " is neither its old nor its new content";
        }
        for (const Bulletin& bulletin : scenario.bulletins) {
          std::string now = after.count(bulletin.name) ? after[bulletin.name] : "(none)";
          std::string old =
              scenario.before.count(bulletin.name) ? scenario.before.at(bulletin.name) : "(none)";
          bool whole = now == old || now == expected[bulletin.name] ||
                       now == reference[bulletin.name] ||
                       (bulletin.rip && now == withoutDefaultScene(expected[bulletin.name]));
          EXPECT_TRUE(whole) << bulletin.name << " is cut off";
          EXPECT_GE(now.size(), old == "(none)" ? 0 : old.size())
              << bulletin.name << " was replaced by a shorter one";
        }
        // "All done!" only when everything is new and whole; else an error shown and logged, its
        // two lines in the run's own folder until the configuration has named another.
        std::size_t logged = lineCount(after["KELVORIN.ERR"]);
        if (!scenario.home.empty()) logged += lineCount(after[scenario.home + "KELVORIN.ERR"]);
        if (screen.textAt(21, 36, 9) == "All done!") {
          for (const auto& [name, bytes] : expected) {
            bool ripWithoutScene = name.size() > 4 && name.substr(name.size() - 4) == ".RIP" &&
                                   after[name] == withoutDefaultScene(bytes);
            EXPECT_TRUE(after[name] == bytes || ripWithoutScene)
                << name << " is not new after All done!";
          }
        } else if (!taken.empty() && !report.fatal) {
          EXPECT_EQ(logged, 2u) << "a failure not logged with what failed and why";
        }
        EXPECT_LE(logged, 2u);
        for (const auto& [name, bytes] : after) {
          bool scratch = name.size() > 4 && name.substr(name.size() - 4) == ".TMP";
          // A scratch file whose own deletion failed stays; the next run overwrites it.
          bool deletionFailed = failedKind == FileOperation::Delete && failed == name;
          EXPECT_FALSE((scratch || name == "MORVETH.RIP") && !deletionFailed)
              << name << " left behind";
        }
      }
    }
  }
  if (regenerate) writeRoutes(observed);
  std::cout << "[ sweep    ] " << runs << " faulted runs\n";
}

}  // namespace
}  // namespace vandrel
