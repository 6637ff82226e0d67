#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "files/file_system_wrapper.hpp"
#include "platform/clock.hpp"
#include "platform/system_log.hpp"
#include "run/run_state.hpp"

// The platform of a run tried dry (--check, --show): the real run over a platform that writes
// nothing, as ninja's -n is the real build over a command runner that runs nothing.
namespace vandrel {

// Reads pass through to the real file system. A replacement is asked of the real folder, and fails
// as the real call would (a missing folder, no permission, a link a run as root does not follow),
// but is kept in memory and committed nowhere; the log is appended in memory; nothing is removed
// or renamed; the lock is tried once without waiting and never made where it is missing.
class DryFileSystem : public FileSystemWrapper {
 public:
  explicit DryFileSystem(FileSystem& real) : FileSystemWrapper(real) {}

  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override;
  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override;
  void deleteFile(const std::string&) override {}
  // A flag the run would make and remove again: asked of the folder, made nowhere.
  bool createFlag(const std::string& name) override;
  void flushFolders() override {}
  bool finishRename(const PendingRename&) override { return false; }
  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override;

  // What the run would have put in each place, by the name it was written under.
  const std::map<std::string, std::string>& written() const { return written_; }
  // Notes the bytes a new file takes on the disk that holds its name: fails with DiskFull (61) once
  // the run's new files take more than the disk has room for, as the run's writes would.
  void takeRoom(const std::string& name, std::uint64_t bytes);
  // Whether another run held the board's lock when the run tried it.
  bool lockHeldElsewhere() const { return lockHeldElsewhere_; }

 private:
  std::map<std::string, std::string> written_;
  std::map<std::uint64_t, std::uint64_t> taken_;  // by disk: the bytes the run's new files take
  bool lockHeldElsewhere_ = false;
};

// The rest of the outside world of a dry run: the screen and the system log take nothing, and the
// pause ends at once.
struct DryPlatform {
  explicit DryPlatform(FileSystem& real, Clock& clock) : files(real), clock_(clock) {}
  Platform platform() { return Platform{files, clock_, screen, keys, systemLog}; }

  DryFileSystem files;
  QuietConsole screen;
  NoPause keys;
  NoSystemLog systemLog;

 private:
  Clock& clock_;
};

}  // namespace vandrel
