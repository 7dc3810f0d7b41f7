// Checks of installed names and of the files a project reads.
#include "builder/path_checks.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

#include "builder/build_error.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

// Judges path names by their text and by the file system, and reads files under a size limit.
// installedNameProblem walks a name component by component, asks isDeviceName about each, and
// returns the first problem as a text. insideFolder and readRegularFile work on real paths
// instead: one answers yes or no, the other throws BuildError. The functions share no state.
bool isDeviceName(std::string base) {
    // Only the part before the first point counts, without trailing blanks: "nul.txt" gives "nul"
    // and "con .log" gives "con", and both are refused.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == device) return true;
    // Matches COM1 to COM9 and LPT1 to LPT9; "COM0" and "COM10" pass.
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

}  // namespace

std::optional<std::string> installedNameProblem(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (name[0] == '\\') return "the name is absolute; it must lie below the installation folder";
    if (name.size() >= 2 && name[1] == ':')
        return "the name holds a drive; it must lie below the installation folder";
    size_t start = 0;
    // With <= a trailing separator is still seen: for "a\" the second round starts at 2, equal to
    // the size, and finds an empty component.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty()) return "the name has an empty folder name";
        if (part == "." || part == "..") return "\"" + part + "\" would leave the installation folder";
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 32) {
                std::string what = "the character with code ";
                what.append(std::to_string(static_cast<int>(c))).append(" is not allowed in a Windows name");
                return what;
            }
            // strchr also finds the terminating zero of its list, so a zero character has to be
            // caught by the control character test above.
            if (std::strchr("<>:\"|?*", c) != nullptr) {
                std::string what = "the character ' ' is not allowed in a Windows name";
                // Index 15 is the blank between the quotes of the text above; rewording that text
                // moves it.
                what[15] = c;
                return what;
            }
        }
        if (part.back() == '.' || part.back() == ' ')
            return "\"" + part + "\" ends with a point or blank, which Windows drops";
        if (isDeviceName(part)) return "\"" + part + "\" is a device name on Windows";
        start = end + 1;
    }
    return std::nullopt;
}

bool insideFolder(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    const fs::path base =
        fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : folder, error), error);
    if (error) return false;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) return false;
    // Compares whole components, not letters: against "/p/app", "/p/app/x" gives "x", while
    // "/p/app2" gives "../app2" and is outside. The folder itself gives "." and counts as inside.
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && relative.is_relative() && *relative.begin() != "..";
}

std::vector<uint8_t> readRegularFile(const fs::path& path, std::uintmax_t limit) {
    std::error_code error;
    // A missing file ends here too, since the test is then false.
    if (!fs::is_regular_file(path, error)) throw BuildError(path.string() + ": not a regular file");
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw BuildError(path.string() + ": cannot be read");
    // Tested before the buffer is allocated, so the limit also bounds the memory used; a file of
    // exactly `limit` bytes passes.
    if (size > limit) throw BuildError(path.string() + ": larger than " + std::to_string(limit) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError(path.string() + ": cannot be read");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank meanwhile is read as far as it goes; one that grew, up to its checked size.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) throw BuildError(path.string() + ": cannot be read");
    return bytes;
}

}  // namespace halvorn::builder
