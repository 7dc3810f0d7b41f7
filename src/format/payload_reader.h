// The read sequence of an installer's payload, shared by the stub and `halvorn inspect`: the
// payload section, its header, the setup script, the archive assembled from the installer and its
// volume files, and the archive's entries. Each step returns 0 or the code of the damage it found,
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
//     code = payload.checkStub(stub, stubLength, settings);      // 40
//     code = payload.loadArchive(settings, &volumes);            // 50, kArchiveUnreadable, kVolumeRefused
//     code = payload.verifyArchive();                            // 55
//     ArchiveEntries entries = payload.entries(settings);
//     entries.setChunkHandler([] { setStatus(29); });
//     while (!entries.done()) code = entries.next(entry, data);  // 60 to 63, 70 to 72, 100, 110
//     code = entries.finish();                                   // 80, 83
//     payload.releaseArchive();
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/string.h"
#include "format/archive_reader.h"
#include "format/payload_header.h"
#include "format/pe_image.h"
#include "format/script_settings.h"
#include "format/script_stream.h"

namespace halvorn {

// Results of the sequence that are not damaged-installer codes (besides kSectionMissing and
// kNewerEngineCode): the installer file could not be read where the archive lies, or the volume
// source gave up on a volume file.
enum PayloadReadResult : int { kArchiveUnreadable = -3, kVolumeRefused = -4 };

// A volume file cannot be read after its identifier was.
constexpr int kCodeVolumeUnreadable = 50;

// The installer file: reads at absolute offsets, and its length.
struct InstallerFile {
    ReadAt readAt;
    int64_t length = 0;
};

// The volume file the archive continues in.
struct VolumeRequest {
    int number = 2;          // 2, 3, ...
    String fileName;         // VolumeBaseName, the number, ".VOV"
    int32_t expectedId = 0;  // FirstVolumeId for volume 2, one more for each further volume
    // Failed tries for this volume, counted up by a missing file and set to 2 by a wrong one (from 2
    // on, the installer's question starts with the wrong-disk sentence).
    int attempts = 0;
};
enum class VolumeProblem { Missing, WrongFile };

// Where the volume files come from: the stub opens them in its folder and asks the user for a
// missing one; inspect reads them beside the installer and stops at the first problem.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // Opens the volume: false when it is not there; else its size and its first four bytes as a
    // little-endian number. A file whose identifier cannot be read reports a size of 4 or less.
    virtual bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) = 0;
    // The next `n` bytes of the open volume (the first ones after the identifier).
    virtual bool read(uint8_t* target, size_t n) = 0;
    // After a failed try: true to try the same volume again (with `request.attempts` counted),
    // false to give up, which ends the sequence with kVolumeRefused.
    virtual bool retry(const VolumeRequest& request, VolumeProblem problem) = 0;
    // Before each volume: the archive bytes loaded so far out of `length`.
    virtual void loading(int64_t loaded, int64_t length) {
        (void)loaded;
        (void)length;
    }
};

class PayloadReader {
public:
    // Finds the payload section through the PE headers (43, 44, kSectionMissing) and checks its
    // file offset: 9 when it is 0, 10 when it lies beyond 2 GiB (an offset past the file's end
    // shows when the stub's bytes are read: 35). The file is kept: its readAt must stay valid
    // until the archive is loaded.
    int findSection(const InstallerFile& file);
    // Keeps the installer file without reading its PE headers, for a section already known to
    // start at file offset 0 (as a test composes one).
    void useFile(const InstallerFile& file) { file_ = file; }
    // Reads the header from the start of the section as mapped; the view must stay valid until
    // the archive is loaded (the archive is read from it in place). On kNewerEngineCode the
    // header's engineVersion names the newer engine.
    int readHeader(ByteView mappedSection);
    // Copies the script block (as much of it as the mapped section holds), descrambles and
    // decompresses it (47).
    int decodeScript();
    // A reader over the decoded script that tests the script checksum where the item order places
    // it (25) and the uninstaller patch offset against the file's length (23).
    ScriptReader scriptReader() const;

    // The archive bytes the installer holds itself: in the mapped section up to SectionDataEnd,
    // or with ArchiveFromFile everything from the archive's start to the file's end.
    int64_t archiveBytesInInstaller(const ScriptSettings& settings) const;
    // Assembles the archive: taken in place from the mapped section when it holds all of it,
    // else gathered in one buffer from the installer (read from the file with ArchiveFromFile:
    // kArchiveUnreadable when that fails) and the volume files 2, 3, ... (50 when one cannot be
    // read; kVolumeRefused when `volumes` gives up, or is null and the archive is split).
    int loadArchive(const ScriptSettings& settings, VolumeSource* volumes);
    // Tests the archive checksum (55); `computed` receives the archive's checksum.
    int verifyArchive(uint32_t* computed = nullptr) const;
    // The entries of the loaded archive, read as the settings say (option bits 5 and 32). This
    // reader must stay in place while they are taken.
    ArchiveEntries entries(const ScriptSettings& settings) const;

    // Gives back the memory of an archive gathered from the file or the volumes (after the file
    // phase); the entries may no longer be taken.
    void releaseArchive();

    // With VerifyChecksums, the stub checksum of the bytes before the section (40).
    int checkStub(const uint8_t* stub, size_t length, const ScriptSettings& settings) const;

    const PeLayout& layout() const { return layout_; }
    const PeSection& section() const { return section_; }
    const PayloadHeader& header() const { return header_; }
    const ByteView& mappedSection() const { return mapped_; }
    const std::vector<uint8_t>& script() const { return script_; }
    ByteView archive() const { return archive_; }

private:
    int loadVolumes(const ScriptSettings& settings, VolumeSource& volumes, int64_t loaded);

    InstallerFile file_;
    PeLayout layout_;
    PeSection section_;
    PayloadHeader header_;
    ByteView mapped_;
    size_t scriptOffset_ = 0;  // in the mapped section
    std::vector<uint8_t> script_;
    ByteView archive_;
    std::vector<uint8_t> archiveBuffer_;  // the archive when the mapped section does not hold it all
};

// The name of volume file `number`: VolumeBaseName, the number, ".VOV".
String volumeFileName(const String& baseName, int number);

}  // namespace halvorn
