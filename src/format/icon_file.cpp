// Reading icon files and laying out icon groups.
#include "format/icon_file.h"

#include <algorithm>

namespace halvorn {
namespace {

constexpr size_t kHeader = 6;
constexpr size_t kFileEntry = 16;
constexpr size_t kGroupEntry = 14;
// More images than any icon needs; a count beyond it is a damaged file.
constexpr uint32_t kMaxImages = 256;

// Reads low byte first without a bounds check, so callers compare the vector's size with what they
// need beforehand. The bytes 34 12 give 0x1234.
uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}

}  // namespace

std::vector<IconImage> readIconFile(const std::vector<uint8_t>& file, std::string& problem) {
    if (file.size() < kHeader || u16(file, 0) != 0 || u16(file, 2) != 1) {
        problem = "not an icon file";
        return {};
    }
    const uint32_t count = u16(file, 4);
    // Tested before the list is allocated or read: two images need 6 + 2 * 16 = 38 bytes, and the
    // limit on the count keeps the product small.
    if (count == 0 || count > kMaxImages || file.size() < kHeader + count * kFileEntry) {
        problem = "an icon file with a damaged list of images";
        return {};
    }
    std::vector<IconImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = kHeader + i * kFileEntry;
        // Widened to 64 bits so that the sum of two 32-bit values from the file cannot wrap round
        // and pass the bounds test below.
        const uint64_t size = u32(file, e + 8), offset = u32(file, e + 12);
        if (size == 0 || offset + size > file.size()) {
            problem = "an icon file whose image " + std::to_string(i + 1) + " lies outside the file";
            return {};
        }
        // Leaves out the entry's last four bytes, the file offset, which layOutIconGroup replaces
        // with a resource id.
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(e),
                  file.begin() + static_cast<std::ptrdiff_t>(e + 12), images[i].entry);
        images[i].data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                              file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    return images;
}

std::vector<uint8_t> layOutIconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids) {
    std::vector<uint8_t> out{
        0, 0, 1, 0, static_cast<uint8_t>(images.size()), static_cast<uint8_t>(images.size() >> 8)};
    // Images and ids are paired by position, so `ids` must be at least as long as `images`.
    for (size_t i = 0; i < images.size(); ++i) {
        out.insert(out.end(), images[i].entry, images[i].entry + 12);
        out.push_back(static_cast<uint8_t>(ids[i]));
        out.push_back(static_cast<uint8_t>(ids[i] >> 8));
    }
    return out;
}

std::vector<uint16_t> iconGroupIds(const std::vector<uint8_t>& group) {
    if (group.size() < kHeader || u16(group, 2) != 1) return {};
    const uint32_t count = u16(group, 4);
    if (group.size() < kHeader + count * kGroupEntry) return {};
    std::vector<uint16_t> ids;
    // The id follows the 12 copied bytes, so the second entry's lies at 6 + 14 + 12 = 32 and two
    // entries need 34 bytes. A count of 0 gives an empty list.
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(static_cast<uint16_t>(u16(group, kHeader + i * kGroupEntry + 12)));
    return ids;
}

}  // namespace halvorn
