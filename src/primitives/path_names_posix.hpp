#pragma once

#include <optional>
#include <string>

#include "primitives/failure.hpp"

namespace vandrel {

// The name as a case-sensitive file system spells it: both slashes separate, and each component
// is the existing entry whose name differs only in the case of ASCII letters, or the component as
// given when there is none. An empty name fails with 52, a DOS drive letter with 76 and a name
// that ends in a separator with 75.
std::string resolveName(const std::string& name);

// The failure resolveName gives for the name before it looks at the disk, if any.
std::optional<FailureNumber> nameProblem(const std::string& name);

}  // namespace vandrel
