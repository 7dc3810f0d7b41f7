// Language table files: `name`, then [strings] keyed by string id.
#include "builder/language_table.h"

#include <algorithm>
#include <cctype>

#include "builder/build_error.h"
#include "builder/suggestions.h"
#include "builder/toml_context.h"

namespace halvorn::builder {
namespace {

// Turns the text of a language table into a name and a map of strings, and looks a table up among
// the built-in ones. builtinLanguage runs each candidate through parseLanguageTable, which hands
// the [strings] section on to readStrings. Errors leave as exceptions, so a caller gets a whole
// table or none.
bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void readStrings(TomlSection& strings, std::map<int, std::string>& target) {
    for (const auto& [key, value] : strings.raw()) {
        const std::string id(key.str());
        // Four digits at most keep the number within 0 to 9999 and std::stoi clear of overflow.
        // "42" and "0042" are different keys for the same id, and the one visited later replaces
        // the other.
        const bool digits =
            !id.empty() && id.size() <= 4 && id.find_first_not_of("0123456789") == std::string::npos;
        if (!digits)
            strings.failAt(&value, id, "a string id is a number from 0 to " + std::to_string(kMaxStringId));
        if (!value.is_string()) strings.failAt(&value, id, "expected a text in quotes");
        target[std::stoi(id)] = value.as_string()->get();
    }
}

LanguageTexts parseLanguageTable(std::string_view text, const std::string& origin) {
    const toml::table document = parseToml(text, origin);
    TomlSection root(document, "", origin);
    LanguageTexts table;
    const auto name = root.text("name");
    if (!name || name->empty()) root.fail("name", "a language table needs a name");
    table.name = *name;
    if (auto strings = root.table("strings")) readStrings(*strings, table.strings);
    root.finish();
    return table;
}

LanguageTexts builtinLanguage(const std::string& name) {
    std::vector<std::string> names;
    for (const BuiltinLanguage& b : builtinLanguages()) {
        LanguageTexts t = parseLanguageTable(b.text, "lang/" + b.stem + ".toml");
        if (sameNoCase(t.name, name) || sameNoCase(b.stem, name)) return t;
        // Collected only for the error below, which is reached once no table has matched, so the
        // suggestion can draw on every name.
        names.push_back(t.name);
    }
    throw BuildError("no built-in language table named \"" + name + "\"" + suggestionFor(name, names));
}

}  // namespace halvorn::builder
