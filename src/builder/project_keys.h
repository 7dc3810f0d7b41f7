// The project file's keys as a publisher reads about them: type, default and effect of each, from
// which the reference (docs/project-file.md) and the JSON Schema for editors are generated. A test
// checks the list against the keys the reader asks for.
#pragma once

#include <span>
#include <string>

namespace halvorn::builder {

enum class KeyType {
    Table,      // [name]
    TableList,  // [[name]]
    Text,
    TextList,
    Integer,
    Number,
    Boolean,
    Colour,        // "#RRGGBB" or a number
    Stamp,         // a local date and time, a date, or false
    NameOrNumber,  // one of the names the effect lists, or its number
    Options,       // the list of option names
    Attributes,    // a number, a name or a list of names
};

struct ProjectKey {
    const char* path;  // "files.source"; a table's own entry is its name alone
    KeyType type;
    const char* byDefault;
    const char* effect;
};

std::span<const ProjectKey> projectKeys();

// The generated documents, byte for byte as they are kept under docs/.
std::string projectReferenceMarkdown();
std::string projectSchemaJson();

}  // namespace halvorn::builder
