#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"

// Where a name leads, found one part at a time from open folders, and then used through them: a
// run never opens by its path again a file it has decided about. Both slashes separate; each part
// is the existing entry whose name differs only in the case of ASCII letters (the exact spelling
// first), or the part as given when there is none. A link is followed by reading its own text,
// never by the system's lookup, so that a link that leads elsewhere than its text says (the
// system's own links below /proc) is never followed behind the run's back.
//
// As root, a link another user owns is followed only where that user owns what it leads to: the
// folder it leads to, the file at its end, or, for a file not there yet, the folder it is made
// in. A board's user who plants links in a node folder never gets a run as root to read, write or
// make a file of root's or of another user's. As root, no link below /proc is followed.
namespace vandrel {

// An entry of a folder: its name and its type as the listing gives it (DT_REG, DT_LNK, ...).
struct FolderEntry {
  std::string name;
  unsigned char type;
};

// A folder held open for as long as anything found in it needs it. What the run learns of it,
// its status and its entries, is learnt once, from its descriptor, and kept for the run.
struct Folder {
  int fd = -1;       // opened with O_PATH
  std::string path;  // as the names led to it, for what the run says of it
  Folder(int descriptor, std::string text) : fd(descriptor), path(std::move(text)) {}
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The path of an entry of the folder, for what the run says of it.
  std::string pathOf(const std::string& name) const;
  // The folder's status (owner, mode, device), or nothing where it cannot be had.
  const struct stat* status() const;
  // Its entries, listed once and kept up to date with what the run itself makes, renames and
  // removes there (noteMade, noteGone); none where it cannot be listed.
  const std::vector<FolderEntry>& entries() const;
  void noteMade(const std::string& name) const;
  void noteGone(const std::string& name) const;

 private:
  mutable std::optional<struct stat> status_;
  mutable bool statusTried_ = false;
  mutable std::optional<std::vector<FolderEntry>> entries_;
};
using FolderRef = std::shared_ptr<const Folder>;

// Where a name puts its file: a folder held open and the file's name in it.
struct Place {
  FolderRef folder;
  std::string name;  // the entry's own spelling, or the name as given for a file not there yet
  // As root, past a link of another user's at the name's end: who must own the file, or, where
  // it is not there yet, its folder.
  std::optional<uid_t> owner;
  bool throughLink = false;    // reached through a link at the name's end
  bool systemFollows = false;  // a link below /proc, which only the system can follow
  bool exists = false;         // whether the name was there when it was looked up
  struct stat info {};         // what was there then, itself and not what a link leads to

  // The place as a path, for what the run says of it.
  std::string path() const;
};

// The failure a name gives before anything is looked up: empty 52, a DOS drive letter 76, a NUL
// byte 64, a name that ends in a separator (a folder) 75.
std::optional<FailureNumber> nameProblem(const std::string& name);

// A path leads through this many links at most; one more is taken for a loop of links.
inline constexpr int kLinkHops = 40;

// Whether the process runs as root, whose links are checked.
bool runsAsRoot();

// What one walk keeps while it goes (path_walk_posix.cpp).
struct Walk;

// Finds places. The folders of the names it is given are kept for the rest of the run: each is
// looked up once, whatever happens to its path meanwhile.
class PathWalker {
 public:
  PathWalker();
  // The place of the name, with a link at its end followed when followLast. Fails for a name
  // with a problem, a folder on the way that is missing or no folder (76), a loop of links (76),
  // and, as root, a link of another user's that leads to a folder that user does not own or
  // below /proc (75).
  // A failure says what was being done (doing: "reading", "writing") to the name, and why.
  Place placeOf(const std::string& name, bool followLast, std::string_view doing);
  // The same, looked up afresh: nothing kept is used, and nothing is kept.
  Place placeAfresh(const std::string& name, std::string_view doing);
  // The folder the name names itself.
  FolderRef folderNamed(const std::string& name, std::string_view doing);
  // The name as a path from the root, for what the run says of it.
  std::string fullName(const std::string& name) const;

 private:
  Place walk(const std::string& name, bool followLast, std::string_view doing, bool keep);
  // The folder the parts name from the root or the run's own folder, walked or, with keep, the
  // one kept for them.
  FolderRef folderThrough(const std::vector<std::string>& parts, bool absolute, Walk& trail,
                          bool keep);
  std::map<std::string, FolderRef> folders_;  // by the text that named them
  FolderRef here_;
  FolderRef root_;
};

}  // namespace vandrel
