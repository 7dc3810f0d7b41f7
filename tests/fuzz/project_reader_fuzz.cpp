// Fuzz target: any bytes as a project file give a project or a BuildError that names the file,
// never a crash, an assertion, a hang or a read of a file outside the project's (missing) folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "builder/build_error.h"
#include "builder/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        halvorn::builder::parseProject(text, "fuzz-project/project.toml");
    } catch (const halvorn::builder::BuildError& e) {
        if (std::string(e.what()).rfind("fuzz-project/project.toml", 0) != 0) std::abort();
    }
    return 0;
}
