#include "platform/path_walk_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

#include "platform/file_calls_posix.hpp"
#include "text/text.hpp"

namespace vandrel {

// What one walk keeps while it goes.
struct Walk {
  std::string name;  // the name walked, for what a failure says
  std::string_view doing;
  const FolderRef& root;
  int hops = 0;

  [[noreturn]] void failWith(int error, FailureNumber missing = FailureNumber::PathNotFound) {
    failWithErrno(error, doing, name, missing);
  }
  [[noreturn]] void refuse(std::string_view why) {
    fail(FailureNumber::PathFileAccess, std::string(doing) + " " + name + ": " + std::string(why));
  }
};

namespace {

constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

std::vector<std::string> partsOf(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool isAbsolute(std::string_view name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

std::string below(const std::string& folder, const std::string& part) {
  if (folder.empty()) return part;
  return folder == "/" ? "/" + part : folder + "/" + part;
}

// The folder's entry whose name equals part but for the case of ASCII letters: the smallest such
// name, or part itself when none does. The exact spelling has been tried already.
std::string entryInAnyCase(const Folder& folder, const std::string& part) {
  std::string best;
  for (const FolderEntry& entry : folder.entries()) {
    if (sameIgnoringAsciiCase(entry.name, part) && (best.empty() || entry.name < best)) {
      best = entry.name;
    }
  }
  return best.empty() ? part : best;
}

// One step of a walk through folders: a part of a name, or, once the text of a link has been
// walked, the owner the folder reached must have.
struct Step {
  std::string part;
  std::optional<uid_t> owner;
};

constexpr std::string_view kForeignLink =
    "a link there belongs to a user who does not own what it leads to, and a run as root does "
    "not follow it";
constexpr std::string_view kProcLink =
    "a link there leads through /proc, which a run as root "
    "never follows";

// A descriptor the walk holds, closed when it goes unless it was handed on to a Folder.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What a link holds, read through its own descriptor, after the checks a run as root makes of
// the link itself.
std::string linkText(const Descriptor& link, Walk& walk) {
  const int linkFd = link.get();
  if (++walk.hops > kLinkHops) walk.failWith(ELOOP);
  if (runsAsRoot()) {
    struct statfs where {};
    if (::fstatfs(linkFd, &where) == 0 && where.f_type == kProcFileSystem) walk.refuse(kProcLink);
  }
  std::string text(4096, '\0');
  ssize_t length = ::readlinkat(linkFd, "", text.data(), text.size());
  if (length < 0) walk.failWith(errno);
  text.resize(static_cast<std::size_t>(length));
  if (text.empty()) walk.failWith(ENOENT);
  return text;
}

// The owner a run as root asks of what a link leads to: the link's own, where it is not root.
std::optional<uid_t> ownerAskedBy(const struct stat& link) {
  if (!runsAsRoot() || link.st_uid == 0) return std::nullopt;
  return link.st_uid;
}

bool onProcFileSystem(int fd) {
  struct statfs where {};
  return ::fstatfs(fd, &where) == 0 && where.f_type == kProcFileSystem;
}

// Walks the steps from folder start, every part a folder, following links as their text says.
FolderRef walkFolders(FolderRef start, std::deque<Step> steps, Walk& walk) {
  FolderRef at = std::move(start);
  while (!steps.empty()) {
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step.owner) {
      const struct stat* folder = at->status();
      if (folder == nullptr) walk.failWith(errno);
      if (folder->st_uid != *step.owner) walk.refuse(kForeignLink);
      continue;
    }
    const std::string& part = step.part;
    if (part == ".") continue;
    std::string spelled = part;
    int opened = ::openat(at->fd, spelled.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    int error = opened < 0 ? errno : 0;
    if (error == ENOENT && part != "..") {
      spelled = entryInAnyCase(*at, part);
      if (spelled != part) {
        opened = ::openat(at->fd, spelled.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      }
      error = opened < 0 ? errno : 0;
    }
    if (opened < 0) walk.failWith(error);
    Descriptor fd(opened);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) walk.failWith(errno);
    std::string path = below(at->path, spelled);
    if (S_ISDIR(info.st_mode)) {
      at = std::make_shared<Folder>(fd.release(), path);
      continue;
    }
    if (!S_ISLNK(info.st_mode)) walk.failWith(ENOTDIR);
    if (!runsAsRoot() && onProcFileSystem(fd.get())) {
      // Only the system knows where a link of /proc leads; it may follow it for another user.
      Descriptor followed(::openat(at->fd, spelled.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (followed.get() < 0) walk.failWith(errno);
      at = std::make_shared<Folder>(followed.release(), path);
      continue;
    }
    std::optional<uid_t> owner = ownerAskedBy(info);
    std::string text = linkText(fd, walk);
    if (isAbsolute(text)) at = walk.root;
    std::vector<std::string> parts = partsOf(text);
    if (owner) steps.push_front(Step{{}, owner});
    for (auto back = parts.rbegin(); back != parts.rend(); ++back)
      steps.push_front(Step{*back, {}});
  }
  return at;
}

std::deque<Step> stepsOf(const std::vector<std::string>& parts) {
  std::deque<Step> steps;
  for (const std::string& part : parts) steps.push_back(Step{part, {}});
  return steps;
}

// The place of part in folder, a link there followed when follow; owner is what the links
// followed so far ask of the file.
Place placeIn(FolderRef folder, std::string part, bool follow, std::optional<uid_t> owner,
              bool throughLink, Walk& walk) {
  for (;;) {
    if (part == "." || part == "..") walk.failWith(EISDIR);
    Place place{folder, part, owner, throughLink, false, false, {}};
    auto look = [&] {
      return ::fstatat(folder->fd, place.name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0
                 ? 0
                 : errno;
    };
    int error = look();
    if (error == ENOENT) {
      place.name = entryInAnyCase(*folder, part);
      if (place.name != part) error = look();
    }
    if (error != 0 && error != ENOENT) walk.failWith(error);
    place.exists = error == 0;
    const std::string& spelled = place.name;
    if (!place.exists || !S_ISLNK(place.info.st_mode) || !follow) return place;
    // Decided on the link's own descriptor: what was looked at may have changed since.
    Descriptor linkFd(::openat(folder->fd, spelled.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (linkFd.get() < 0) walk.failWith(errno);
    struct stat link {};
    if (::fstat(linkFd.get(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      if (++walk.hops > kLinkHops) walk.failWith(ELOOP);
      continue;  // no longer a link: looked at again
    }
    if (!runsAsRoot() && onProcFileSystem(linkFd.get())) {
      place.systemFollows = true;
      return place;
    }
    std::optional<uid_t> asked = ownerAskedBy(link);
    if (asked && owner && *asked != *owner) walk.refuse(kForeignLink);
    if (asked) owner = asked;
    std::string text = linkText(linkFd, walk);
    std::vector<std::string> parts = partsOf(text);
    if (parts.empty()) walk.failWith(EISDIR);  // a link to "/"
    part = parts.back();
    parts.pop_back();
    FolderRef start = isAbsolute(text) ? walk.root : folder;
    folder = walkFolders(std::move(start), stepsOf(parts), walk);
    throughLink = true;
  }
}

FolderRef openFolder(const char* path, std::string text) {
  int fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return std::make_shared<Folder>(fd, std::move(text));
}

}  // namespace

Folder::~Folder() {
  if (fd >= 0) ::close(fd);
}

const struct stat* Folder::status() const {
  if (!statusTried_) {
    statusTried_ = true;
    struct stat info {};
    if (::fstat(fd, &info) == 0) status_ = info;
  }
  return status_ ? &*status_ : nullptr;
}

const std::vector<FolderEntry>& Folder::entries() const {
  if (entries_) return *entries_;
  entries_.emplace();
  int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return *entries_;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return *entries_;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries_->push_back({std::string(name), entry->d_type});
  }
  ::closedir(dir);
  return *entries_;
}

void Folder::noteMade(const std::string& name) const {
  if (!entries_) return;  // a listing made later sees it
  for (const FolderEntry& entry : *entries_) {
    if (entry.name == name) return;
  }
  entries_->push_back({name, DT_REG});
}

void Folder::noteGone(const std::string& name) const {
  if (!entries_) return;
  std::erase_if(*entries_, [&](const FolderEntry& entry) { return entry.name == name; });
}

std::string Folder::pathOf(const std::string& name) const {
  return below(path, name);
}

std::string Place::path() const {
  return folder->pathOf(name);
}

std::optional<FailureNumber> nameProblem(const std::string& name) {
  if (name.empty()) return FailureNumber::BadFileNameOrNumber;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return FailureNumber::PathNotFound;
  }
  if (name.find('\0') != std::string::npos) return FailureNumber::BadFileName;
  // A name that ends in a separator names a folder, never a file.
  if (name.back() == '/' || name.back() == '\\') return FailureNumber::PathFileAccess;
  return std::nullopt;
}

bool runsAsRoot() {
  static const bool root = ::geteuid() == 0;
  return root;
}

PathWalker::PathWalker() : root_(openFolder("/", "/")) {
  char here[PATH_MAX];
  here_ = openFolder(".", ::getcwd(here, sizeof here) != nullptr ? here : ".");
}

std::string PathWalker::fullName(const std::string& name) const {
  if (name.empty() || name == ".") return here_->path;
  if (isAbsolute(name)) return name;
  return below(here_->path, name);
}

Place PathWalker::walk(const std::string& name, bool followLast, std::string_view doing,
                       bool keep) {
  if (auto problem = nameProblem(name)) {
    fail(*problem, std::string(doing) + " \"" + name + "\": not a file's name");
  }
  Walk trail{fullName(name), doing, root_};
  std::vector<std::string> parts = partsOf(name);
  if (parts.empty()) trail.failWith(EISDIR);
  std::string last = parts.back();
  parts.pop_back();
  FolderRef folder = folderThrough(parts, isAbsolute(name), trail, keep);
  return placeIn(folder, last, followLast, std::nullopt, false, trail);
}

FolderRef PathWalker::folderThrough(const std::vector<std::string>& parts, bool absolute,
                                    Walk& trail, bool keep) {
  std::string key = absolute ? "/" : "";
  for (const std::string& part : parts) key += part + "/";
  if (keep) {
    auto kept = folders_.find(key);
    if (kept != folders_.end()) return kept->second;
  }
  const FolderRef& start = absolute ? root_ : here_;
  if (start->fd < 0) trail.failWith(ENOENT);
  FolderRef folder = walkFolders(start, stepsOf(parts), trail);
  if (keep) folders_[key] = folder;
  return folder;
}

Place PathWalker::placeOf(const std::string& name, bool followLast, std::string_view doing) {
  return walk(name, followLast, doing, true);
}

Place PathWalker::placeAfresh(const std::string& name, std::string_view doing) {
  return walk(name, true, doing, false);
}

FolderRef PathWalker::folderNamed(const std::string& name, std::string_view doing) {
  if (name.empty()) return here_;
  Walk trail{fullName(name), doing, root_};
  return folderThrough(partsOf(name), isAbsolute(name), trail, true);
}

}  // namespace vandrel
