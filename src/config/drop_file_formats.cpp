#include "config/drop_file_formats.hpp"

#include <string>

#include "primitives/text.hpp"

namespace vandrel {

namespace {

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool fitsFormat(std::string_view name, const DropFileFormat& format) {
  std::string upper = upperAscii(name);
  std::string_view pattern = format.name;
  std::size_t mark = pattern.find('?');
  if (mark == std::string_view::npos) return upper == pattern;
  std::string_view before = pattern.substr(0, mark), after = pattern.substr(mark + 1);
  return upper.size() >= pattern.size() && upper.size() <= pattern.size() + 1 &&
         upper.compare(0, before.size(), before) == 0 &&
         upper.compare(upper.size() - after.size(), after.size(), after) == 0;
}

const DropFileFormat* formatOf(std::string_view name) {
  std::string_view base = baseName(name);
  for (const DropFileFormat& format : kDropFileFormats) {
    if (fitsFormat(base, format)) return &format;
  }
  return nullptr;
}

}  // namespace vandrel
