#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file system as the program reaches it. Every operation throws a Failure on error; names
// are relative to the current folder unless they hold a path, a backslash counts as a path
// separator, and an existing file whose name differs only in the case of ASCII letters is used.
namespace vandrel {

// Which file an open file is, whatever names it has: the same for two opens of one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A rename a replacement has still to make to take its file's place: its new content, written and
// made durable beside its target under a name of its own, and the target, both as full names the
// file system takes. A commit record keeps it, so that a run killed among its renames is finished
// by the next.
struct PendingRename {
  std::string scratch;
  std::string target;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to size bytes; returns 0 only at the physical end of the file.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // Which file this is; nothing for one that is no file on a disk.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  // How many bytes the file holds; nothing where that is not known.
  virtual std::optional<std::uint64_t> size() const { return std::nullopt; }
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Makes everything written so far durable on the disk.
  virtual void sync() = 0;
  // Closes the file; a later write is a programming error.
  virtual void close() = 0;
  // Length in bytes when the file was opened.
  virtual std::uint64_t openedLength() const = 0;
  // Which file this is; nothing for one that is no file on a disk.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  // For a file opened for appending: whether what stands before the place its first write lands
  // ends a line, or nothing does, told by the file as it was opened; a writer begins a line of
  // its own after one a crash left without its end.
  virtual bool startsALine() const { return true; }
  // Reads back, from its start, what has been written so far; a file that cannot be read back
  // (a device, a FIFO) fails with PathFileAccess (75).
  virtual std::unique_ptr<ReadableFile> readWritten();
  // Gives up everything written so far and writes again from the start, as if nothing had been
  // written; a file written where it is (a device, a FIFO) cannot, and fails with PathFileAccess
  // (75).
  virtual void restart();
  // Makes what is written durable where it stands, and lets go of the file: nothing more is
  // written to it. A replacement still has to take its file's place.
  virtual void finish() { sync(); }
  // For a replacement: which file stands now at the place it goes to, looked at afresh; nothing
  // where none does, and for a file written where it is.
  virtual std::optional<FileIdentity> standingAtTarget() { return std::nullopt; }
  // For a finished replacement that has still to take its file's place: the rename that puts it
  // there; nothing for a file written where it is.
  virtual std::optional<PendingRename> pendingRename() const { return std::nullopt; }
  // With keep, the new content stays on disk from now on whatever becomes of the run (a failure,
  // a signal) until it has taken its place: a commit record names it, for the next run to finish.
  // Without, it goes again when the replacement is given up, as before.
  virtual void keepForRecord(bool keep) { (void)keep; }
};

// A file written beside the one it replaces, under a name no other run uses, that takes that
// file's place in one step when it is committed: a reader sees the old file or the new one, never
// part of it. Destroyed before it has taken its place, it is removed again and the old file stays.
// The new file keeps the mode of the one it replaces and, where the process may set them, its
// owner and group; a file that was not there gets the mode the umask gives and its folder's owner
// and group. A target that is no file on a disk (a device, a FIFO) is written in place where
// allowed.
class FileReplacement : public WritableFile {
 public:
  // Makes the new content durable (finish, if that was not done yet) and puts it in the file's
  // place; closing a replacement commits it.
  virtual void commit() = 0;
  void close() override { commit(); }
};

// Whether a replacement may write the target itself when it cannot take the target's place.
enum class InPlace {
  Never,       // a history: its old content stays unless the new one replaces it whole
  WhenNeeded,  // a bulletin: a device or FIFO, or a file another program holds open
};

// The folder a name puts its file in, as a check of the configuration sees it.
enum class FolderState { Missing, ReadOnly, Writable };

// An exclusive lock held on a file; released when destroyed, and by the system when the process
// dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Whether the file's name still leads to the file that is locked: a lock file that a cleanup
  // removed, or a tool replaced, while it was held would let another run lock a file of its own.
  virtual bool stillHeld() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<ReadableFile> openForReading(const std::string& name) = 0;
  // Opens a file whose text steers the run: the configuration, a template, the RIP scene. A run as
  // root refuses one that another user owns or may write, or that lies in a folder another user
  // may write (75): nobody but root steers a run as root.
  virtual std::unique_ptr<ReadableFile> openSysopFile(const std::string& name) {
    return openForReading(name);
  }
  // Starts writing the file anew; see FileReplacement. Its bytes start on their way to the disk
  // while they are written, so that the commit waits only for the last of them, and what is
  // written can be read back. A folder at the name fails with PathFileAccess (75).
  virtual std::unique_ptr<FileReplacement> startReplacing(const std::string& name,
                                                          InPlace inPlace) = 0;
  // Fails as startReplacing, and as openForAppending, would fail with the name, and makes and
  // changes nothing: how a run tried dry asks the real folder (it never opens a device or a FIFO,
  // which a replacement writes where it is).
  virtual void probeReplacing(const std::string& name, InPlace inPlace) = 0;
  virtual void probeAppending(const std::string& name) = 0;
  // The room left on the disk that would hold the file a name makes, and which disk that is;
  // nothing where the system does not tell.
  struct Room {
    std::uint64_t disk;
    std::uint64_t free;
  };
  virtual std::optional<Room> roomFor(const std::string& name) {
    (void)name;
    return std::nullopt;
  }
  // Creates the file empty when missing. When a Ctrl-Z byte stands within its last 128 bytes,
  // writing starts at the first such byte, which is overwritten with what follows it.
  virtual std::unique_ptr<WritableFile> openForAppending(const std::string& name) = 0;
  virtual void deleteFile(const std::string& name) = 0;
  // Makes an empty file in one step that fails where a file of that name is there already:
  // false then. A busy flag another program heeds, as a mailer heeds its outbound's .bsy files.
  virtual bool createFlag(const std::string& name) = 0;
  virtual bool fileExists(const std::string& name) = 0;
  // The names of the files (not the folders) in the folder, as they are spelled there; the run's
  // own folder for an empty name.
  virtual std::vector<std::string> filesIn(const std::string& folder) = 0;
  // Which file the name stands for, itself and not what a link there leads to; nothing when
  // there is none.
  virtual std::optional<FileIdentity> identityOf(const std::string& name) = 0;
  // Whether the folder the name puts its file in is there and lets this process make files. A
  // folder the run may not reach at all (through a link a run as root does not follow) fails
  // with PathFileAccess (75), saying why.
  virtual FolderState folderOf(const std::string& name) = 0;
  // The type of the file system of that folder ("ext4", "fuse.sshfs", ...); empty where the
  // system does not tell.
  virtual std::string fileSystemTypeOf(const std::string& name) = 0;
  // Makes the replacements so far durable: each folder they changed is flushed once.
  virtual void flushFolders() = 0;
  // Where the name puts its file, as the same text for every name that the file system takes for
  // the same file (case, separators, links to its folder); nothing for a name that names no file.
  virtual std::optional<std::string> placeOf(const std::string& name) = 0;
  // The name as a full path from the run's own folder, for what the run says of it; that folder
  // itself for an empty name.
  virtual std::string fullName(const std::string& name) = 0;
  // Whether names keep the case of their letters: two names that differ only in it may name two
  // files (Linux), so that the run shows a name as it is spelled.
  virtual bool namesTakeTheirCase() const = 0;
  // Makes a rename that a commit record names, where its new content is still there: a plain file
  // with one name, named as a scratch file of its target, beside it. False where it is gone.
  virtual bool finishRename(const PendingRename& rename) = 0;
  // Locks the file, created when missing and never deleted, against every other process;
  // waits up to wait for one that holds it, then fails with PathFileAccess. A lock file that is
  // removed or replaced while the lock is awaited is locked anew where the name now leads.
  virtual std::unique_ptr<FileLock> lockFile(const std::string& name,
                                             std::chrono::milliseconds wait) = 0;
  // Locks a lock file that is there, once, without waiting, and makes none: nothing where another
  // process holds it; fails with FileNotFound (53) where it is missing.
  virtual std::unique_ptr<FileLock> tryLockFile(const std::string& name) = 0;
};

// Bytes in memory read as a file: a list the run makes for a bulletin to read as it reads a
// history.
std::unique_ptr<ReadableFile> bytesAsFile(std::string bytes);

// Deletes the file when it is there; a missing file is no failure.
void deleteIfExists(FileSystem& fileSystem, std::string_view name);

// The name of a file in folder; the name itself when folder is empty.
std::string inFolder(const std::string& folder, std::string_view name);

// The name's last part, after the folders it names (a slash or a backslash ends each).
std::string_view baseNameOf(std::string_view name);

// Where appending starts in a file of length fileLength whose last bytes are tail: the first
// Ctrl-Z within the last 128 bytes, or the end.
std::uint64_t appendStart(std::uint64_t fileLength, std::string_view tail);
// Whether a write at start (appendStart's) begins a line of the file: nothing before it, or a line
// end; a byte before the tail, which is not known, is taken for one.
bool startsALine(std::uint64_t fileLength, std::string_view tail, std::uint64_t start);

// A name written in code page 437 as the file system takes names: its bytes on Linux, its UTF-8
// on Windows.
std::string fileNameFromCp437(std::string_view name);

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> makeRealFileSystem();

}  // namespace vandrel
