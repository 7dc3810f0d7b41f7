// Fuzz target: any bytes as an installer go through the whole read path of `halvorn inspect` (PE
// headers, payload header, script, archive walk) to a listing or a BuildError, never a crash.
#include <cstdint>
#include <sstream>
#include <vector>

#include "builder/build_error.h"
#include "builder/inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> file(data, data + size);
    std::ostringstream out;
    try {
        halvorn::builder::inspectInstaller(file, out);
    } catch (const halvorn::builder::BuildError&) {
    }
    return 0;
}
