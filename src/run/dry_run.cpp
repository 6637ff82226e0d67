#include "run/dry_run.hpp"

#include <algorithm>
#include <cstring>

#include "failure/failure.hpp"

namespace vandrel {

namespace {

// Reads back what a file in memory holds, from its start.
class MemoryReader : public ReadableFile {
 public:
  explicit MemoryReader(const std::string& bytes) : bytes_(bytes) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// A replacement that is written in memory and takes no file's place: its commit only notes what
// it would have put there.
class MemoryReplacement : public FileReplacement {
 public:
  MemoryReplacement(DryFileSystem& dry, std::string name, std::map<std::string, std::string>& put)
      : dry_(dry), real_(dry.target()), name_(std::move(name)), put_(put) {}
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void sync() override {}
  // Written whole, the new file would take its room on the disk now.
  void finish() override {
    if (finished_) return;
    finished_ = true;
    dry_.takeRoom(name_, bytes_.size());
  }
  void commit() override {
    finish();
    put_[name_] = bytes_;
  }
  std::uint64_t openedLength() const override { return 0; }
  std::unique_ptr<ReadableFile> readWritten() override {
    return std::make_unique<MemoryReader>(bytes_);
  }
  void restart() override { bytes_.clear(); }
  // The file the real run would find at its target is the one there now.
  std::optional<FileIdentity> standingAtTarget() override {
    if (!real_.fileExists(name_)) return std::nullopt;
    return real_.openForReading(name_)->identity();
  }

 private:
  DryFileSystem& dry_;
  FileSystem& real_;
  std::string name_;
  std::map<std::string, std::string>& put_;
  std::string bytes_;
  bool finished_ = false;
};

// A log appended to in memory.
class MemoryAppended : public WritableFile {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  void sync() override {}
  void close() override {}
  std::uint64_t openedLength() const override { return 0; }

 private:
  std::string bytes_;
};

// The lock a dry run holds where it could not, or would not, take the real one.
class NoLock : public FileLock {
 public:
  bool stillHeld() override { return true; }
};

}  // namespace

std::unique_ptr<FileReplacement> DryFileSystem::startReplacing(const std::string& name,
                                                               InPlace inPlace) {
  target().probeReplacing(name, inPlace);
  return std::make_unique<MemoryReplacement>(*this, name, written_);
}

void DryFileSystem::takeRoom(const std::string& name, std::uint64_t bytes) {
  std::optional<Room> room = target().roomFor(name);
  if (!room) return;
  std::uint64_t& taken = taken_[room->disk];
  taken += bytes;
  if (taken > room->free) {
    fail(FailureNumber::DiskFull,
         "writing " + target().fullName(name) + ": the disk has " + std::to_string(room->free) +
             " bytes free, the run's new files take " + std::to_string(taken));
  }
}

std::unique_ptr<WritableFile> DryFileSystem::openForAppending(const std::string& name) {
  target().probeAppending(name);
  return std::make_unique<MemoryAppended>();
}

bool DryFileSystem::createFlag(const std::string& name) {
  if (target().fileExists(name)) return false;
  target().probeAppending(name);
  return true;
}

std::unique_ptr<FileLock> DryFileSystem::lockFile(const std::string& name,
                                                  std::chrono::milliseconds) {
  if (!target().fileExists(name)) {
    target().probeAppending(name);  // the run would make it there
    return std::make_unique<NoLock>();
  }
  if (std::unique_ptr<FileLock> held = target().tryLockFile(name)) return held;
  lockHeldElsewhere_ = true;  // a run would wait for it
  return std::make_unique<NoLock>();
}

}  // namespace vandrel
