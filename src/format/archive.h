// The archive data of the payload: a sequence of chunks, whose decoded bytes are a sequence of
// length-prefixed entries, one per product file.
//
//   ArchiveChunk   i32 storedSize n (1 .. bytes left after the chunk header), u32 BlockChecksum
//                  of the n stored bytes, with option bit 39 (StrongChecksums) a u32 CRC-32C of
//                  them, then n bytes: a compressed block when option bit 5 is set, else the
//                  plain bytes
//   entry frame    i32 L, then L bytes holding one ArchiveEntry; an entry may continue into the
//                  next chunk, but its 4-byte prefix always lies wholly inside one chunk
//   ArchiveEntry   the fields of `fields(io, ArchiveEntry&, dataLength, strong)` below; the data
//                  length is not in the entry but in the payload header's FileSizes; with option
//                  bit 39 the entry ends with the CRC-32C of its data
//
// The additive BlockChecksum does not see two blocks that changed places, nor a +1 and a -1 on two
// bytes; the CRC-32C does. Installers made before option bit 39 existed lack it and are still read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/string.h"
#include "format/byte_stream.h"
#include "format/payload_header.h"
#include "format/script_settings.h"
#include "format/vocabulary.h"

namespace halvorn {

enum ArchiveCode : int {
    kCodeArchiveChecksum = 55,
    kCodeChunkDoesNotDecompress = 60,
    kCodeBadChunkLength = 61,
    kCodeChunkChecksum = 62,
    kCodeChunkTooLong = 63,
    kCodeEmptyEntryName = 70,
    kCodeNegativeFileLength = 71,
    kCodeFileTooLong = 72,
    kCodeArchiveLeftOver = 80,
    kCodeEntryBytesLeftOver = 83,
    kCodeFileChecksum = 100,
    kCodeBadDestinationKind = 110,
};

// Whether chunks and entries carry a CRC-32C beside their additive checksum (option bit 39).
enum class StrongChecksum { None, Crc32c };

enum class DestinationKind : int32_t {
    InstallDirFile = 0,
    SharedDirFile = 1,
    Font = 4,
    StartupProgram = 5,
    SystemFile = 6,
    SystemComServer = 7,
    SystemTypeLibrary = 8,
    InstallDirIfNewer = 9,
};
inline constexpr Named<DestinationKind> kDestinationKindNames[] = {
    {DestinationKind::InstallDirFile, "InstallDirFile"},
    {DestinationKind::SharedDirFile, "SharedDirFile"},
    {DestinationKind::Font, "Font"},
    {DestinationKind::StartupProgram, "StartupProgram"},
    {DestinationKind::SystemFile, "SystemFile"},
    {DestinationKind::SystemComServer, "SystemComServer"},
    {DestinationKind::SystemTypeLibrary, "SystemTypeLibrary"},
    {DestinationKind::InstallDirIfNewer, "InstallDirIfNewer"},
};
// Kinds 2, 3 and anything above 9 are refused (code 110).
constexpr bool destinationKindValid(int32_t kind) {
    return kind == 0 || kind == 1 || (kind >= 4 && kind <= 9);
}
// The name of a kind ("InstallDirFile"), or null for an invalid one; and the kind of a name, -1.
const char* destinationKindName(int32_t kind);
int32_t destinationKindOf(const char* name);

// The bits of ArchiveEntry::flags besides the replace mode; the names are the project file's keys.
enum class EntryFlag : int32_t {
    DesktopShortcut = 0x1,
    StartMenuShortcut = 0x2,
    Permanent = 0x20,  // never removed by the uninstaller
    ToUninstallDir = 0x40,
};
inline constexpr Named<EntryFlag> kEntryFlagNames[] = {
    {EntryFlag::DesktopShortcut, "desktop_shortcut"},
    {EntryFlag::StartMenuShortcut, "start_menu_shortcut"},
    {EntryFlag::Permanent, "permanent"},
    {EntryFlag::ToUninstallDir, "to_uninstall_dir"},
};
constexpr bool hasFlag(int32_t flags, EntryFlag f) {
    return (flags & storedValue(f)) != 0;
}

// The flag bits as plain numbers, for code that tests `flags & ...`, and the replace mode's bits.
enum ArchiveEntryFlag : int32_t {
    kEntryDesktopShortcut = storedValue(EntryFlag::DesktopShortcut),
    kEntryStartMenuShortcut = storedValue(EntryFlag::StartMenuShortcut),
    kEntryReplaceModeMask = 0x1C,  // values 0, 4, 8, 0xC, 0x10 (EntryReplaceMode)
    kEntryPermanent = storedValue(EntryFlag::Permanent),
    kEntryToUninstallDir = storedValue(EntryFlag::ToUninstallDir),
};

// What the installer does with a file already at the destination: bits 0x1C of the flags hold
// one of these values (shifted by 2); 5 to 7 are treated as ByKind.
enum class EntryReplaceMode : int32_t {
    ByKind = 0,  // the rules of the entry's kind decide
    Never = 1,
    OnlyIfPresent = 2,
    OnlyIfAbsent = 3,
    UnlessExistingNewer = 4,
};
inline constexpr Named<EntryReplaceMode> kEntryReplaceModeNames[] = {
    {EntryReplaceMode::ByKind, "by_kind"},
    {EntryReplaceMode::Never, "never"},
    {EntryReplaceMode::OnlyIfPresent, "only_if_present"},
    {EntryReplaceMode::OnlyIfAbsent, "only_if_absent"},
    {EntryReplaceMode::UnlessExistingNewer, "unless_existing_newer"},
};
constexpr int32_t kEntryReplaceModeShift = 2;
constexpr int32_t kMaxReplaceMode = 4;
constexpr EntryReplaceMode entryReplaceMode(int32_t flags) {
    return static_cast<EntryReplaceMode>((flags & kEntryReplaceModeMask) >> kEntryReplaceModeShift);
}
constexpr int32_t withReplaceMode(int32_t flags, EntryReplaceMode mode) {
    return (flags & ~kEntryReplaceModeMask) | storedValue(mode) << kEntryReplaceModeShift;
}

// The attribute bits of an installed file (ArchiveEntry::attributes) as the builder names them;
// they are set after the file is written.
enum class FileAttribute : int32_t {
    ReadOnly = 0x1,
    Hidden = 0x2,
    System = 0x4,
    Archive = 0x20,
    Temporary = 0x100,
    Offline = 0x1000,
};
inline constexpr Named<FileAttribute> kFileAttributeNames[] = {
    {FileAttribute::ReadOnly, "readonly"},   {FileAttribute::Hidden, "hidden"},
    {FileAttribute::System, "system"},       {FileAttribute::Archive, "archive"},
    {FileAttribute::Temporary, "temporary"}, {FileAttribute::Offline, "offline"},
};
// The attributes value that leaves a written file's attributes as they are.
constexpr int32_t kAttributesUnchanged = -1;

struct ArchiveEntry {
    String name;        // relative name, non-empty; its last component is the file name
    int32_t kind = 0;   // DestinationKind
    int32_t flags = 0;  // EntryFlag bits and the EntryReplaceMode
    int32_t attributes = kAttributesUnchanged;  // FileAttribute bits, set after writing
    String data;                                // FileSizes[i] bytes
    uint32_t dataChecksum = 0;                  // BlockChecksum of the data
    uint32_t dataCrc = 0;                       // CRC-32C of the data, with option bit 39 only
    FileStamp stamp;
    String text;  // version (kinds 6 to 9), font name (kind 4) or shortcut name
    String icon;  // only with a shortcut flag
    String arguments;
    String target;  // destination override; empty for the kind's place
    String workingDir;

    bool asksForShortcut() const {
        return hasFlag(flags, EntryFlag::DesktopShortcut) || hasFlag(flags, EntryFlag::StartMenuShortcut);
    }
    bool operator==(const ArchiveEntry&) const = default;
};

// The entry's fields in stream order; `dataLength` is the entry's FileSizes value.
template <class IO>
void fields(IO& io, ArchiveEntry& e, int32_t dataLength, StrongChecksum strong = StrongChecksum::None) {
    io.text(e.name);
    if (!io.check(!e.name.empty(), kCodeEmptyEntryName)) return;
    io.i32(e.kind);
    io.i32(e.flags);
    io.i32(e.attributes);
    if (!io.check(dataLength >= 0, kCodeNegativeFileLength)) return;
    if (!io.check(dataLength <= kMaxFileSize, kCodeFileTooLong)) return;
    if constexpr (!IO::kReading) io.check(dataLength == e.data.length(), kCodeFileChecksum);
    io.bytes(e.data, dataLength);
    io.u32(e.dataChecksum);
    fields(io, e.stamp);
    io.text(e.text);
    if (e.asksForShortcut()) io.text(e.icon);
    io.text(e.arguments);
    io.text(e.target);
    io.text(e.workingDir);
    if (strong == StrongChecksum::Crc32c) io.u32(e.dataCrc);
}

// Reads one entry from the bytes of its frame (the L bytes after the length prefix) and tests
// its data checksums (code 100); false with the reader's code on failure.
bool readArchiveEntry(ByteReader& reader, ArchiveEntry& entry, int32_t dataLength,
                      StrongChecksum strong = StrongChecksum::None);
// Appends the entry's frame (length prefix and fields) to `writer`; the data checksums must be set.
void writeArchiveEntry(ByteWriter& writer, const ArchiveEntry& entry,
                       StrongChecksum strong = StrongChecksum::None);

// The fewest decoded bytes an entry of `dataLength` bytes takes: its prefix, a one-letter name,
// empty texts and the fixed fields around its data. The file sizes of the header cannot claim more
// than the chunks hold.
int64_t minimumEntryBytes(int32_t dataLength, StrongChecksum strong);

constexpr int32_t kEntryPrefixSize = 4;

struct ArchiveChunkHeader {
    int32_t storedSize = 0;
    uint32_t checksum = 0;
    uint32_t crc = 0;  // with option bit 39 only
};

constexpr int32_t chunkHeaderSize(StrongChecksum strong) {
    return strong == StrongChecksum::Crc32c ? 12 : 8;
}

// The chunk header, checked against the archive bytes left after it (codes 61 and 63).
template <class IO>
void fields(IO& io, ArchiveChunkHeader& c, int64_t bytesLeftAfterHeader, StrongChecksum strong) {
    io.i32(c.storedSize);
    io.u32(c.checksum);
    if (strong == StrongChecksum::Crc32c) io.u32(c.crc);
    if (!io.check(c.storedSize > 0, kCodeBadChunkLength)) return;
    io.check(c.storedSize <= bytesLeftAfterHeader, kCodeChunkTooLong);
}

}  // namespace halvorn
