#pragma once

#include <string>

namespace vandrel {

// What a run does with the file a path names.
enum class LinkUse {
  Read,    // reads it
  Write,   // writes it, or replaces it, or makes it where the path leads
  Create,  // makes it anew at the path itself, removing whatever stands there first
};

// As root, fails with 75 for a path that leads through a symbolic link (in a folder of it or at
// its end) whose owner is not root and could not have reached the file that way himself: read it,
// write it, or make it in its folder. A run as any other user, and a path without links, pass.
void guardLinks(const std::string& path, LinkUse use);

}  // namespace vandrel
