// A run as root follows a symbolic link only where the link's owner could have reached the file
// it leads to that way himself: a board's user who plants links in a node folder never makes the
// run write or read a file of root's or of another user's.
#include "primitives/link_guard_posix.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <vector>

#include "primitives/failure.hpp"
#include "primitives/file_calls_posix.hpp"

namespace vandrel {

namespace {

std::deque<std::string> componentsOf(const std::string& path) {
  std::deque<std::string> components;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(current);
  return components;
}

struct Resolved {
  std::string path;           // where the name leads, its links followed; may not exist yet
  std::vector<uid_t> owners;  // the owners, other than root, of the links on the way
};

// Follows every link of the path, in its folders and at its end, as the system would.
Resolved resolve(const std::string& path, bool followLast) {
  Resolved resolved;
  std::string at;
  if (path.empty() || path[0] != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) failFromErrno(path);
    at = here;
  }
  std::deque<std::string> left = componentsOf(path);
  int hops = 0;
  while (!left.empty()) {
    std::string component = left.front();
    left.pop_front();
    if (component == ".") continue;
    if (component == "..") {
      at = parentOf(at.empty() ? "/" : at);
      if (at == "/") at.clear();
      continue;
    }
    std::string next = at + "/" + component;
    struct stat info;
    if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
        (left.empty() && !followLast)) {
      at = next;
      continue;
    }
    if (++hops > kLinkHops) fail(FailureNumber::PathNotFound);  // a loop of links
    if (info.st_uid != 0) resolved.owners.push_back(info.st_uid);
    std::string target = linkTarget(next, info);
    if (!target.empty() && target[0] == '/') at.clear();
    std::deque<std::string> more = componentsOf(target);
    left.insert(left.begin(), more.begin(), more.end());
  }
  resolved.path = at.empty() ? "/" : at;
  return resolved;
}

// Whether the user could read, or write (make, for a file not there yet), the file at path:
// asked of the system by a process of that user's, so that every rule of its own counts.
bool userMay(uid_t user, const std::string& path, LinkUse use) {
  gid_t group = static_cast<gid_t>(-1);
  std::vector<gid_t> groups;
  if (const passwd* entry = ::getpwuid(user)) {
    group = entry->pw_gid;
    int count = 64;
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(entry->pw_name, group, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      ::getgrouplist(entry->pw_name, group, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(count));
  }
  struct stat info;
  bool makes = use == LinkUse::Create || ::stat(path.c_str(), &info) != 0;
  std::string asked = makes ? parentOf(path) : path;
  int mode = makes ? W_OK | X_OK : use == LinkUse::Read ? R_OK : W_OK;
  pid_t child = ::fork();
  if (child < 0) failFromErrno(path);
  if (child == 0) {
    bool dropped = ::setgroups(groups.size(), groups.data()) == 0 &&
                   (group == static_cast<gid_t>(-1) || ::setgid(group) == 0) && ::setuid(user) == 0;
    ::_exit(dropped && ::access(asked.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void guardLinks(const std::string& path, LinkUse use) {
  if (::geteuid() != 0) return;
  Resolved resolved = resolve(path, use != LinkUse::Create);
  for (uid_t owner : resolved.owners) {
    if (!userMay(owner, resolved.path, use)) fail(FailureNumber::PathFileAccess);
  }
}

}  // namespace vandrel
