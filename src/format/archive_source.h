// Where the archive's bytes come from, in order: in place from the section as the loader mapped it,
// or piece by piece from the installer file (ArchiveFromFile) and the volume files the archive
// continues in. Read piece by piece, no buffer of the archive's length is ever needed, so a 32-bit
// installer reads archives of any size its format allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"
#include "format/pe_image.h"

namespace halvorn {

// Bytes held by someone else.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Results of reading the archive that are not damaged-installer codes: the installer file could
// not be read where the archive lies, or the volume source gave up on a volume file.
enum ArchiveReadResult : int { kArchiveUnreadable = -3, kVolumeRefused = -4 };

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
    int64_t missing = 0;     // archive bytes still to come (a volume holding more has them after)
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
    // Opens the volume: false when it is not there; else its size (64 bits: a volume file may be
    // larger than 2 GB) and its first four bytes as a little-endian number. A file whose identifier
    // cannot be read reports a size of 4 or less.
    virtual bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) = 0;
    // The next `n` bytes of the open volume (the first call reads those after the identifier).
    virtual bool read(uint8_t* target, size_t n) = 0;
    // After a failed try: true to try the same volume again (with `request.attempts` counted),
    // false to give up, which ends the reading with kVolumeRefused.
    virtual bool retry(const VolumeRequest& request, VolumeProblem problem) = 0;
    // Before each volume: the archive bytes read so far out of `length`.
    virtual void loading(int64_t loaded, int64_t length) {
        (void)loaded;
        (void)length;
    }
};

// The name of volume file `number`: VolumeBaseName, the number, ".VOV".
String volumeFileName(const String& baseName, int number);

// The archive's bytes in order.
class ArchiveSource {
public:
    explicit ArchiveSource(int64_t length) : length_(length) {}
    virtual ~ArchiveSource() = default;
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;

    // The next `n` bytes (at most those left): `view` points at them, where they lie or in
    // `buffer`. Returns 0, or kArchiveUnreadable, kCodeVolumeUnreadable or kVolumeRefused.
    virtual int read(size_t n, std::vector<uint8_t>& buffer, ByteView& view) = 0;
    // The views stay valid for as long as the source lives (the bytes lie in memory).
    virtual bool keepsBytes() const = 0;

    int64_t length() const { return length_; }
    int64_t left() const { return length_ - position_; }

protected:
    int64_t length_;
    int64_t position_ = 0;
};

// An archive that lies wholly in memory (the mapped section).
class ArchiveInMemory final : public ArchiveSource {
public:
    explicit ArchiveInMemory(ByteView bytes);
    int read(size_t n, std::vector<uint8_t>& buffer, ByteView& view) override;
    bool keepsBytes() const override { return true; }

private:
    ByteView bytes_;
};

// The part of the archive the installer holds: in the mapped section, or in the installer file at
// an offset (ArchiveFromFile).
struct InstallerPart {
    ByteView mapped;  // used when `file` is null
    const InstallerFile* file = nullptr;
    int64_t fileOffset = 0;  // of the archive's first byte
    int64_t length = 0;      // archive bytes the installer holds (at most the archive's length)
};

// How the volume files are named and identified.
struct VolumeNaming {
    String baseName;
    int32_t firstId = 0;
};

// An archive read piece by piece: the installer's part, then volume files 2, 3, ... from
// `volumes` (null when the installer holds everything; a volume is then refused). What a volume
// holds beyond the archive's end is not read.
class ArchiveInPieces final : public ArchiveSource {
public:
    ArchiveInPieces(int64_t length, InstallerPart installer, VolumeNaming naming, VolumeSource* volumes);
    int read(size_t n, std::vector<uint8_t>& buffer, ByteView& view) override;
    bool keepsBytes() const override { return false; }

private:
    int fill(uint8_t* target, size_t n);
    int openNextVolume();

    InstallerPart installer_;
    VolumeNaming naming_;
    VolumeSource* volumes_;
    VolumeRequest request_;
    int64_t volumeLeft_ = 0;  // bytes still to read from the open volume
};

}  // namespace halvorn
