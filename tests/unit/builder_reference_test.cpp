// The project file's reference (docs/project-file.md) and schema (docs/halvorn-project.schema.json)
// against the reader: every key the reader asks for is described, and nothing else is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "builder/project.h"
#include "builder/project_keys.h"
#include "format/script_settings.h"

namespace halvorn::builder {
namespace {

// A project with every table, so the reader asks for every key it knows.
constexpr const char* kEveryTable = R"(
options = []
[product]
name = "A"
[wizard]
[background]
[batches]
[finish]
[notify]
[archive]
[uninstaller]
[[files]]
source = "a.txt"
[[deletions]]
file_spec = "x"
[[associations]]
[[shortcuts]]
target = "%InstallDir%\\a.txt"
desktop = true
[root_shortcut]
target = "%InstallDir%\\a.txt"
name = "A"
[[uninstall_values]]
name = "v"
[[close_windows]]
[[languages]]
name = "English"
[languages.strings]
)";

TEST(BuilderReference, EveryKeyTheReaderKnowsIsDescribedAndNoOther) {
    KeyLog read;
    // The reader writes into the log each key it asks for, present or not. That is why tables with
    // hardly any keys in them are enough.
    parseProject(kEveryTable, "dir/all.toml", OutsidePaths::Allowed, &read);
    KeyLog described;
    for (const ProjectKey& k : projectKeys()) described.insert(k.path);
    // The two loops check both directions, so a key added to the reader alone or to the reference
    // alone fails and is named in the output.
    for (const std::string& key : read)
        EXPECT_TRUE(described.count(key)) << key << " is missing from the reference";
    for (const std::string& key : described)
        EXPECT_TRUE(read.count(key)) << key << " is not read by the builder";
}

// Its only callers are compiled out without HALVORN_SOURCE_DIR, hence the attribute. Binary mode
// keeps line ends as they are, so the comparison is byte for byte. A file that cannot be opened
// gives an empty text.
[[maybe_unused]] std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BuilderReference, EveryOptionAndStringIdIsListed) {
    const std::string md = projectReferenceMarkdown();
    for (int bit = 0; bit < 64; ++bit) {
        // Bits without a name return null and are passed over, so a newly named flag is checked
        // without a change here.
        if (const char* name = productFlagName(bit)) {
            // Looks for the whole table cell, so a name that is only part of a longer one does not
            // count.
            EXPECT_NE(md.find(std::string("| `") + name + "` |"), std::string::npos) << name;
        }
    }
    EXPECT_NE(md.find("| 0 | "), std::string::npos);
    EXPECT_NE(projectSchemaJson().find("\"AskStartMenuFolder\""), std::string::npos);
}

TEST(BuilderReference, TheDocsAreWhatTheTablesGenerate) {
#ifndef HALVORN_SOURCE_DIR
    GTEST_SKIP() << "the sources are not beside this build";
#else
    // The macro has to be a string literal, as it is joined with the path at compile time.
    EXPECT_EQ(fileText(HALVORN_SOURCE_DIR "/docs/project-file.md"), projectReferenceMarkdown())
        << "run: halvorn-reference " HALVORN_SOURCE_DIR "/docs";
    EXPECT_EQ(fileText(HALVORN_SOURCE_DIR "/docs/halvorn-project.schema.json"), projectSchemaJson())
        << "run: halvorn-reference " HALVORN_SOURCE_DIR "/docs";
#endif
}

}  // namespace
}  // namespace halvorn::builder
