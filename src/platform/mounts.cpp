/*
 * Looks up a mount's file system type and judges by type whether locks stay local.
 */
#include "platform/mounts.hpp"

#include <sstream>
#include <vector>

namespace vandrel {

std::string fileSystemTypeOfMount(std::istream& mountinfo, std::uint64_t mount) {
  std::string wanted = std::to_string(mount);
  for (std::string line; std::getline(mountinfo, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // The number of fields before the dash varies (shared:1 may be absent), so the type is found
    // from the dash, not at a fixed position.
    std::size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.empty() || fields[0] != wanted || dash + 1 >= fields.size()) continue;
    return fields[dash + 1];
  }
  return {};
}

bool keepsLocksToItself(std::string_view type) {
  return type == "fuse.sshfs" || type == "fuse.smbnetfs" || type == "fuse.bindfs";
}

}  // namespace vandrel
