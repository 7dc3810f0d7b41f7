// Walks the resource tree of a PE file to its version resource. Every offset is bounds-checked:
// the input is any file a project names.
#include "builder/version_resource.h"

namespace halvorn::builder {
namespace {

// Finds the version by following offsets from the DOS header to the PE headers, through the
// section table to the resource section, and down its type, name and language levels to the data.
// Reads go through this class, where a number outside the file reads as 0, so a cut-off file leads
// to a failed check or an empty result rather than a read past the end. It holds a reference, so
// the vector must outlive it.
class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
    bool has(uint64_t at, uint64_t n) const { return at + n <= b_.size(); }
    uint32_t u16(uint64_t at) const { return has(at, 2) ? b_[at] | (b_[at + 1] << 8) : 0; }
    uint32_t u32(uint64_t at) const { return has(at, 4) ? u16(at) | (u16(at + 2) << 16) : 0; }

private:
    const std::vector<uint8_t>& b_;
};

constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

}  // namespace

std::optional<std::string> peFileVersion(const std::vector<uint8_t>& file) {
    const Bytes b(file);
    // 0x40 bytes cover the whole DOS header, including the PE header's offset at 0x3C.
    if (!b.has(0, 0x40) || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
    const uint64_t pe = b.u32(0x3C);
    if (b.u32(pe) != 0x00004550) return std::nullopt;
    const uint32_t sections = b.u16(pe + 6);
    // The optional header follows the 4-byte signature and the 20-byte file header; the section
    // table follows the optional header, whose size varies.
    const uint64_t optional = pe + 0x18;
    const uint64_t table = optional + b.u16(pe + 0x14);
    const bool plus = b.u16(optional) == 0x20B;
    // The 64-bit format (0x20B) has larger fields, which put its data directories 16 bytes further
    // on.
    const uint64_t directories = optional + (plus ? 112 : 96);
    // The directory count sits just before the directories; resources have index 2, so at least 3
    // are needed.
    if (b.u32(directories - 4) <= 2) return std::nullopt;
    const uint32_t resourceRva = b.u32(directories + 2 * 8);
    if (resourceRva == 0) return std::nullopt;

    // Relative virtual addresses to file offsets, through the section table.
    auto fileOffset = [&](uint32_t rva) -> std::optional<uint64_t> {
        for (uint32_t i = 0; i < sections && i < 100; ++i) {
            const uint64_t e = table + 40ull * i;
            const uint32_t va = b.u32(e + 12), size = b.u32(e + 16), raw = b.u32(e + 20);
            // With va 0x3000 and raw 0x1200, address 0x3010 gives offset 0x1210. `size` is the
            // section's size in the file, so addresses beyond its stored bytes are not found.
            if (rva >= va && rva - va < size) return uint64_t(raw) + (rva - va);
        }
        return std::nullopt;
    };
    const auto root = fileOffset(resourceRva);
    if (!root) return std::nullopt;

    // Directory entry `id` (or the first entry when id is 0) of the directory at `dir`.
    auto entry = [&](uint64_t dir, uint32_t id) -> std::optional<uint32_t> {
        const uint32_t named = b.u16(dir + 12), ids = b.u16(dir + 14);
        // Named entries come before numbered ones in a single array after the 16-byte directory
        // header. The cap bounds the work when the counts are damaged.
        for (uint32_t i = 0; i < named + ids && i < 4096; ++i) {
            const uint64_t e = dir + 16 + 8ull * i;
            if (!b.has(e, 8)) return std::nullopt;
            if (id == 0 || b.u32(e) == id) return b.u32(e + 4);
        }
        return std::nullopt;
    };
    auto subdirectory = [&](std::optional<uint32_t> e) -> std::optional<uint64_t> {
        if (!e || (*e & 0x80000000u) == 0) return std::nullopt;
        // The high bit marks a subdirectory; the other bits count from the root of the resource
        // tree, not from the current directory.
        return *root + (*e & 0x7FFFFFFFu);
    };
    const auto names = subdirectory(entry(*root, kVersionResourceType));
    if (!names) return std::nullopt;
    // Id 0 takes the first entry, so with several version resources or languages the first listed
    // one decides.
    const auto languages = subdirectory(entry(*names, 0));
    if (!languages) return std::nullopt;
    const auto leaf = entry(*languages, 0);
    if (!leaf || (*leaf & 0x80000000u) != 0) return std::nullopt;
    const uint64_t dataEntry = *root + *leaf;
    // Unlike the offsets within the tree, the data entry holds a relative virtual address and
    // needs the section table again.
    const auto data = fileOffset(b.u32(dataEntry));
    const uint32_t size = b.u32(dataEntry + 4);
    if (!data || !b.has(*data, size)) return std::nullopt;

    // The fixed information follows the "VS_VERSION_INFO" key, aligned to 4 bytes.
    for (uint64_t at = *data; at + 16 <= *data + size; at += 4) {
        if (b.u32(at) != kFixedInfoSignature) continue;
        const uint32_t ms = b.u32(at + 8), ls = b.u32(at + 12);
        return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) +
               "." + std::to_string(ls & 0xFFFF);
    }
    return std::nullopt;
}

}  // namespace halvorn::builder
