// Reading TOML with errors that name the file, the line and the key, and that refuse keys the
// builder does not know (a misspelt key must not be silently ignored).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace halvorn::builder {

// Every key a reader asks for, by its dotted path without list indices ("files.source"): how the
// reference of the project file is checked against the reader.
using KeyLog = std::set<std::string>;

// A table of a TOML document with its dotted key path, for typed reads.
class TomlSection {
public:
    TomlSection(const toml::table& table, std::string path, const std::string& origin);

    // Each read marks the key as known; a value of the wrong type or out of range is an error.
    std::optional<std::string> text(const std::string& key);
    std::optional<int64_t> integer(const std::string& key, int64_t min, int64_t max);
    std::optional<double> number(const std::string& key);
    std::optional<bool> flag(const std::string& key);
    std::vector<std::string> texts(const std::string& key);
    const toml::node* node(const std::string& key);
    std::optional<TomlSection> table(const std::string& key);
    std::vector<TomlSection> tables(const std::string& key);  // an array of tables

    // Errors for every key that no read asked for.
    void finish() const;

    [[noreturn]] void fail(const std::string& key, const std::string& what) const;
    [[noreturn]] void failAt(const toml::node* at, const std::string& key, const std::string& what) const;
    // The same text for a warning, which does not stop the build.
    std::string warningAt(const toml::node* at, const std::string& key, const std::string& what) const;
    // The dotted path of `key`; the table's own path for an empty key.
    std::string keyPath(const std::string& key) const {
        return path_.empty() ? key : key.empty() ? path_ : path_ + "." + key;
    }
    const toml::table& raw() const { return *table_; }
    const std::string& origin() const { return *origin_; }
    // Records every key asked for here and in the tables below into `log` (null: none).
    void logKeysTo(KeyLog* log) { log_ = log; }

private:
    const toml::table* table_;
    std::string path_;
    const std::string* origin_;
    std::set<std::string> known_;
    KeyLog* log_ = nullptr;
};

// Parses a whole document; a syntax error names the origin and line.
toml::table parseToml(std::string_view text, const std::string& origin);

}  // namespace halvorn::builder
