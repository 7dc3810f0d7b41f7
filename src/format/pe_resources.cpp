// Finding, reading and rewriting the resource section of a program image.
#include "format/pe_resources.h"

#include <algorithm>
#include <cstring>

#include "format/pe_image.h"

namespace halvorn {
namespace {

constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kFileHeaderSize = 0x18;  // signature and file header, before the optional header
constexpr uint32_t kSymbolTablePointer = 0x0C;
constexpr uint32_t kDirectoryCountField = 4;  // the count sits just before the directories
// Section characteristics flag; only sections that carry it may be given a new address by
// writeImageResources.
constexpr uint32_t kDiscardable = 0x02000000;
constexpr uint64_t kMaxImage = 0x7FFFFFFF;

// With an alignment of 0x200, 0x201 becomes 0x400 while 0x200 stays as it is. `a` must not be 0,
// which readLayout ensures by rejecting alignments that are not powers of two.
uint64_t alignUp(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}

// A section's header values as they were when readLayout ran. writeImageResources computes every
// new value from these old ones, and tells the resource section from the others by `entry`.
struct Section {
    uint32_t entry = 0;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
    // The address space the loader gives it.
    uint64_t extent() const { return std::max(virtualSize, rawSize); }
};

struct Layout {
    uint32_t pe = 0;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    uint32_t directories = 0;  // file offset of data directory 0
    uint32_t directoryCount = 0;
    std::vector<Section> sections;
    int resources = -1;  // the section the resource directory starts
};

uint32_t directoryField(uint32_t directory) {
    return directory * 8;
}

// Gathers and checks what the reader and the writer need before either touches section data. The
// getU16 and getU32 calls give 0 beyond the end of the image, so a header cut short there fails
// the signature, magic or alignment tests without a bounds check for each field.
ImageResourceProblem readLayout(const std::vector<uint8_t>& image, Layout& l) {
    if (image.size() < pe::kMinPeOffset || image[0] != 'M' || image[1] != 'Z')
        return ImageResourceProblem::NotAProgram;
    l.pe = getU16(image, pe::kPeOffsetField);
    if (l.pe < pe::kMinPeOffset || l.pe > pe::kMaxPeOffset || getU32(image, l.pe) != 0x00004550)
        return ImageResourceProblem::NotAProgram;
    const uint16_t magic = getU16(image, l.pe + pe::kMagic);
    if (magic != pe::kMagicPe32 && magic != pe::kMagicPe32Plus) return ImageResourceProblem::NotAProgram;
    l.fileAlignment = getU32(image, l.pe + pe::kFileAlignment);
    l.sectionAlignment = getU32(image, l.pe + pe::kSectionAlignment);
    // v & (v - 1) clears the lowest set bit, which leaves 0 for a power of two: 0x200 & 0x1FF is
    // 0. Zero would pass that test as well and is excluded first.
    const auto powerOfTwo = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(l.fileAlignment) || !powerOfTwo(l.sectionAlignment) ||
        l.fileAlignment > l.sectionAlignment)
        return ImageResourceProblem::NotAProgram;
    l.directories =
        l.pe + (magic == pe::kMagicPe32Plus ? pe::kDataDirectoriesPe32Plus : pe::kDataDirectoriesPe32);
    l.directoryCount = getU32(image, l.directories - kDirectoryCountField);
    const uint32_t count = getU16(image, l.pe + pe::kSectionCount);
    // The sums are made in 64 bits so that large header values cannot wrap around and pass the
    // comparison with the image size.
    const uint64_t table = uint64_t{l.pe} + kFileHeaderSize + getU16(image, l.pe + pe::kOptionalHeaderSize);
    if (count > pe::kMaxSections || table + uint64_t{count} * pe::kSectionEntrySize > image.size())
        return ImageResourceProblem::NotAProgram;
    // Directory 2 exists only when the count is at least 3. The directories must also end before
    // the section table begins, or edits to one would land in the other.
    if (l.directoryCount <= kResourceDirectory ||
        uint64_t{l.directories} + uint64_t{l.directoryCount} * 8 > table)
        return ImageResourceProblem::NoResources;
    const uint32_t resourceAddress = getU32(image, l.directories + directoryField(kResourceDirectory));
    for (uint32_t i = 0; i < count; ++i) {
        Section s;
        s.entry = static_cast<uint32_t>(table) + i * pe::kSectionEntrySize;
        s.virtualSize = getU32(image, s.entry + pe::kSectionVirtualSize);
        s.virtualAddress = getU32(image, s.entry + pe::kSectionVirtualAddress);
        s.rawSize = getU32(image, s.entry + pe::kSectionRawSize);
        s.rawOffset = getU32(image, s.entry + pe::kSectionRawOffset);
        s.characteristics = getU32(image, s.entry + pe::kSectionCharacteristics);
        // writeImageResources forms iterators from these offsets without further checks, so the
        // raw data must lie within the image. A section without raw data is exempt, as its offset
        // points to nothing.
        if (s.rawSize != 0 && uint64_t{s.rawOffset} + s.rawSize > image.size())
            return ImageResourceProblem::NotAProgram;
        // The directory address must equal the start of a section; an address further inside one
        // leaves `resources` at -1 and ends in NoResources.
        if (resourceAddress != 0 && s.virtualAddress == resourceAddress) l.resources = static_cast<int>(i);
        l.sections.push_back(s);
    }
    // A tree that shares its section with other data cannot be rewritten without losing that data.
    if (l.resources < 0 || l.sections[static_cast<size_t>(l.resources)].rawSize == 0)
        return ImageResourceProblem::NoResources;
    return ImageResourceProblem::None;
}

// The section's bytes that belong to it: the raw data, without the padding past its virtual size.
size_t usedBytes(const Section& s) {
    // A virtual size of 0x350 with 0x400 raw bytes gives 0x350. A virtual size of 0 says nothing
    // about the content, so the raw size is used then.
    return s.virtualSize != 0 ? std::min(s.virtualSize, s.rawSize) : s.rawSize;
}

}  // namespace

const char* describe(ImageResourceProblem problem) {
    switch (problem) {
        case ImageResourceProblem::None:
            return "no problem";
        case ImageResourceProblem::NotAProgram:
            return "not a Windows program, or its headers contradict the file";
        case ImageResourceProblem::NoResources:
            return "it has no resource section of its own";
        case ImageResourceProblem::DamagedTree:
            return "its resource section is damaged";
        case ImageResourceProblem::Signed:
            return "it is signed, and new resources would break the signature; sign the finished installer "
                   "instead";
        case ImageResourceProblem::SectionInTheWay:
            return "a section after its resources cannot move to make room for them";
        case ImageResourceProblem::TooLarge:
            return "it would exceed 2 GB";
    }
    return "unknown problem";
}

// The table is emptied before anything is checked, so a layout problem leaves the caller with an
// empty table and not with earlier content.
ImageResourceResult readImageResources(const std::vector<uint8_t>& image, ResourceTable& table) {
    table = ResourceTable();
    Layout l;
    ImageResourceResult result;
    result.problem = readLayout(image, l);
    if (!result.ok()) return result;
    const Section& s = l.sections[static_cast<size_t>(l.resources)];
    // The section's address goes along because resource data entries hold addresses relative to
    // the image base, not offsets within the section.
    result.tree = readResourceTree(image.data() + s.rawOffset, usedBytes(s), s.virtualAddress, table);
    if (result.tree != ResourceTreeProblem::None) result.problem = ImageResourceProblem::DamagedTree;
    return result;
}

// Works in two stages: first all sizes, shifts and obstacles are determined from the old headers,
// then a new file is built in `out`. `image` is replaced only at the end, so each early return
// leaves it as it was.
ImageResourceResult writeImageResources(std::vector<uint8_t>& image, const ResourceTable& table) {
    Layout l;
    ImageResourceResult result;
    result.problem = readLayout(image, l);
    if (!result.ok()) return result;
    // A nonzero offset or a nonzero size in this directory is enough to treat the file as signed.
    const uint32_t certificate = l.directories + directoryField(pe::kCertificateDirectory);
    if (l.directoryCount > pe::kCertificateDirectory &&
        (getU32(image, certificate) != 0 || getU32(image, certificate + 4) != 0)) {
        result.problem = ImageResourceProblem::Signed;
        return result;
    }
    const Section rsrc = l.sections[static_cast<size_t>(l.resources)];
    std::vector<uint8_t> tree = layOutResourceTree(table, rsrc.virtualAddress);
    const uint64_t treeSize = tree.size();
    const uint64_t newRaw = alignUp(treeSize, l.fileAlignment);
    // Signed, because a smaller tree moves the later data towards the front. A tree of 0x1234
    // bytes with a file alignment of 0x200 takes 0x1400 bytes; if the old raw size was 0x1000, the
    // shift is 0x400.
    const int64_t rawShift = static_cast<int64_t>(newRaw) - static_cast<int64_t>(rsrc.rawSize);

    // Room in the address space: up to the next section's address, else those sections move up.
    const uint64_t needed =
        alignUp(uint64_t{rsrc.virtualAddress} + std::max(treeSize, newRaw), l.sectionAlignment);
    // Stands for no section at a higher address. `needed` can then never exceed it, and the shift
    // stays 0.
    uint64_t next = UINT64_MAX;
    for (const Section& s : l.sections)
        if (s.virtualAddress > rsrc.virtualAddress) next = std::min<uint64_t>(next, s.virtualAddress);
    // If the tree needs the space up to 0x8000 and the next section starts at 0x7000, the shift is
    // 0x1000. All higher sections move by this one amount, so the distances between them are kept.
    const uint64_t addressShift = needed > next ? needed - next : 0;
    uint64_t imageEnd = needed;
    for (const Section& s : l.sections) {
        if (s.entry == rsrc.entry) continue;
        if (s.rawSize != 0 && s.rawOffset > rsrc.rawOffset && s.rawOffset < rsrc.rawOffset + rsrc.rawSize) {
            result.problem = ImageResourceProblem::NotAProgram;  // sections that overlap in the file
            return result;
        }
        // Sections below the resources keep their addresses, so they count towards the end of the
        // image without the shift.
        if (s.virtualAddress <= rsrc.virtualAddress) {
            imageEnd = std::max(imageEnd, uint64_t{s.virtualAddress} + s.extent());
            continue;
        }
        if (addressShift != 0 && (s.characteristics & kDiscardable) == 0) {
            result.problem = ImageResourceProblem::SectionInTheWay;
            return result;
        }
        imageEnd = std::max(imageEnd, s.virtualAddress + addressShift + s.extent());
    }
    const uint64_t fileSize = static_cast<uint64_t>(static_cast<int64_t>(image.size()) + rawShift);
    imageEnd = alignUp(imageEnd, l.sectionAlignment);
    // Checked before the file is built, since the sizes and offsets written below are narrowed to
    // 32 bits.
    if (imageEnd > kMaxImage || fileSize > kMaxImage) {
        result.problem = ImageResourceProblem::TooLarge;
        return result;
    }

    // The file: everything before the section, the new tree, everything after the old section.
    std::vector<uint8_t> out(image.begin(), image.begin() + rsrc.rawOffset);
    // Pads the tree with zeros up to the file alignment. `treeSize` keeps the unpadded length,
    // which the virtual size and the resource directory receive.
    tree.resize(newRaw, 0);
    out.insert(out.end(), tree.begin(), tree.end());
    out.insert(out.end(), image.begin() + rsrc.rawOffset + rsrc.rawSize, image.end());

    // Data directories into moved sections follow them; the certificate table holds a file
    // offset, and the image is not signed.
    if (addressShift != 0)
        for (uint32_t d = 0; d < l.directoryCount; ++d) {
            const uint32_t at = l.directories + directoryField(d);
            // Read once per directory and compared with the old section addresses, so an entry
            // already rewritten in `out` is not shifted a second time. With a shift of 0x1000, a
            // directory at 0x7010 in a section that began at 0x7000 becomes 0x8010.
            const uint32_t address = getU32(out, at);
            if (d == pe::kCertificateDirectory || address == 0) continue;
            for (const Section& s : l.sections)
                if (s.virtualAddress > rsrc.virtualAddress && address >= s.virtualAddress &&
                    address - s.virtualAddress < s.extent())
                    putU32(out, at, static_cast<uint32_t>(address + addressShift));
        }
    for (const Section& s : l.sections) {
        if (s.entry == rsrc.entry) continue;
        // File order and address order are judged separately: a section may follow the resources
        // in the file and yet lie below them in the address space, in which case only its file
        // offset changes.
        if (s.rawSize != 0 && s.rawOffset > rsrc.rawOffset)
            putU32(out, s.entry + pe::kSectionRawOffset, static_cast<uint32_t>(s.rawOffset + rawShift));
        if (s.virtualAddress > rsrc.virtualAddress)
            putU32(out, s.entry + pe::kSectionVirtualAddress,
                   static_cast<uint32_t>(s.virtualAddress + addressShift));
    }
    // The virtual size is the exact tree length and the raw size the padded one, so usedBytes
    // yields the tree without its padding when the section is read again.
    putU32(out, rsrc.entry + pe::kSectionVirtualSize, static_cast<uint32_t>(treeSize));
    putU32(out, rsrc.entry + pe::kSectionRawSize, static_cast<uint32_t>(newRaw));
    putU32(out, l.directories + directoryField(kResourceDirectory) + 4, static_cast<uint32_t>(treeSize));
    // A symbol table (left in by some linkers) sits after the sections.
    const uint32_t symbols = getU32(out, l.pe + kSymbolTablePointer);
    // A pointer of 0 means there is no symbol table; it fails this test and stays 0.
    if (symbols > rsrc.rawOffset)
        putU32(out, l.pe + kSymbolTablePointer, static_cast<uint32_t>(symbols + rawShift));
    putU32(out, l.pe + pe::kSizeOfInitializedData,
           static_cast<uint32_t>(getU32(out, l.pe + pe::kSizeOfInitializedData) + rawShift));
    // Set from the computed end instead of adjusted by a difference, because growth of the raw
    // data need not change the aligned end of the image.
    putU32(out, l.pe + pe::kSizeOfImage, static_cast<uint32_t>(imageEnd));
    // Has to be the last edit, since the sum covers all header fields and section data written
    // above.
    putU32(out, l.pe + pe::kCheckSum, peChecksum(out.data(), out.size(), l.pe + pe::kCheckSum));
    image = std::move(out);
    return result;
}

// A failed read returns before the table is changed or anything is written, so a damaged tree is
// never replaced by a partial one.
ImageResourceResult setImageResource(std::vector<uint8_t>& image, const ResourceName& type,
                                     const ResourceName& name, uint16_t language, std::vector<uint8_t> data) {
    ResourceTable table;
    const ImageResourceResult read = readImageResources(image, table);
    if (!read.ok()) return read;
    table.set(type, name, language, std::move(data));
    return writeImageResources(image, table);
}

}  // namespace halvorn
