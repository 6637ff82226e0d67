// Complete runs in which the file system fails its N-th operation, for every N of the run and
// each kind of failure: the histories stay whole, the route is the failing step's, and at most
// one line reaches the error log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/rip_scene.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::FileOperation;
using Folder = std::map<std::string, std::string>;
using Zones = std::set<std::optional<TrapZone>>;

constexpr std::optional<TrapZone> kQuiet = std::nullopt;

struct Bulletin {
  std::string name;
  BulletinVariant variant;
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
    std::string name = "Caller " + std::to_string(i);
    name.resize(28, ' ');
    plain.push_back(name + "21:14   03-06  Somewhere " + std::to_string(i));
    node.push_back(name + "21:14   03-06   " + std::to_string(i) + "     Somewhere");
  }
  return {{"KELVORIN.1", crlf(plain)}, {"KELVORIN.2", crlf(node)}};
}

std::vector<Scenario> scenarios() {
  std::string door = testing::doorSys("Ada Lovelace");
  Scenario first{
      "first run",
      {{"KELVORIN.CFG", crlf({"BBSNAME=Sweep", "OUTFILE=B.TXT /NODE", "OUTFILE=C.TXT"})},
       {"DOOR.SYS", door}},
      {{"B.TXT", BulletinVariant::PlainNode, false}, {"C.TXT", BulletinVariant::Plain, false}}};
  Scenario all{"four forms and a RIP bulletin",
               history(5),
               {{"P.TXT", BulletinVariant::Plain, false},
                {"N.TXT", BulletinVariant::PlainNode, false},
                {"C.TXT", BulletinVariant::Coded, false},
                {"D.RIP", BulletinVariant::CodedNode, true}}};
  all.before["KELVORIN.CFG"] =
      crlf({"BBSNAME=Sweep", "NUMKEEP=4", "OUTFILE=P.TXT", "OUTFILE=N.TXT /NODE /@CLS",
            "OUTFILE=C.TXT /@CODE /@PAUSE", "OUTFILE=D.RIP /@CODE /NODE"});
  all.before["DOOR.SYS"] = door;
  for (const char* name : {"P.TXT", "N.TXT", "C.TXT", "D.RIP"}) {
    all.before[name] = std::string("old ") + name + "\r\n";
  }
  Scenario repeat{"repeat caller", history(3), {{"N.TXT", BulletinVariant::PlainNode, false}}};
  std::string repeated = "Ada Lovelace";
  repeated.resize(28, ' ');
  repeat.before["KELVORIN.2"] = crlf({repeated + "08:00   03-07   2     Media, PA"});
  repeat.before["KELVORIN.CFG"] = crlf({"OUTFILE=N.TXT /NODE"});
  repeat.before["N.TXT"] = "old N.TXT\r\n";
  repeat.before["DOOR.SYS"] = door;
  // Histories long enough that the working copies are written while the entries are copied.
  Scenario big{
      "long histories",
      history(3000),
      {{"P.TXT", BulletinVariant::Plain, false}, {"N.TXT", BulletinVariant::PlainNode, false}}};
  big.before["KELVORIN.CFG"] = crlf({"BBSNAME=Sweep", "OUTFILE=P.TXT", "OUTFILE=N.TXT /NODE"});
  big.before["DOOR.SYS"] = door;
  big.before["P.TXT"] = "old P.TXT\r\n";
  big.before["N.TXT"] = "old N.TXT\r\n";
  Scenario filtered{"filtered caller", history(2), {}};
  filtered.before["KELVORIN.CFG"] = crlf({"EXCLUDE=ADA LOVELACE", "OUTFILE=B.TXT"});
  filtered.before["DOOR.SYS"] = door;
  // The histories, the lock and the log in a folder of their own, as nodes share them.
  Scenario shared{
      "shared histories",
      {},
      {{"P.TXT", BulletinVariant::Plain, false}, {"D.RIP", BulletinVariant::CodedNode, true}}};
  for (const auto& [name, bytes] : history(4)) shared.before["HIST/" + name] = bytes;
  shared.before["KELVORIN.CFG"] =
      crlf({"BBSNAME=Sweep", "HISTORYDIR=HIST", "OUTFILE=P.TXT", "OUTFILE=D.RIP /@CODE /NODE"});
  shared.before["DOOR.SYS"] = door;
  shared.before["P.TXT"] = "old P.TXT\r\n";
  shared.home = "HIST/";
  return {first, all, repeat, big, filtered, shared};
}

// The route a failure takes in each of a bulletin's steps, by the bulletin's form: reading the
// working copy for the repeat-caller check, and writing the bulletin (reading the working copy
// for its list and putting it in place).
struct FormRoutes {
  BulletinVariant variant;
  TrapZone check;
  TrapZone write;
};

constexpr FormRoutes kFormRoutes[] = {
    {BulletinVariant::Plain, TrapZone::Logged, TrapZone::Logged},
    {BulletinVariant::PlainNode, TrapZone::Logged, TrapZone::BadFileName},
    {BulletinVariant::Coded, TrapZone::BadFileName, TrapZone::Logged},
    {BulletinVariant::CodedNode, TrapZone::Logged, TrapZone::Logged},
};

// The route a failure of each operation must take, or kQuiet for the steps that report nothing:
// the files of the run by their names, a bulletin's steps from kFormRoutes. Keeps the little
// state it needs: which bulletin is being written, and whether its RIP scene is being combined.
class ZoneOracle {
 public:
  explicit ZoneOracle(const Scenario& scenario) : scenario_(scenario) {}

  Zones zoneOf(const FileOperation& operation) {
    std::string name = operation.name;
    if (name.rfind("HIST/", 0) == 0) name = name.substr(5);  // the shared histories' folder
    bool open = operation.kind == FileOperation::OpenForReading;
    if (name == "KELVORIN.CFG") return {open ? TrapZone::ConfigurationMissing : TrapZone::Logged};
    if (name == "DOOR.SYS")
      return {open && ++dropFileOpens_ == 1 ? TrapZone::DropFileMissing : TrapZone::Logged};
    if (name == "KELVORIN.1" || name == "KELVORIN.2") return {TrapZone::HistoryMissing};
    if (name == "KELVORIN.TP1" && open) {
      ++bulletin_;
      combining_ = false;
    }
    if (name == "KELVORIN.TP1" || name == "KELVORIN.TP2") {
      if (operation.kind != FileOperation::Read || bulletin_ == 0) return {TrapZone::Logged};
      return {routes().check, routes().write};  // the check, then the list
    }
    if (name == "MORVETH.RIP") return {combining_ ? kQuiet : TrapZone::Logged};
    if (bulletin_ == 0) return {TrapZone::Logged};
    if (open && name == current().name + testing::kReplacementMark) {  // read back to combine
      combining_ = true;
      return {kQuiet};
    }
    if (operation.kind == FileOperation::StartReplacing ||
        name == current().name + testing::kReplacementMark) {
      if (combining_) return {kQuiet};
      return {routes().write};
    }
    return {TrapZone::Logged};
  }

 private:
  const Bulletin& current() const {
    return scenario_.bulletins[static_cast<std::size_t>(bulletin_ - 1)];
  }
  const FormRoutes& routes() const {
    for (const FormRoutes& form : kFormRoutes) {
      if (form.variant == current().variant) return form;
    }
    throw std::logic_error("a form without routes");
  }

  const Scenario& scenario_;
  int dropFileOpens_ = 0;
  int bulletin_ = 0;
  bool combining_ = false;
};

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
    return runProgram(Platform{files, clock, screen, keys}, "", std::chrono::seconds(1));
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
  int runs = 0;
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    lay(scenario.before);
    testing::FaultyFileSystem counting;
    RunReport baseline = run(counting);
    for (const TrappedFailure& trapped : baseline.trapped) {
      ASSERT_EQ(trapped.number, FailureNumber::FileNotFound);
    }
    ASSERT_FALSE(baseline.fatal);
    Folder expected = testing::folderContents(folder.path());
    int operations = counting.operations();
    ASSERT_GT(operations, 5);

    for (int n = 1; n <= operations; ++n) {
      for (FailureNumber kind : kinds) {
        SCOPED_TRACE("operation " + std::to_string(n) + ", failure " +
                     std::to_string(failureCode(kind)));
        lay(scenario.before);
        ZoneOracle oracle(scenario);
        Zones expectedZones;
        std::string failed;
        FileOperation::Kind failedKind = FileOperation::Read;
        testing::FaultyFileSystem files(
            [&](const FileOperation& operation) -> std::optional<FailureNumber> {
              Zones zones = oracle.zoneOf(operation);
              if (operation.index != n) return std::nullopt;
              expectedZones = zones;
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
        if (taken.empty()) {
          EXPECT_TRUE(expectedZones.count(kQuiet)) << "the failure was not trapped";
        } else {
          ASSERT_EQ(taken.size(), 1u);
          EXPECT_TRUE(expectedZones.count(taken[0]))
              << "route of zone " << static_cast<int>(taken[0]);
        }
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
        // "All done!" only when everything is new and whole; else an error shown and logged.
        // Until the configuration is read whole, the log is in the run's own folder.
        std::string log = (failed == "KELVORIN.CFG" ? "" : scenario.home) + "KELVORIN.ERR";
        if (screen.textAt(21, 36, 9) == "All done!") {
          for (const auto& [name, bytes] : expected) {
            bool ripWithoutScene = name.size() > 4 && name.substr(name.size() - 4) == ".RIP" &&
                                   after[name] == withoutDefaultScene(bytes);
            EXPECT_TRUE(after[name] == bytes || ripWithoutScene)
                << name << " is not new after All done!";
          }
        } else if (!taken.empty() && !report.fatal && expectedZones.count(kQuiet) == 0) {
          // The configuration, drop-file and bad-file-name routes show their own message only.
          bool logs = taken[0] == TrapZone::Logged || taken[0] == TrapZone::HistoryMissing;
          EXPECT_TRUE(!logs || lineCount(after[log]) == 1u) << "an error that was not logged";
        }
        EXPECT_LE(lineCount(after[log]), 1u);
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
  std::cout << "[ sweep    ] " << runs << " faulted runs\n";
}

}  // namespace
}  // namespace vandrel
