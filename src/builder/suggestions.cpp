// The edit distance between names, letter case ignored, with a swap of two neighbours as one edit.
#include "builder/suggestions.h"

#include <algorithm>
#include <cctype>

namespace halvorn::builder {
namespace {

// Turns an unknown name into a hint for an error message. `distance` scores two names,
// `closestName` keeps the best score if it is within a limit, and `suggestionFor` words it or
// falls back to listing the choices.
constexpr size_t kMaxListedChoices = 8;

char folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

size_t distance(std::string_view a, std::string_view b) {
    // Three rows of the table: two back for a swap of neighbours.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    // Row 0: reaching the first j characters of `b` from nothing takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + change});
            // A swap counts from the row two back: "nmae" against "name" costs 1, not the 2 of two
            // changes.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying; the row just filled ends up in `previous`, which is
        // why the result is read there.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

}  // namespace

std::optional<std::string> closestName(std::string_view given, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    size_t bestDistance = 0;
    for (const std::string& name : names) {
        const size_t d = distance(given, name);
        // On a tie the earlier name stays.
        if (!best || d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    // Typed lengths 1 to 5 allow 1 edit, 6 to 8 allow 2, and 9 or more allow 3.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, given.size() / 3));
    if (!best || bestDistance > allowed) return std::nullopt;
    return best;
}

std::string suggestionFor(std::string_view given, const std::vector<std::string>& names) {
    if (const auto name = closestName(given, names)) return " (did you mean `" + *name + "`?)";
    if (names.empty() || names.size() > kMaxListedChoices) return "";
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::string list;
    for (const std::string& n : sorted) {
        if (!list.empty()) list += ", ";
        list += n;
    }
    return " (one of " + list + ")";
}

}  // namespace halvorn::builder
