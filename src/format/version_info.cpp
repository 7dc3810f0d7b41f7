// Laying out and reading the blocks of a version resource.
#include "format/version_info.h"

#include "core/text_format.h"

namespace halvorn {
namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedInfoVersion = 0x00010000;
constexpr uint32_t kFlagsMask = 0x3F;
constexpr uint32_t kSystemNtWindows32 = 0x00040004;
constexpr uint32_t kFileTypeApplication = 1;
// Thirteen 32-bit numbers: signature and structure version, four for the two versions, and the
// seven that layOutVersionInfo writes last.
constexpr size_t kFixedInfoSize = 52;

// The characters 0x80 to 0x9F of Windows-1252; the rest of the code page matches Unicode.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t widen(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c;
}

// The inverse of widen. Code units 0x80 to 0x9F go through the table too, so 0x81 comes back as
// itself but 0x80, which no byte widens to, becomes '?'.
char narrow(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Appends little-endian values to one buffer. Padding is counted from the buffer's start, so the
// root block has to begin at offset 0.
class Blocks {
public:
    void u16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void text(const std::string& s) {
        for (char c : s) u16(widen(static_cast<unsigned char>(c)));
        u16(0);
    }
    void align() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    // Starts a block; `end` finishes it by filling in its length.
    size_t begin(const std::string& key, uint16_t valueLength, uint16_t type) {
        // Padding comes before the start is taken, so it counts towards the enclosing block's
        // length but not that of the sibling before it.
        align();
        const size_t at = bytes.size();
        // Holds the place of the length, which is known only once the children are written.
        u16(0);
        u16(valueLength);
        u16(type);
        text(key);
        align();
        return at;
    }
    // Call it after the block's value and children are appended, inner blocks first, since the
    // length runs to the buffer's current end.
    void end(size_t at) {
        const size_t length = bytes.size() - at;
        bytes[at] = static_cast<uint8_t>(length);
        bytes[at + 1] = static_cast<uint8_t>(length >> 8);
    }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
    // The second comparison rejects a sum that wrapped around.
    bool has(size_t at, size_t n) const { return at + n <= b_.size() && at + n >= at; }
    // Neither number reader checks bounds; callers establish them with `has` first.
    uint32_t u16(size_t at) const { return b_[at] | (b_[at + 1] << 8); }
    uint32_t u32(size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    // A zero-ended UTF-16 text from `at` up to `limit`; its end (after the zero) in `after`.
    std::optional<std::string> text(size_t at, size_t limit, size_t& after) const {
        std::string out;
        for (; has(at, 2) && at + 2 <= limit; at += 2) {
            const char16_t c = static_cast<char16_t>(u16(at));
            if (c == 0) {
                after = at + 2;
                return out;
            }
            out += narrow(c);
        }
        return std::nullopt;
    }

private:
    const std::vector<uint8_t>& b_;
};

// Offsets count from the start of the resource. `end` leaves out trailing padding, so in a block
// without a value `value` can lie past it.
struct Block {
    size_t start, end, value;
    uint32_t valueLength, type;
    std::string key;
};

std::optional<Block> blockAt(const Reader& r, size_t at, size_t limit) {
    if (!r.has(at, 6) || at + 6 > limit) return std::nullopt;
    Block b{at, at + r.u16(at), 0, r.u16(at + 2), r.u16(at + 4), {}};
    // A length below the 6-byte header is refused, which also guarantees that childrenOf moves
    // forward; one past `limit` would leave the parent.
    if (b.end < at + 6 || b.end > limit) return std::nullopt;
    size_t after = 0;
    auto key = r.text(at + 6, b.end, after);
    if (!key) return std::nullopt;
    b.key = *key;
    // Rounds up to a multiple of 4: the root's key ends at 6 + 32 = 38, so its value starts at 40.
    b.value = (after + 3) / 4 * 4;
    return b;
}

// Stops at the first block that does not fit and returns those before it, so a damaged tail
// shortens the list without an error.
std::vector<Block> childrenOf(const Reader& r, size_t from, size_t end) {
    std::vector<Block> out;
    for (size_t at = (from + 3) / 4 * 4; at < end;) {
        const auto b = blockAt(r, at, end);
        if (!b || b->end == at) break;
        out.push_back(*b);
        at = (b->end + 3) / 4 * 4;
    }
    return out;
}

}  // namespace

void parseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]) {
    size_t part = 0;
    size_t at = 0;
    for (auto& n : numbers) n = 0;
    // `<=` lets an empty part after a final dot count as 0.
    while (part < 4 && at <= text.size()) {
        uint32_t value = 0;
        // Stopping once the value exceeds 0xFFFF keeps it from overflowing: "70000" is stored as
        // 65535.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= 0xFFFF)
            value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
        numbers[part++] = static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
        // Skips whatever follows the digits, so "2.1 beta.7" gives 2, 1, 7, 0.
        const size_t dot = text.find('.', at);
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
}

std::vector<uint8_t> layOutVersionInfo(const VersionInfo& info) {
    Blocks b;
    const size_t root = b.begin("VS_VERSION_INFO", kFixedInfoSize, 0);
    b.u32(kFixedInfoSignature);
    b.u32(kFixedInfoVersion);
    for (const uint16_t* v : {info.fileVersion, info.productVersion}) {
        b.u32(static_cast<uint32_t>(v[0]) << 16 | v[1]);
        b.u32(static_cast<uint32_t>(v[2]) << 16 | v[3]);
    }
    for (uint32_t v : {kFlagsMask, 0u, kSystemNtWindows32, kFileTypeApplication, 0u, 0u, 0u}) b.u32(v);

    const size_t strings = b.begin("StringFileInfo", 0, 1);
    char table[9];
    formatInto(table, sizeof table, "%04X%04X", kVersionLanguage, kVersionCodePage);
    const size_t tableAt = b.begin(table, 0, 1);
    for (const auto& [name, value] : info.texts) {
        // Each byte widens to one UTF-16 unit, so the byte count plus the zero is the length in
        // characters: 8 for a 7-letter value.
        const size_t at = b.begin(name, static_cast<uint16_t>(value.size() + 1), 1);
        b.text(value);
        b.end(at);
    }
    b.end(tableAt);
    b.end(strings);

    const size_t vars = b.begin("VarFileInfo", 0, 1);
    // Binary value, so its length is in bytes: two 16-bit numbers.
    const size_t translation = b.begin("Translation", 4, 0);
    b.u16(kVersionLanguage);
    b.u16(kVersionCodePage);
    b.end(translation);
    b.end(vars);
    b.end(root);
    return b.bytes;
}

std::optional<VersionInfo> readVersionInfo(const std::vector<uint8_t>& bytes) {
    const Reader r(bytes);
    const auto root = blockAt(r, 0, bytes.size());
    // The order matters: the signature is read only after `has` has confirmed that the fixed
    // information lies inside the buffer.
    if (!root || root->key != "VS_VERSION_INFO" || root->valueLength != kFixedInfoSize ||
        !r.has(root->value, kFixedInfoSize) || r.u32(root->value) != kFixedInfoSignature)
        return std::nullopt;
    VersionInfo info;
    for (int i = 0; i < 2; ++i) {
        uint16_t* v = i == 0 ? info.fileVersion : info.productVersion;
        // Offset 8 skips signature and structure version; the file version is at 8 and 12, the
        // product version at 16 and 20.
        const uint32_t ms = r.u32(root->value + 8 + 8 * i), ls = r.u32(root->value + 12 + 8 * i);
        v[0] = static_cast<uint16_t>(ms >> 16);
        v[1] = static_cast<uint16_t>(ms);
        v[2] = static_cast<uint16_t>(ls >> 16);
        v[3] = static_cast<uint16_t>(ls);
    }
    for (const Block& group : childrenOf(r, root->value + kFixedInfoSize, root->end)) {
        if (group.key != "StringFileInfo") continue;
        // Texts of every table are collected in file order, whatever language the table's key
        // names.
        for (const Block& table : childrenOf(r, group.value, group.end))
            for (const Block& text : childrenOf(r, table.value, table.end)) {
                size_t after = 0;
                // A zero length means no value is stored, so nothing is read at `value`. Otherwise
                // the text runs to its zero, bounded by the block's end and not by the stored
                // length.
                const auto value = text.valueLength == 0 ? std::optional<std::string>("")
                                                         : r.text(text.value, text.end, after);
                // Unlike a misfitting child block, a value without its closing zero rejects the
                // whole resource.
                if (!value) return std::nullopt;
                info.texts.emplace_back(text.key, *value);
            }
    }
    return info;
}

}  // namespace halvorn
