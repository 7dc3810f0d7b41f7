// Reading and laying out the directory tree of a resource section.
#include "format/resource_tree.h"

#include <algorithm>
#include <tuple>

namespace halvorn {
namespace {

// Turns the bytes of a resource section into a flat table and back. Reading recurses from the root
// directory through three levels, carrying one partly filled Resource as the path; each leaf
// appends a copy of it with its bytes, and the caller gets the table only after a check for
// duplicate keys. Writing sorts pointers to the resources, groups them by type and name, assigns
// every offset and only then fills a zeroed buffer, because a directory points forward to what is
// laid out after it.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr size_t kNamedCountField = 12;
constexpr size_t kIdCountField = 14;
constexpr size_t kDataAlignment = 8;
enum Level { TypeLevel, NameLevel, LanguageLevel };

auto keyOf(const Resource& r) {
    // The tuple holds references, so it must not outlive the resource. Its order puts named types
    // and names before numbered ones, as ResourceName's comparison does.
    return std::tie(r.type, r.name, r.language);
}

bool sameKey(const Resource& r, const ResourceName& type, const ResourceName& name, uint16_t language) {
    return r.type == type && r.name == name && r.language == language;
}

size_t alignUp(size_t v, size_t a) {
    // Rounds up to a multiple of `a`, which must not be zero: 93 with 8 gives 100 / 8 * 8 = 96,
    // and 96 stays 96.
    return (v + a - 1) / a * a;
}

// Walks one section without owning its bytes. The leaf and byte totals add up over the whole walk,
// so each section needs a fresh reader.
class TreeReader {
public:
    TreeReader(const uint8_t* section, size_t size, uint32_t address)
        : p_(section), size_(size), address_(address) {}

    // Reads one directory and everything below it, stopping at the first problem. `path` is shared
    // by all levels: each entry overwrites only its own level's field, so the fields set further
    // up still hold when a leaf copies it. After a failure `table` may be partly filled.
    ResourceTreeProblem directory(uint32_t offset, Level level, Resource& path, ResourceTable& table) {
        if (!has(offset, kDirectoryHeaderSize)) return ResourceTreeProblem::OutOfBounds;
        const size_t count = size_t{u16(offset + kNamedCountField)} + u16(offset + kIdCountField);
        // Covers all entries at once, so the loop can read them without further checks. The 64-bit
        // sum keeps an offset near the top of the 32-bit range from wrapping.
        if (!has(uint64_t{offset} + kDirectoryHeaderSize, count * kEntrySize))
            return ResourceTreeProblem::OutOfBounds;
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = offset + kDirectoryHeaderSize + i * kEntrySize;
            const uint32_t nameField = u32(entry);
            const uint32_t target = u32(entry + 4);
            if (level == LanguageLevel) {
                // This also refuses a named language, since the high bit alone puts the field
                // above 0xFFFF.
                if (nameField > 0xFFFF) return ResourceTreeProblem::WrongLevel;
                path.language = static_cast<uint16_t>(nameField);
            } else {
                ResourceName& name = level == TypeLevel ? path.type : path.name;
                if (const ResourceTreeProblem p = readName(nameField, name); p != ResourceTreeProblem::None)
                    return p;
            }
            const bool subdirectory = (target & kHighBit) != 0;
            // Type and name entries must lead to a directory and language entries must not. This
            // ends the recursion at the third level, even when a directory points back to itself.
            if (subdirectory != (level != LanguageLevel)) return ResourceTreeProblem::WrongLevel;
            if (subdirectory) {
                const ResourceTreeProblem p =
                    directory(target & ~kHighBit, static_cast<Level>(level + 1), path, table);
                if (p != ResourceTreeProblem::None) return p;
            } else if (const ResourceTreeProblem p = leaf(target, path, table);
                       p != ResourceTreeProblem::None) {
                return p;
            }
        }
        return ResourceTreeProblem::None;
    }

private:
    // Subtracting after the first test avoids a sum that could wrap: with a size of 100, `at` 96
    // leaves room for 4 bytes and no more.
    bool has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
    // Assembles little-endian values byte by byte, so neither alignment nor the host's byte order
    // matters. The caller must have checked the range with has().
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8)); }
    uint32_t u32(size_t at) const { return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16); }

    ResourceTreeProblem readName(uint32_t field, ResourceName& name) {
        if ((field & kHighBit) == 0) {
            if (field > 0xFFFF) return ResourceTreeProblem::WrongLevel;
            // Replaces the whole name, so a text left in the shared path by an earlier sibling
            // does not survive.
            name = ResourceName::number(static_cast<uint16_t>(field));
            return ResourceTreeProblem::None;
        }
        const uint32_t at = field & ~kHighBit;
        // The length must be inside the section before it can be read; the characters get their
        // own check once it is known.
        if (!has(at, 2)) return ResourceTreeProblem::OutOfBounds;
        const size_t length = u16(at);
        // An empty text cannot be told from a number: it is no name.
        if (length == 0) return ResourceTreeProblem::WrongLevel;
        if (!has(uint64_t{at} + 2, length * 2)) return ResourceTreeProblem::OutOfBounds;
        name.id = 0;
        name.text.resize(length);
        for (size_t i = 0; i < length; ++i) name.text[i] = static_cast<char16_t>(u16(at + 2 + 2 * i));
        return ResourceTreeProblem::None;
    }

    ResourceTreeProblem leaf(uint32_t offset, const Resource& path, ResourceTable& table) {
        if (!has(offset, kDataEntrySize)) return ResourceTreeProblem::OutOfBounds;
        const uint32_t address = u32(offset);
        const uint32_t size = u32(offset + 4);
        // The order matters: the unsigned subtraction is only meaningful once the address is known
        // not to lie below the section. With the section at 0x1000, address 0x1200 becomes offset
        // 0x200.
        if (address < address_ || !has(address - address_, size)) return ResourceTreeProblem::DataOutside;
        // Distinct resources need a data entry each and bytes of their own: a tree that claims
        // more shares them, and would multiply the memory a damaged one costs.
        leaves_ += 1;
        bytes_ += size;
        // Tested before the bytes are copied. A section of 64 bytes allows at most four leaves,
        // whose data together may not exceed 64 bytes.
        if (leaves_ * kDataEntrySize > size_ || bytes_ > size_) return ResourceTreeProblem::TooMuch;
        Resource r = path;
        r.codePage = u32(offset + 8);
        r.data.assign(p_ + (address - address_), p_ + (address - address_) + size);
        table.append(std::move(r));
        return ResourceTreeProblem::None;
    }

    const uint8_t* p_;
    size_t size_;
    uint32_t address_;
    uint64_t leaves_ = 0;
    uint64_t bytes_ = 0;
};

// One directory of the tree being laid out, with where it and its entries' names go.
struct LanguageGroup {
    // Borrowed from the table, as are the names in the groups below, so the table must stay
    // unchanged while the groups are in use.
    const Resource* resource;
    size_t dataEntry = 0;
    size_t data = 0;
};
struct NameGroup {
    const ResourceName* name;
    std::vector<LanguageGroup> languages;
    size_t directory = 0;
    // Stays 0 for a numbered name, which has no text; nameField() then ignores it.
    size_t text = 0;
};
struct TypeGroup {
    const ResourceName* type;
    std::vector<NameGroup> names;
    size_t directory = 0;
    size_t text = 0;
};

// Fills a buffer whose size is fixed beforehand. No offset is checked here, so the layout pass
// must have reserved room for everything written.
class TreeWriter {
public:
    // The zero fill supplies whatever is not written later: the first 12 bytes of each directory
    // header, the last field of each data entry and the padding.
    explicit TreeWriter(size_t size) : b_(size, 0) {}

    void put16(size_t at, uint32_t v) {
        b_[at] = static_cast<uint8_t>(v);
        b_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void put32(size_t at, uint32_t v) {
        // Low half first, giving little-endian order: 0x80000018 is stored as 18 00 00 80.
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    // A directory header and its entries; `entry(i)` gives the name and target fields.
    template <class Entry>
    void directory(size_t at, size_t count, size_t named, Entry entry) {
        // Only the two counts are stored, so `entry` must deliver the named entries before the
        // numbered ones. The sorted groups do.
        put16(at + kNamedCountField, static_cast<uint32_t>(named));
        put16(at + kIdCountField, static_cast<uint32_t>(count - named));
        for (size_t i = 0; i < count; ++i) {
            const auto [name, target] = entry(i);
            put32(at + kDirectoryHeaderSize + i * kEntrySize, name);
            put32(at + kDirectoryHeaderSize + i * kEntrySize + 4, target);
        }
    }
    void text(size_t at, const std::u16string& text) {
        put16(at, static_cast<uint32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i) put16(at + 2 + 2 * i, text[i]);
    }
    uint8_t* at(size_t offset) { return b_.data() + offset; }
    // Moves the buffer out, so this must be the last call on the writer.
    std::vector<uint8_t> take() { return std::move(b_); }

private:
    std::vector<uint8_t> b_;
};

size_t directorySize(size_t entries) {
    return kDirectoryHeaderSize + entries * kEntrySize;
}

uint32_t nameField(const ResourceName& name, size_t textOffset) {
    // A text at offset 0x58 gives 0x80000058, while id 16 gives just 16.
    return name.isNamed() ? kHighBit | static_cast<uint32_t>(textOffset) : name.id;
}

template <class Group, class Name>
size_t countNamed(const std::vector<Group>& groups, Name nameOf) {
    return static_cast<size_t>(
        std::count_if(groups.begin(), groups.end(), [&](const Group& g) { return nameOf(g).isNamed(); }));
}

}  // namespace

// Searches linearly and returns the first match. The pointer refers into the table's vector, so
// adding or removing resources can invalidate it.
const Resource* ResourceTable::find(const ResourceName& type, const ResourceName& name,
                                    uint16_t language) const {
    for (const Resource& r : resources_)
        if (sameKey(r, type, name, language)) return &r;
    return nullptr;
}

std::vector<uint16_t> ResourceTable::languagesOf(const ResourceName& type, const ResourceName& name) const {
    std::vector<uint16_t> out;
    for (const Resource& r : resources_)
        if (r.type == type && r.name == name) out.push_back(r.language);
    return out;
}

void ResourceTable::set(const ResourceName& type, const ResourceName& name, uint16_t language,
                        std::vector<uint8_t> data) {
    for (Resource& r : resources_) {
        if (!sameKey(r, type, name, language)) continue;
        r.data = std::move(data);
        return;
    }
    // A new resource starts with code page 0 and goes to the end; the table itself is not kept
    // sorted.
    resources_.push_back(Resource{type, name, language, 0, std::move(data)});
}

bool ResourceTable::remove(const ResourceName& type, const ResourceName& name, uint16_t language) {
    const auto it = std::find_if(resources_.begin(), resources_.end(),
                                 [&](const Resource& r) { return sameKey(r, type, name, language); });
    if (it == resources_.end()) return false;
    // Closes the gap and keeps the order of the rest. Only the first match goes, so a duplicate
    // added through append() would remain.
    resources_.erase(it);
    return true;
}

const char* describe(ResourceTreeProblem problem) {
    switch (problem) {
        case ResourceTreeProblem::None:
            return "no problem";
        case ResourceTreeProblem::OutOfBounds:
            return "a directory or entry lies outside the section";
        case ResourceTreeProblem::WrongLevel:
            return "the directory tree is not type, name, language";
        case ResourceTreeProblem::DataOutside:
            return "a resource's bytes lie outside the section";
        case ResourceTreeProblem::TooMuch:
            return "the tree claims more resources than the section holds";
        case ResourceTreeProblem::DuplicateEntry:
            return "a resource is listed twice";
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return "unknown problem";
}

ResourceTreeProblem readResourceTree(const uint8_t* section, size_t size, uint32_t sectionAddress,
                                     ResourceTable& table) {
    // Cleared before anything can fail, so that no earlier content remains after a problem.
    table = ResourceTable();
    TreeReader reader(section, size, sectionAddress);
    Resource path;
    ResourceTable read;
    ResourceTreeProblem problem = reader.directory(0, TypeLevel, path, read);
    if (problem == ResourceTreeProblem::None) {
        std::vector<const Resource*> sorted;
        for (const Resource& r : read.resources()) sorted.push_back(&r);
        // Sorting pointers brings equal keys next to each other while the table keeps the order of
        // the section.
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return keyOf(*a) < keyOf(*b); });
        for (size_t i = 1; i < sorted.size(); ++i)
            if (keyOf(*sorted[i - 1]) == keyOf(*sorted[i])) problem = ResourceTreeProblem::DuplicateEntry;
    }
    if (problem == ResourceTreeProblem::None) table = std::move(read);
    return problem;
}

// Offsets are assigned in the same nested order in which the groups are stored. An empty table
// still yields a root directory, 16 bytes in all.
std::vector<uint8_t> layOutResourceTree(const ResourceTable& table, uint32_t sectionAddress) {
    std::vector<const Resource*> sorted;
    for (const Resource& r : table.resources()) sorted.push_back(&r);
    // Stable, so resources with equal keys keep their table order and the result stays
    // reproducible.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return keyOf(*a) < keyOf(*b); });
    std::vector<TypeGroup> types;
    for (const Resource* r : sorted) {
        // Comparing with the last group is enough, because sorting has put equal types, and equal
        // names within a type, side by side.
        if (types.empty() || !(*types.back().type == r->type)) types.push_back(TypeGroup{&r->type, {}});
        std::vector<NameGroup>& names = types.back().names;
        if (names.empty() || !(*names.back().name == r->name)) names.push_back(NameGroup{&r->name, {}});
        names.back().languages.push_back(LanguageGroup{r});
    }

    // Directories first (root, the types', the names'), then data entries, names, bytes.
    size_t at = directorySize(types.size());
    // For one numbered type, name and language, the root takes 16 + 8 = 24 bytes, so the type's
    // directory is at 24, the name's at 48 and the data entry at 72.
    for (TypeGroup& t : types) {
        t.directory = at;
        at += directorySize(t.names.size());
    }
    for (TypeGroup& t : types)
        for (NameGroup& n : t.names) {
            n.directory = at;
            at += directorySize(n.languages.size());
        }
    for (TypeGroup& t : types)
        for (NameGroup& n : t.names)
            for (LanguageGroup& l : n.languages) {
                l.dataEntry = at;
                at += kDataEntrySize;
            }
    // Texts vary in length, so they follow the fixed-size parts, which thereby all stay at
    // multiples of 8. A text of three characters takes 2 + 6 = 8 bytes.
    for (TypeGroup& t : types) {
        if (t.type->isNamed()) {
            t.text = at;
            at += 2 + 2 * t.type->text.size();
        }
        for (NameGroup& n : t.names) {
            if (!n.name->isNamed()) continue;
            n.text = at;
            at += 2 + 2 * n.name->text.size();
        }
    }
    for (TypeGroup& t : types)
        for (NameGroup& n : t.names)
            for (LanguageGroup& l : n.languages) {
                // Continuing the example without texts, the bytes start at 88; five of them end at
                // 93, and the buffer is rounded up to 96.
                l.data = at = alignUp(at, kDataAlignment);
                at += l.resource->data.size();
            }

    TreeWriter w(alignUp(at, kDataAlignment));
    // The root has to be at offset 0, where reading starts.
    w.directory(0, types.size(),
                countNamed(
                    types, [](const TypeGroup& g) -> auto& { return *g.type; }),
                [&](size_t i) {
                    return std::pair{nameField(*types[i].type, types[i].text),
                                     kHighBit | static_cast<uint32_t>(types[i].directory)};
                });
    for (const TypeGroup& t : types) {
        if (t.type->isNamed()) w.text(t.text, t.type->text);
        w.directory(t.directory, t.names.size(),
                    countNamed(
                        t.names, [](const NameGroup& g) -> auto& { return *g.name; }),
                    [&](size_t i) {
                        return std::pair{nameField(*t.names[i].name, t.names[i].text),
                                         kHighBit | static_cast<uint32_t>(t.names[i].directory)};
                    });
        for (const NameGroup& n : t.names) {
            if (n.name->isNamed()) w.text(n.text, n.name->text);
            // Languages are always numbers, hence no named entries. The target lacks the high bit,
            // which marks it as a data entry.
            w.directory(n.directory, n.languages.size(), 0, [&](size_t i) {
                return std::pair{uint32_t{n.languages[i].resource->language},
                                 static_cast<uint32_t>(n.languages[i].dataEntry)};
            });
            for (const LanguageGroup& l : n.languages) {
                // Unlike the other offsets, this one is stored relative to the image; leaf()
                // subtracts the section's address again.
                w.put32(l.dataEntry, sectionAddress + static_cast<uint32_t>(l.data));
                w.put32(l.dataEntry + 4, static_cast<uint32_t>(l.resource->data.size()));
                w.put32(l.dataEntry + 8, l.resource->codePage);
                std::copy(l.resource->data.begin(), l.resource->data.end(), w.at(l.data));
            }
        }
    }
    return w.take();
}

}  // namespace halvorn
