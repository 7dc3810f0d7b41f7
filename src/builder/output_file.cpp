// Whole-file reads and all-or-nothing writes for the builder.
#include "builder/output_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "builder/build_error.h"

namespace halvorn::builder {

namespace fs = std::filesystem;

// Moves whole files between memory and disk, reporting failure as a BuildError that starts with
// the path. The writer goes through a sibling file with ".partial" added to its name, and both of
// its failure paths delete that file before they throw.
void writeFileAtomically(const fs::path& target, const std::vector<uint8_t>& bytes) {
    fs::path temporary = target;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a full disk may show only here; the stream is
        // therefore tested again afterwards.
        if (out) out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw BuildError(target.string() + ": cannot be written");
        }
    }
    std::error_code error;
    // The temporary file lies in the target's own folder, which keeps the rename within one
    // directory.
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw BuildError(target.string() + ": cannot be written (" + error.message() + ")");
    }
}

std::vector<uint8_t> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError(path.string() + ": cannot be read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw BuildError(path.string() + ": cannot be read");
    return bytes;
}

}  // namespace halvorn::builder
