/*
 * Finds which file system holds a path by reading the mount table line by line and keeping the
 * best mount so far. Each line is split at blanks before its mount point is decoded, so an escaped
 * blank cannot break a field in two. A second check tells from the type alone whether locks stay
 * local.
 */
#include "primitives/mounts.hpp"

#include <sstream>
#include <vector>

namespace vandrel {

namespace {

// A field of mountinfo with its escapes (\040 for a blank, \011, \012, \134) turned back.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        char digit = field[i + k];
        octal = octal && digit >= '0' && digit <= '7';
        // For \040 the value goes 0, 4, then 4 * 8 + 0 = 32, a blank.
        value = value * 8 + (digit - '0');
      }
      if (octal) {
        text += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// The byte after the prefix must be a slash or the end: /srv/shareware is not within /srv/share,
// because a w follows.
bool liesWithin(std::string_view path, std::string_view mountPoint) {
  if (mountPoint == "/") return true;
  return path.substr(0, mountPoint.size()) == mountPoint &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::string fileSystemTypeIn(std::istream& mountinfo, std::string_view path) {
  std::string best, type;
  for (std::string line; std::getline(mountinfo, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    std::size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 1 >= fields.size()) continue;
    std::string mountPoint = unescaped(fields[4]);
    // The last mount over a point is the one that counts: a later line wins a tie.
    if (liesWithin(path, mountPoint) && mountPoint.size() >= best.size()) {
      best = mountPoint;
      type = fields[dash + 1];
    }
  }
  return type;
}

bool keepsLocksToItself(std::string_view type) {
  return type == "fuse.sshfs" || type == "fuse.smbnetfs" || type == "fuse.bindfs";
}

}  // namespace vandrel
