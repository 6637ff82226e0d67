/*
 * Passes file operations on to another FileSystem held by reference, adding no check, cache or
 * state of its own. A subclass overrides the operations it wants to change and inherits the
 * forwarding for the rest. Each forwarded call goes straight to the target, which knows nothing of
 * the wrapper, so overriding one operation does not alter how the target carries out another.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.hpp"

namespace vandrel {

// A file system that forwards every operation to another, so that one that changes a few of them
// (a test's faulty file system, the dry one of --check) overrides just those.
class FileSystemWrapper : public FileSystem {
 public:
  // The target is borrowed, not owned: it must outlive this wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  // Calls made through this reference go past a subclass's overrides. It is mutable although the
  // method is const, since constness does not reach through a reference member.
  FileSystem& target() const { return target_; }

  std::unique_ptr<ReadableFile> openForReading(const std::string& name) override {
    return target_.openForReading(name);
  }
  std::unique_ptr<ReadableFile> openSysopFile(const std::string& name) override {
    return target_.openSysopFile(name);
  }
  // The object handed back is the target's own, so its later writes do not pass through here; a
  // subclass that wants to change them has to wrap what is returned.
  std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                  InPlace inPlace) override {
    return target_.startReplacing(name, inPlace);
  }
  void probeReplacing(const std::string& name, InPlace inPlace) override {
    target_.probeReplacing(name, inPlace);
  }
  void probeAppending(const std::string& name) override { target_.probeAppending(name); }
  std::optional<Room> roomFor(const std::string& name) override { return target_.roomFor(name); }
  std::unique_ptr<WritableFile> openForAppending(const std::string& name) override {
    return target_.openForAppending(name);
  }
  void deleteFile(const std::string& name) override { target_.deleteFile(name); }
  bool createFlag(const std::string& name) override { return target_.createFlag(name); }
  bool fileExists(const std::string& name) override { return target_.fileExists(name); }
  std::vector<std::string> filesIn(const std::string& folder) override {
    return target_.filesIn(folder);
  }
  std::optional<FileIdentity> identityOf(const std::string& name) override {
    return target_.identityOf(name);
  }
  FolderState folderOf(const std::string& name) override { return target_.folderOf(name); }
  std::string fileSystemTypeOf(const std::string& name) override {
    return target_.fileSystemTypeOf(name);
  }
  void flushFolders() override { target_.flushFolders(); }
  std::optional<std::string> placeOf(const std::string& name) override {
    return target_.placeOf(name);
  }
  std::string fullName(const std::string& name) override { return target_.fullName(name); }
  bool namesTakeTheirCase() const override { return target_.namesTakeTheirCase(); }
  bool finishRename(const PendingRename& rename) override { return target_.finishRename(rename); }
  std::unique_ptr<FileLock> lockFile(const std::string& name,
                                     std::chrono::milliseconds wait) override {
    return target_.lockFile(name, wait);
  }
  std::unique_ptr<FileLock> tryLockFile(const std::string& name) override {
    return target_.tryLockFile(name);
  }

 private:
  // A reference cannot be made to refer to another object, so the target stays the same for the
  // wrapper's whole life.
  FileSystem& target_;
};

}  // namespace vandrel
