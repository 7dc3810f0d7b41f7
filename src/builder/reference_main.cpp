// `halvorn-reference DIR`: writes DIR/project-file.md and DIR/halvorn-project.schema.json, the
// project file's reference and schema, from the builder's own tables.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "builder/project_keys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: halvorn-reference DOCS_FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::ofstream(folder / "project-file.md", std::ios::binary)
        << halvorn::builder::projectReferenceMarkdown();
    std::ofstream(folder / "halvorn-project.schema.json", std::ios::binary)
        << halvorn::builder::projectSchemaJson();
    return 0;
}
