// The chunk reader: one chunk read and decoded, and the worker that does it ahead of the writes.
#include "format/chunk_reader.h"

#include <algorithm>
#include <utility>

#include "codec/chunk_codec.h"
#include "core/checksum.h"
#include "core/crc32c.h"

namespace halvorn {

void readChunk(ArchiveSource& source, ChunkFormat format, std::vector<uint8_t>& header,
               std::vector<uint8_t>& stored, ChunkBytes& out) {
    out.code = 0;
    out.view = ByteView{};
    const int64_t left = source.left();
    const int32_t headerSize = chunkHeaderSize(format.strong);
    ByteView head;
    if ((out.code = source.read(static_cast<size_t>(std::min<int64_t>(left, headerSize)), header, head)))
        return;
    ByteReader reader(head.data, head.size);
    ArchiveChunkHeader chunk;
    fields(reader, chunk, left - headerSize, format.strong);
    if (!reader.ok()) {
        out.code = reader.failure();
        return;
    }
    // Stored chunks of a source that reads into a buffer keep that buffer as their bytes.
    const bool keepRead = format.coding == ChunkCoding::Stored && !source.keepsBytes();
    ByteView bytes;
    if ((out.code = source.read(static_cast<size_t>(chunk.storedSize), keepRead ? out.owned : stored, bytes)))
        return;
    if (format.checksums == ChunkChecksums::Verify &&
        BlockChecksum(bytes.data, chunk.storedSize) != chunk.checksum)
        out.code = kCodeChunkChecksum;
    else if (format.strong == StrongChecksum::Crc32c && crc32c(bytes.data, bytes.size) != chunk.crc)
        out.code = kCodeChunkChecksum;
    if (out.code != 0) return;
    if (format.coding != ChunkCoding::Stored) {
        if (!decodeChunk(chunkMethod(format.coding), bytes.data, bytes.size, out.owned))
            out.code = kCodeChunkDoesNotDecompress;
        return;
    }
    if (!keepRead) {
        out.owned.clear();
        out.view = bytes;
    }
}

ChunkReader::ChunkReader(ArchiveSource& source, ChunkFormat format, ReadAhead ahead)
    : source_(source), format_(format) {
    if (ahead == ReadAhead::InMemory && source.keepsBytes() && source.left() > 0) {
        workerDone_ = false;
        // Without a thread the chunks are read in step, as from volume files.
        if (!worker_.start(&ChunkReader::workerMain, this)) workerDone_ = true;
    }
}

ChunkReader::~ChunkReader() {
    stop();
}

std::vector<uint8_t> ChunkReader::spareBuffer() {
    if (spare_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void ChunkReader::workerMain(void* self) {
    static_cast<ChunkReader*>(self)->work();
}

void ChunkReader::work() {
    MonitorLock lock(monitor_);
    for (;;) {
        monitor_.waitUntil([this] { return stopping_ || ready_.size() + reading_ < kChunksAhead; });
        if (stopping_) break;
        ChunkBytes chunk;
        chunk.owned = spareBuffer();
        ++reading_;
        lock.unlock();
        readChunk(source_, format_, header_, stored_, chunk);
        // After a damaged chunk the next one cannot be found; after the last there is none.
        const bool last = chunk.code != 0 || source_.left() <= 0;
        lock.lock();
        --reading_;
        ready_.push_back(std::move(chunk));
        monitor_.wakeAll();
        if (last) break;
    }
    workerDone_ = true;
    monitor_.wakeAll();
}

ChunkBytes ChunkReader::next() {
    {
        MonitorLock lock(monitor_);
        monitor_.waitUntil([this] { return !ready_.empty() || workerDone_; });
        if (!ready_.empty()) {
            ChunkBytes chunk = std::move(ready_.front());
            ready_.pop_front();
            monitor_.wakeAll();
            return chunk;
        }
    }
    // No worker, or it has stopped: the source is this thread's alone.
    ChunkBytes chunk;
    {
        MonitorLock lock(monitor_);
        chunk.owned = spareBuffer();
    }
    readChunk(source_, format_, header_, stored_, chunk);
    return chunk;
}

void ChunkReader::recycle(std::vector<uint8_t> buffer) {
    if (buffer.capacity() == 0) return;
    MonitorLock lock(monitor_);
    // Enough for the chunks ahead; more would only hold memory.
    if (spare_.size() < kChunksAhead) spare_.push_back(std::move(buffer));
}

bool ChunkReader::stop() {
    {
        MonitorLock lock(monitor_);
        stopping_ = true;
    }
    monitor_.wakeAll();
    worker_.join();
    MonitorLock lock(monitor_);
    return !ready_.empty();
}

}  // namespace halvorn
