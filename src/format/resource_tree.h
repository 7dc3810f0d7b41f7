// The resource section of a Windows program (".rsrc"): its directory tree of type, name and
// language read into a flat table of resources, and laid out again from such a table.
//
//   directory    u32 characteristics | u32 time stamp | u16 major | u16 minor |
//                u16 named entries | u16 id entries | entries, 8 bytes each
//   entry        u32 name: an id, or bit 31 + offset of a name |
//                u32 bit 31 + offset of the next level's directory, or offset of a data entry
//   name         u16 length in characters | UTF-16 characters, no terminating zero
//   data entry   u32 address of the bytes (relative to the image, not to the section) |
//                u32 size | u32 code page | u32 reserved
//
// Offsets count from the section's start. The tree has three levels: type, then name, then
// language, whose entries point at the data entries. In each directory the named entries come
// first, ordered by name, then the id entries in ascending order; the system looks names and ids
// up by halving, so the order is part of the format.
//
// The bytes come from a program a project names: every offset, count and size is checked against
// the section before it is followed, and the whole table holds no more bytes than the section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

// Resource types by their ids (the system's RT_ numbers).
enum class ResourceType : uint16_t {
    Cursor = 1,
    Bitmap = 2,
    Icon = 3,
    Menu = 4,
    Dialog = 5,
    StringTable = 6,
    GroupCursor = 12,
    GroupIcon = 14,
    Version = 16,
    Manifest = 24,
};

// Language 0: the resource serves every language that has none of its own.
constexpr uint16_t kNeutralLanguage = 0;

// A type or a resource is named by a number or by a text (stored upper-case by resource compilers).
struct ResourceName {
    uint16_t id = 0;
    std::u16string text;  // not empty: the name is this text and `id` is unused

    static ResourceName number(uint16_t id) { return ResourceName{id, {}}; }
    static ResourceName number(ResourceType type) { return number(static_cast<uint16_t>(type)); }
    static ResourceName named(std::u16string text) { return ResourceName{0, std::move(text)}; }
    bool isNamed() const { return !text.empty(); }

    friend bool operator==(const ResourceName& a, const ResourceName& b) {
        return a.isNamed() == b.isNamed() && (a.isNamed() ? a.text == b.text : a.id == b.id);
    }
    // The order of a directory: names before ids.
    friend bool operator<(const ResourceName& a, const ResourceName& b) {
        if (a.isNamed() != b.isNamed()) return a.isNamed();
        return a.isNamed() ? a.text < b.text : a.id < b.id;
    }
};

struct Resource {
    ResourceName type;
    ResourceName name;
    uint16_t language = kNeutralLanguage;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

// Every resource of a program, one entry per type, name and language.
class ResourceTable {
public:
    const std::vector<Resource>& resources() const { return resources_; }
    const Resource* find(const ResourceName& type, const ResourceName& name, uint16_t language) const;
    // The languages `type`/`name` is present in, in table order.
    std::vector<uint16_t> languagesOf(const ResourceName& type, const ResourceName& name) const;

    // Replaces the bytes of the resource with this type, name and language (its code page stays),
    // or adds it.
    void set(const ResourceName& type, const ResourceName& name, uint16_t language,
             std::vector<uint8_t> data);
    // Removes the resource; false when there was none.
    bool remove(const ResourceName& type, const ResourceName& name, uint16_t language);
    // Adds a resource as read, without looking for an earlier one of the same key.
    void append(Resource resource) { resources_.push_back(std::move(resource)); }

private:
    std::vector<Resource> resources_;
};

enum class ResourceTreeProblem {
    None,
    OutOfBounds,     // a directory, entry, name or data entry lies outside the section
    WrongLevel,      // a directory where a data entry belongs, or the reverse
    DataOutside,     // a resource's bytes lie outside the section
    TooMuch,         // more resources or bytes than the section can hold without sharing
    DuplicateEntry,  // the same type, name and language twice
};

// What went wrong, for a message.
const char* describe(ResourceTreeProblem problem);

// Reads the tree of a section whose bytes are `section` and which the image maps at
// `sectionAddress`. On a problem `table` is left empty.
ResourceTreeProblem readResourceTree(const uint8_t* section, size_t size, uint32_t sectionAddress,
                                     ResourceTable& table);

// The section bytes for `table` mapped at `sectionAddress`: the directories, the data entries, the
// names, then the resources' bytes each at a multiple of 8. The headers' time stamps and versions
// are zero, so equal tables give equal bytes.
std::vector<uint8_t> layOutResourceTree(const ResourceTable& table, uint32_t sectionAddress);

}  // namespace halvorn
