// Reading the archive's chunks in order: each chunk's header, its checksums and its decoding, done
// by a worker thread one chunk ahead of the file writes when the archive lies in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "codec/chunk_codec.h"
#include "core/threads.h"
#include "format/archive.h"
#include "format/archive_source.h"

namespace halvorn {

// How the chunks are stored (option bit 5), whether their additive checksums are tested before
// they are decoded (option bit 32), and whether chunks and entries carry a CRC-32C, which is
// always tested (option bit 39). With option bit 30 compressed chunks are zstd frames.
enum class ChunkCoding { Stored, Compressed, Zstd };
enum class ChunkChecksums { Skip, Verify };
// The codec's method of compressed chunks.
inline ChunkMethod chunkMethod(ChunkCoding c) {
    return c == ChunkCoding::Zstd ? ChunkMethod::Zstd : ChunkMethod::Block;
}
struct ChunkFormat {
    ChunkCoding coding = ChunkCoding::Stored;
    ChunkChecksums checksums = ChunkChecksums::Skip;
    StrongChecksum strong = StrongChecksum::None;
};

// One chunk as read: its bytes (in `owned`, or in place in the source when `owned` is empty), or
// the code of its damage. `owned` keeps its memory from chunk to chunk: a buffer given back is
// decoded into again instead of new pages being touched for every chunk.
struct ChunkBytes {
    int code = 0;
    std::vector<uint8_t> owned;
    ByteView view;
};

// Reads the next chunk of `source`: header (61, 63), checksums (62), decoding (60), or what reading
// the source gave. `header` and `stored` are scratch buffers of the caller.
void readChunk(ArchiveSource& source, ChunkFormat format, std::vector<uint8_t>& header,
               std::vector<uint8_t>& stored, ChunkBytes& out);

// Whether chunks are read ahead on a worker thread. Only an archive in memory is: reading volume
// files may ask the user for one, which stays on the thread that shows the installer's windows and
// happens when the chunk is needed.
enum class ReadAhead { Off, InMemory };

// The chunks of an archive in order. With a worker, at most kChunksAhead chunks are read or being
// read beyond those taken, so memory stays bounded; codes come out in the chunk they belong to,
// when that chunk is taken, exactly as without a worker.
class ChunkReader {
public:
    // One is enough to keep the worker decoding while the files of the current chunk are
    // written, and keeps the decoded chunks in memory at three (taken, ahead, spare): with 16 MiB
    // chunks two ahead held five and more, twice the installation's memory goal.
    static constexpr size_t kChunksAhead = 1;

    ChunkReader(ArchiveSource& source, ChunkFormat format, ReadAhead ahead);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk (waits for the worker).
    ChunkBytes next();
    // A buffer whose bytes are used up; its memory takes a later chunk.
    void recycle(std::vector<uint8_t> buffer);
    // Ends the worker; true when it had read chunks that were never taken (archive bytes that,
    // read in step, would still be unread).
    bool stop();

private:
    static void workerMain(void* self);
    void work();
    std::vector<uint8_t> spareBuffer();  // with monitor_ held

    ArchiveSource& source_;
    const ChunkFormat format_;
    std::vector<uint8_t> header_;
    std::vector<uint8_t> stored_;
    Monitor monitor_;
    std::deque<ChunkBytes> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    size_t reading_ = 0;  // chunks the worker is reading
    bool stopping_ = false;
    bool workerDone_ = true;
    Thread worker_;
};

}  // namespace halvorn
