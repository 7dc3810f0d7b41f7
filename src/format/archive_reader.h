// Reading the archive's entries: the walk over the chunks, the queue of decoded chunks from which
// length-prefixed entries are taken, the reading of an entry that leaves its data where it lies,
// and the check of a whole archive before anything is installed from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "codec/chunk_codec.h"
#include "format/archive.h"
#include "format/archive_source.h"
#include "format/chunk_reader.h"

namespace halvorn {

// The decoded chunks in order, from which length-prefixed entries are taken. An entry is taken
// only when its 4-byte prefix lies wholly in the current segment and all its bytes are queued;
// otherwise the queue stays as it was and the caller decodes the next chunk.
class ChunkQueue {
public:
    // A decoded chunk the queue keeps.
    void push(std::vector<uint8_t> segment);
    // Bytes that stay valid while the queue is used (a stored chunk of the archive data).
    void pushView(const uint8_t* data, size_t size);

    // The entry's bytes (without the prefix). They stay in place when the entry lies in one
    // segment; an entry that crosses segments is joined in a buffer of the queue (decoded chunks
    // give up an incomplete entry's bytes to that buffer at once, so at most one chunk is held
    // beside it). The view is valid until the next take.
    bool take(ByteView& entry);
    // No unread byte left.
    bool empty() const;
    // A decoded chunk's buffer the queue is done with (false when there is none), so that its
    // memory can take another chunk.
    bool releasedBuffer(std::vector<uint8_t>& buffer);
    // Segments held (for tests of how much stays in memory).
    size_t segmentCount() const { return segments_.size(); }

private:
    struct Segment {
        std::vector<uint8_t> owned;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    void dropUsedSegments();
    void release(std::vector<uint8_t>& buffer);
    // The front segment is a buffer of the entry being gathered with room up to `frameEnd`.
    bool gathering(size_t frameEnd) const;
    // Moves the queued bytes of an incomplete entry into one buffer of `frameSize` bytes.
    void gather(size_t frameSize);

    std::deque<Segment> segments_;
    size_t position_ = 0;  // in the first segment
    std::vector<uint8_t> joined_;
    std::vector<std::vector<uint8_t>> released_;
};

// Reads an entry from the bytes of its frame like readArchiveEntry, but leaves `entry.data` empty
// and points `data` into the frame. Checks the data checksums (code 100; data shorter than its
// length counts as a mismatch). Returns 0 or the damaged-installer code.
int readArchiveEntryInPlace(const ByteView& frame, int32_t dataLength, StrongChecksum strong,
                            ArchiveEntry& entry, ByteView& data);

// The entries of an archive in order, each chunk read and decoded when the next entry needs it
// (for an archive in memory, by a worker thread ahead of time when `ahead` asks for it). Stored
// chunks of an archive in memory are not copied: their entries are read where they lie.
class ArchiveEntries {
public:
    ArchiveEntries() = default;
    // `fileSizes` (the header's FileSizes, one per entry) must outlive the walk.
    ArchiveEntries(std::unique_ptr<ArchiveSource> source, const std::vector<int32_t>& fileSizes,
                   ChunkFormat format, ReadAhead ahead = ReadAhead::Off);

    // Called before each chunk is read (the installer shows its unpacking status then).
    void setChunkHandler(std::function<void()> handler) { onChunk_ = std::move(handler); }

    // Entries not taken yet; `next` may only be called while there are some.
    bool done() const { return index_ >= count(); }
    int32_t index() const { return index_; }
    int32_t count() const { return fileSizes_ ? static_cast<int32_t>(fileSizes_->size()) : 0; }

    // The next entry without its data, which `data` points to (valid until the next call). Returns
    // 0, or the code of the damage: a chunk header (61, 63), its checksums (62), a chunk that does
    // not decompress (60), the entry's fields (70 to 72, 100), its destination kind (110); or what
    // reading the source gave (50, kArchiveUnreadable, kVolumeRefused).
    int next(ArchiveEntry& entry, ByteView& data);
    // After the last entry: 80 when archive bytes are left over, 83 when decoded bytes are, else 0.
    // Ends the reading ahead.
    int finish();
    // Chunks decoded so far.
    int chunkCount() const { return chunks_; }

private:
    int queueNextChunk();

    std::unique_ptr<ArchiveSource> source_;
    const std::vector<int32_t>* fileSizes_ = nullptr;
    ChunkFormat format_;
    ReadAhead ahead_ = ReadAhead::Off;
    std::function<void()> onChunk_;
    ChunkQueue queue_;
    std::unique_ptr<ChunkReader> reader_;  // made at the first chunk; reads from *source_
    int32_t index_ = 0;
    int chunks_ = 0;
};

// What a walk over the whole archive found.
struct ArchiveWalk {
    uint32_t checksum = 0;     // BlockChecksum of every archive byte
    int32_t chunks = 0;        // chunks whose header was sound
    int64_t decodedBytes = 0;  // the bytes the chunks decode to, as their headers announce them
    int code = 0;
};

// Reads every byte of the archive once, in pieces of bounded size, without decoding: the archive's
// checksum against `archiveChecksum` (55); each chunk's header (61, 63), checksums (62) and, for a
// compressed chunk, its block header (60); the decoded bytes against what the entries of
// `fileSizes` need at least (28). The archive checksum goes first, as when the whole archive was
// checked before its chunks; a source that cannot be read ends the walk with its result.
int walkArchive(ArchiveSource& source, ChunkFormat format, uint32_t archiveChecksum,
                const std::vector<int32_t>& fileSizes, ArchiveWalk& out);

}  // namespace halvorn
