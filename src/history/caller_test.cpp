/*
 * Checks in one table which callers checkCallerFilters leaves out of the history, and for what
 * reason. The EXCLUDE= and BYPASS= lines of a case go through the real list parsers into a fresh
 * Configuration, so their handling of blanks, NONE and numbers is checked along with the filter.
 */
#include "history/caller.hpp"

#include <gtest/gtest.h>

#include "config/list_values.hpp"

namespace vandrel {
namespace {

struct FilterCase {
  const char* what;
  CallerRecord caller;
  const char* exclude;
  const char* bypass;
  std::optional<std::string_view> reason;
};

// Letter case is folded for ASCII only: \x82 in the caller's name stays as it is and does not
// match \x90 in the list. Levels are compared as numbers, so 10.0 matches 10, and "none" matches x
// because both read as 0.
TEST(CheckCallerFilters, AppliesNoNameThenExcludeThenBypass) {
  const FilterCase cases[] = {
      {"spaces only", {"1", "   ", "", "10"}, "EXCLUDE=", "BYPASS=", kNoNameReason},
      {"a tab is a name", {"1", "\t", "", "10"}, "EXCLUDE=", "BYPASS=", std::nullopt},
      {"case-insensitive",
       {"1", "john smith", "", "10"},
       "EXCLUDE=JOHN SMITH",
       "BYPASS=",
       kExcludedReason},
      {"trailing space differs",
       {"1", "john smith ", "", "10"},
       "EXCLUDE=JOHN SMITH",
       "BYPASS=",
       std::nullopt},
      {"first name alone", {"1", "John Smith", "", "10"}, "EXCLUDE=John", "BYPASS=", std::nullopt},
      {"cp437 letters exact",
       {"1", "Jos\x82", "", "10"},
       "EXCLUDE=JOS\x90",
       "BYPASS=",
       std::nullopt},
      {"level 10", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS=5,10", kBypassedReason},
      {"level with blank", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS= 10", kBypassedReason},
      {"level 10.0", {"1", "A", "", "10"}, "EXCLUDE=", "BYPASS=10.0", kBypassedReason},
      // A drop file that gives no level gives none that a list could leave out.
      {"no level", {"1", "A", "", ""}, "EXCLUDE=", "BYPASS=0", std::nullopt},
      {"blank level", {"1", "A", "", "  "}, "EXCLUDE=", "BYPASS=0,x,NO", std::nullopt},
      {"level 0", {"1", "A", "", "0"}, "EXCLUDE=", "BYPASS=0", kBypassedReason},
      {"text level is 0", {"1", "A", "", "none"}, "EXCLUDE=", "BYPASS=x", kBypassedReason},
      {"other level", {"1", "A", "", "11"}, "EXCLUDE=", "BYPASS=10", std::nullopt},
      {"no name wins", {"1", "", "", "10"}, "EXCLUDE=", "BYPASS=10", kNoNameReason},
      {"exclude wins", {"1", "A", "", "10"}, "EXCLUDE=A", "BYPASS=10", kExcludedReason},
      {"no lists", {"1", "A", "", "10"}, "EXCLUDE=NONE", "BYPASS=NONE", std::nullopt},
  };
  for (const FilterCase& c : cases) {
    Configuration config;
    // The parsers take the value alone: "EXCLUDE=JOHN SMITH" is passed on as "JOHN SMITH".
    parseExclude(std::string_view(c.exclude).substr(prefixOf(ConfigKey::Exclude).size()), config);
    parseBypass(std::string_view(c.bypass).substr(prefixOf(ConfigKey::Bypass).size()), config);
    EXPECT_EQ(checkCallerFilters(c.caller, config), c.reason) << c.what;
  }
}

}  // namespace
}  // namespace vandrel
