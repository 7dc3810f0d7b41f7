// The read sequence of an installer's payload, shared by the stub and `halvorn inspect`: the
// payload section, its header, the setup script, the checks of the whole archive before anything
// is installed, and the archive's entries. Each step returns 0 or the code of the damage it found,
// so the stub reports the same code for the same damage that inspect names.
//
// The installer's bytes come from two places, as they do in the running stub: the PE headers (and,
// with ArchiveFromFile, the archive) are read from the installer file, the header and the script
// from the section as the loader mapped it (bounded by the mapped size, so a header that claims
// more meets zeros, never foreign memory). Inspect passes its own copies of both. The sequence,
// each step's codes beside it; any code but 0 ends it (the stub reports it, inspect exits with it):
//
//     PayloadReader payload;                                     // lives as long as the run
//     code = payload.findSection({readAt, fileLength});          // 9, 10, 43, 44, kSectionMissing
//     code = payload.readHeader(ByteView{mapped, mappedSize});   // 20, 22, 27 to 29, 45, kNewerEngineCode
//     code = payload.decodeScript();                             // 47
//     ScriptReader script = payload.scriptReader();              // 25 (ScriptKey), 23 (patch offset)
//     readSettings(script, settings); readRecords(script, records);  // the script's own codes
//     code = payload.checkScript(settings, script.reservedAt()); // 25, 45, 55 (option bit 39)
//     code = payload.checkStub(stub, stubLength, settings);      // 40
//     code = payload.checkArchive(settings, volumes);            // 28, 50, 55, 60 to 63,
//                                                                // kArchiveUnreadable, kVolumeRefused
//     ArchiveEntries entries = payload.entries(settings, volumes);
//     entries.setChunkHandler([] { setStatus(29); });
//     while (!entries.done()) code = entries.next(entry, data);  // 50, 60 to 63, 70 to 72, 100, 110
//     code = entries.finish();                                   // 80, 83
//
// The archive is checked whole before anything is installed from it: before the first question
// when the installer holds all of it, else once its volume files are there. It is never held in a
// buffer of its length: the entries are read in place from the mapped section or chunk by chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "format/archive_reader.h"
#include "format/archive_source.h"
#include "format/payload_header.h"
#include "format/pe_image.h"
#include "format/script_settings.h"
#include "format/script_stream.h"

namespace halvorn {

// How the settings say the chunks are stored and checked (option bits 5, 32 and 39).
ChunkFormat chunkFormat(const ScriptSettings& settings);

class PayloadReader {
public:
    // Finds the payload section through the PE headers (43, 44, kSectionMissing) and checks its
    // file offset: 9 when it is 0, 10 when it lies beyond 2 GiB (an offset past the file's end
    // shows when the stub's bytes are read: 35). The file is kept: its readAt must stay valid
    // until the archive has been read.
    int findSection(const InstallerFile& file);
    // Keeps the installer file without reading its PE headers, for a section already known to
    // start at file offset 0 (as a test composes one).
    void useFile(const InstallerFile& file) { file_ = file; }
    // Reads the header from the start of the section as mapped; the view must stay valid until
    // the archive has been read (it is read from there in place). Beyond the header's own checks,
    // the script block must lie in the section (22) and SectionDataEnd between the archive's start
    // and the section's end (45). On kNewerEngineCode the header's engineVersion names the newer
    // engine.
    int readHeader(ByteView mappedSection);
    // Copies the script block, descrambles and decompresses it (47).
    int decodeScript();
    // A reader over the decoded script that tests the script checksum where the item order places
    // it (25) and the uninstaller patch offset against the file's length (23).
    ScriptReader scriptReader() const;
    // With option bit 39, the strong checksums the reserved bytes carry (their place in the script
    // is `reservedAt`): the header's (55), the script's (25), and the archive's layout: an archive
    // that does not continue in volume files must end exactly at SectionDataEnd (45).
    int checkScript(const ScriptSettings& settings, size_t reservedAt) const;

    // The archive bytes the installer holds itself: in the mapped section up to SectionDataEnd,
    // or with ArchiveFromFile everything from the archive's start to the file's end.
    int64_t archiveBytesInInstaller(const ScriptSettings& settings) const;
    // The installer holds the whole archive (no volume file is needed).
    bool archiveInInstaller(const ScriptSettings& settings) const;
    // Reads the whole archive once, from the installer and, when it continues there, from the
    // volume files through `volumes` (kVolumeRefused when that is null or gives up): its checksum,
    // its chunks and the file sizes against them (walkArchive), a volume that cannot be read (50),
    // the installer file (kArchiveUnreadable). `walk`, when given, receives what was found.
    int checkArchive(const ScriptSettings& settings, VolumeSource* volumes,
                     ArchiveWalk* walk = nullptr) const;
    // The entries in the order of the archive, read as the settings say: in place from the mapped
    // section when it holds the whole archive, else chunk by chunk from the file and the volumes.
    // This reader (and `volumes`) must stay in place while they are taken. `ahead` lets a worker
    // decode the chunks of an archive in memory ahead of the caller.
    ArchiveEntries entries(const ScriptSettings& settings, VolumeSource* volumes,
                           ReadAhead ahead = ReadAhead::Off) const;

    // With VerifyChecksums, the stub checksum of the bytes before the section (40).
    int checkStub(const uint8_t* stub, size_t length, const ScriptSettings& settings) const;

    const PeLayout& layout() const { return layout_; }
    const PeSection& section() const { return section_; }
    const PayloadHeader& header() const { return header_; }
    const ByteView& mappedSection() const { return mapped_; }
    const std::vector<uint8_t>& script() const { return script_; }

private:
    std::unique_ptr<ArchiveSource> openArchive(const ScriptSettings& settings, VolumeSource* volumes) const;

    InstallerFile file_;
    PeLayout layout_;
    PeSection section_;
    PayloadHeader header_;
    ByteView mapped_;
    size_t scriptOffset_ = 0;  // in the mapped section
    std::vector<uint8_t> script_;
};

}  // namespace halvorn
