// Helping a publisher past a typo: the closest valid name to one the builder does not know, and
// the valid choices when there are few of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::builder {

// The name in `names` closest to `given` (letter case aside), when it is close enough to be what
// was meant: a few edits, at most a third of the name.
std::optional<std::string> closestName(std::string_view given, const std::vector<std::string>& names);

// " (did you mean `Name`?)" for the closest name; else, for a list of up to eight names,
// " (one of a, b, c)"; else nothing.
std::string suggestionFor(std::string_view given, const std::vector<std::string>& names);

}  // namespace halvorn::builder
