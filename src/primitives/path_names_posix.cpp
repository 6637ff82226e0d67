/*
 * Turns a name as a user may type it into a path the disk knows. The name is first checked without
 * touching the disk, then split at both kinds of slash. Its components are matched from left to
 * right, because a folder can only be searched once its own spelling is settled. A component
 * without a match stays as given, so the name of a file still to be made passes through.
 */
#include "primitives/path_names_posix.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "primitives/failure.hpp"

namespace vandrel {

namespace {

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Uses lstat, so a link that leads nowhere still counts as an existing entry.
bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals component but for the case of ASCII letters; the
// component itself when it exists as written or nothing matches.
std::string findComponent(const std::string& folder, const std::string& component) {
  std::string exact = folder.empty() ? component : folder + "/" + component;
  if (component == "." || component == ".." || exists(exact)) return component;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return component;
  std::string best;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // Of several matches the smallest in byte order wins, whatever order readdir lists them in:
    // for readme, README beats Readme.
    if (sameIgnoringAsciiCase(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(dir);
  return best.empty() ? component : best;
}

}  // namespace

std::optional<FailureNumber> nameProblem(const std::string& name) {
  if (name.empty()) return FailureNumber::BadFileNameOrNumber;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return FailureNumber::PathNotFound;
  }
  // A NUL would cut the name short at the system calls, which take C strings.
  if (name.find('\0') != std::string::npos) return FailureNumber::BadFileName;
  // A name that ends in a separator names a folder, never a file.
  if (name.back() == '/' || name.back() == '\\') return FailureNumber::PathFileAccess;
  return std::nullopt;
}

std::string resolveName(const std::string& name) {
  if (auto problem = nameProblem(name)) fail(*problem);
  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  components.push_back(current);
  // A leading slash leaves an empty first component, which marks the path as absolute. Other empty
  // ones, as between the slashes of a//b, are skipped below.
  bool absolute = components.front().empty();
  std::string path = absolute ? "/" : "";
  for (std::size_t i = absolute ? 1 : 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (component.empty()) continue;
    std::string found = findComponent(path == "/" ? "/" : path, component);
    if (path.empty()) {
      path = found;
    } else if (path == "/") {
      path += found;
    } else {
      path += "/" + found;
    }
  }
  if (path.empty()) fail(FailureNumber::PathFileAccess);
  return path;
}

}  // namespace vandrel
