// Typed reads of TOML tables with file, line and key in every error.
#include "builder/toml_context.h"

#include <sstream>

#include "builder/build_error.h"
#include "builder/suggestions.h"
#include "builder/toml_guard.h"

namespace halvorn::builder {
namespace {

// Reads go through `TomlSection`, a view of one table. Each typed read fetches its value through
// `node`, which also records the key as known, then checks the type and reports a mismatch through
// `failAt`. `finish` compares the table with the recorded keys, so it belongs after the last read.
// A source line of 0 means the node has no position, and only the origin is named.
std::string where(const std::string& origin, const toml::source_region& source) {
    std::string s = origin;
    if (source.begin.line != 0) s.append(":").append(std::to_string(source.begin.line));
    return s;
}

}  // namespace

toml::table parseToml(std::string_view text, const std::string& origin) {
    // Has to come before the parse: a failed assertion or undefined behaviour in the parser would
    // not reach the catch below.
    if (const std::optional<TomlHazard> hazard = findTomlParserHazard(text))
        throw BuildError(origin + ":" + std::to_string(hazard->line) + ": " + hazard->what);
    try {
        return toml::parse(text, origin);
    } catch (const toml::parse_error& e) {
        std::string message = where(origin, e.source()) + ": " + std::string(e.description());
        // The usual cause: a Windows path in double quotes, where a backslash starts an escape.
        if (message.find("escape") != std::string::npos)
            message +=
                " (in a text in double quotes a backslash starts an escape: write \\\\ for each "
                "backslash of a Windows path, or put the path in single quotes: 'C:\\Program Files')";
        throw BuildError(message);
    }
}

// Only the addresses of the table and the origin are kept, so both must outlive the section and
// every section made from it.
TomlSection::TomlSection(const toml::table& table, std::string path, const std::string& origin)
    : table_(&table), path_(std::move(path)), origin_(&origin) {}

void TomlSection::failAt(const toml::node* at, const std::string& key, const std::string& what) const {
    throw BuildError(warningAt(at, key, what));
}

std::string TomlSection::warningAt(const toml::node* at, const std::string& key,
                                   const std::string& what) const {
    // A missing key has no node, so the message then gives the position of the table that should
    // hold it.
    const toml::source_region& source = at != nullptr ? at->source() : table_->source();
    std::string text = where(*origin_, source);
    text.append(": ").append(keyPath(key)).append(": ").append(what);
    return text;
}

void TomlSection::fail(const std::string& key, const std::string& what) const {
    // Looks the key up directly rather than through `node`, so reporting an error neither marks
    // the key as known nor logs it.
    failAt(table_->get(key), key, what);
}

const toml::node* TomlSection::node(const std::string& key) {
    // Marked even when the key is absent, so that `finish` can offer unused optional keys as
    // suggestions.
    known_.insert(key);
    if (log_ != nullptr) {
        std::string path = keyPath(key);
        // Cuts out each list index, so all items of a list log the same path: "files[0].source"
        // becomes "files.source".
        for (size_t open = path.find('['); open != std::string::npos; open = path.find('['))
            path.erase(open, path.find(']', open) - open + 1);
        log_->insert(path);
    }
    return table_->get(key);
}

std::optional<std::string> TomlSection::text(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_string()) failAt(n, key, "expected a text in quotes");
    return n->as_string()->get();
}

std::optional<int64_t> TomlSection::integer(const std::string& key, int64_t min, int64_t max) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_integer()) failAt(n, key, "expected a whole number");
    const int64_t v = n->as_integer()->get();
    // Both limits are themselves allowed values.
    if (v < min || v > max)
        failAt(n, key,
               "the value " + std::to_string(v) + " lies outside " + std::to_string(min) + " to " +
                   std::to_string(max));
    return v;
}

std::optional<double> TomlSection::number(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    // TOML keeps whole numbers and floats apart; taking both lets a publisher write 1 as well as
    // 1.0.
    if (n->is_integer()) return static_cast<double>(n->as_integer()->get());
    if (!n->is_floating_point()) failAt(n, key, "expected a number");
    return n->as_floating_point()->get();
}

std::optional<bool> TomlSection::flag(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_boolean()) failAt(n, key, "expected true or false");
    return n->as_boolean()->get();
}

// An absent key and an empty list both give an empty result, so callers cannot tell them apart
// here.
std::vector<std::string> TomlSection::texts(const std::string& key) {
    std::vector<std::string> out;
    const toml::node* n = node(key);
    if (n == nullptr) return out;
    if (!n->is_array()) failAt(n, key, "expected a list of texts");
    for (const toml::node& item : *n->as_array()) {
        // Passes the item rather than the list, so in a list over several lines the error names
        // the line of the wrong entry.
        if (!item.is_string()) failAt(&item, key, "expected a list of texts");
        out.push_back(item.as_string()->get());
    }
    return out;
}

std::optional<TomlSection> TomlSection::table(const std::string& key) {
    const toml::node* n = node(key);
    if (n == nullptr) return std::nullopt;
    if (!n->is_table()) failAt(n, key, "expected a table");
    // The new section has its own set of known keys. This table's `finish` does not look inside
    // it, so the caller must finish it separately.
    TomlSection section(*n->as_table(), keyPath(key), *origin_);
    // The log is handed down at this moment; a log set on the parent later does not reach sections
    // already made.
    section.logKeysTo(log_);
    return section;
}

std::vector<TomlSection> TomlSection::tables(const std::string& key) {
    std::vector<TomlSection> out;
    const toml::node* n = node(key);
    if (n == nullptr) return out;
    if (!n->is_array_of_tables()) failAt(n, key, "expected a list of tables ([[" + keyPath(key) + "]])");
    size_t i = 0;
    for (const toml::node& item : *n->as_array()) {
        // Indices count from 0, so an error in the second [[files]] table names "files[1]".
        out.emplace_back(*item.as_table(), keyPath(key) + "[" + std::to_string(i++) + "]", *origin_);
        out.back().logKeysTo(log_);
    }
    return out;
}

void TomlSection::finish() const {
    for (const auto& [key, value] : *table_) {
        const std::string name(key.str());
        // Stops at the first unknown key. The suggestions come from the keys asked for so far, so
        // a call before all reads are done would refuse valid keys.
        if (known_.count(name) == 0)
            failAt(&value, name, "unknown key" + suggestionFor(name, {known_.begin(), known_.end()}));
    }
}

}  // namespace halvorn::builder
