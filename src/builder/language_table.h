// Language tables of the builder: the tables built in from lang/, table files of a project, and the
// script's table made from the languages a project offers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::builder {

// A language table file as written in lang/: a name and texts by string id.
struct LanguageTexts {
    std::string name;
    std::map<int, std::string> strings;
};

// A table of lang/ built into the program: the file's stem and its text.
struct BuiltinLanguage {
    std::string stem;
    std::string text;
};
const std::vector<BuiltinLanguage>& builtinLanguages();

// The largest string id a table may use (the script allows 10000 strings).
constexpr int kMaxStringId = 9999;

class TomlSection;
// The texts of a [strings] table (keys are string ids) into `target`, replacing what is there.
void readStrings(TomlSection& strings, std::map<int, std::string>& target);

// Parses a table; `origin` names it in errors, which give the line and key (BuildError).
LanguageTexts parseLanguageTable(std::string_view text, const std::string& origin);
// The built-in table whose name or file stem equals `name` (ignoring case); BuildError if none.
LanguageTexts builtinLanguage(const std::string& name);

}  // namespace halvorn::builder
