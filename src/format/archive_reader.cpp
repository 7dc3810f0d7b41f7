// The walk over the chunks, the chunk queue, the in-place entry reader and the whole-archive check.
#include "format/archive_reader.h"

#include <algorithm>
#include <utility>

#include "codec/block_format.h"
#include "codec/chunk_codec.h"
#include "core/checksum.h"
#include "core/crc32c.h"
#include "core/fatal.h"

namespace halvorn {
namespace {

// The field calls of the entry's field list over a frame, except that the data is not copied:
// `bytes` notes where it lies and the reading goes on after it.
class InPlaceEntryReader {
public:
    static constexpr bool kReading = true;

    InPlaceEntryReader(const uint8_t* data, size_t size) : data_(data), size_(size), reader_(data, size) {}

    bool text(String& v) { return reader_.text(v); }
    bool i32(int32_t& v) { return reader_.i32(v); }
    bool u32(uint32_t& v) { return reader_.u32(v); }
    bool check(bool ok, int code) { return reader_.check(ok, code); }
    bool bytes(String& v, int32_t n) {
        v.clear();
        if (n <= 0) return true;
        const size_t start = offset_ + reader_.position();
        const size_t have = size_ - start < static_cast<size_t>(n) ? size_ - start : static_cast<size_t>(n);
        view_ = ByteView{data_ + start, have};
        offset_ = start + have;
        reader_ = ByteReader(data_ + offset_, size_ - offset_);
        return have == static_cast<size_t>(n);
    }

    int failure() const { return reader_.failure(); }
    const ByteView& view() const { return view_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;  // where reader_ starts
    ByteReader reader_;
    ByteView view_;
};

}  // namespace

void ChunkQueue::push(std::vector<uint8_t> segment) {
    segments_.emplace_back();
    Segment& s = segments_.back();
    s.owned = std::move(segment);
    s.data = s.owned.data();
    s.size = s.owned.size();
}

void ChunkQueue::pushView(const uint8_t* data, size_t size) {
    segments_.emplace_back();
    segments_.back().data = data;
    segments_.back().size = size;
}

void ChunkQueue::release(std::vector<uint8_t>& buffer) {
    if (buffer.capacity() != 0 && released_.size() < ChunkReader::kChunksAhead)
        released_.push_back(std::move(buffer));
    buffer = {};
}

bool ChunkQueue::releasedBuffer(std::vector<uint8_t>& buffer) {
    if (released_.empty()) return false;
    buffer = std::move(released_.back());
    released_.pop_back();
    return true;
}

void ChunkQueue::dropUsedSegments() {
    while (!segments_.empty() && position_ >= segments_.front().size) {
        release(segments_.front().owned);
        segments_.pop_front();
        position_ = 0;
    }
}

bool ChunkQueue::gathering(size_t frameEnd) const {
    const Segment& first = segments_.front();
    return !first.owned.empty() && first.data == first.owned.data() && first.owned.capacity() >= frameEnd;
}

namespace {
// How far beyond the bytes already queued the buffer of an entry that crosses chunks is reserved:
// at most a few decoded chunks.
constexpr size_t kGatherReserveAhead = size_t{64} << 20;
}  // namespace

void ChunkQueue::gather(size_t frameSize) {
    Segment& first = segments_.front();
    if (first.owned.empty()) return;  // bytes held elsewhere cost nothing to keep
    if (!gathering(position_ + frameSize)) {
        std::vector<uint8_t> buffer;
        // The length comes from the archive: room is made for what can soon arrive, not for
        // whatever a damaged prefix claims (the buffer still grows to a real entry's size).
        size_t queued = 0;
        for (const Segment& segment : segments_) queued += segment.size;
        buffer.reserve(std::min(frameSize, queued + kGatherReserveAhead));
        buffer.assign(first.data + position_, first.data + first.size);
        release(first.owned);
        first.owned = std::move(buffer);
        position_ = 0;
    }
    // Everything queued after it belongs to the same entry.
    for (size_t i = 1; i < segments_.size(); ++i) {
        first.owned.insert(first.owned.end(), segments_[i].data, segments_[i].data + segments_[i].size);
        release(segments_[i].owned);
    }
    first.data = first.owned.data();
    first.size = first.owned.size();
    segments_.erase(segments_.begin() + 1, segments_.end());
}

bool ChunkQueue::take(ByteView& entry) {
    dropUsedSegments();
    if (segments_.empty() || segments_.front().size - position_ < kEntryPrefixSize) return false;
    const uint8_t* p = segments_.front().data + position_;
    const auto length =
        static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    if (length < 0) return false;
    const size_t need = static_cast<size_t>(length);
    size_t queued = segments_.front().size - position_ - kEntryPrefixSize;
    for (size_t i = 1; i < segments_.size() && queued < need; ++i) queued += segments_[i].size;
    if (queued < need) {
        // The entry continues in a chunk not decoded yet: its bytes so far move into a buffer
        // for the whole entry, so that the chunk they lie in can go before the next one comes.
        gather(kEntryPrefixSize + need);
        return false;
    }

    position_ += kEntryPrefixSize;
    Segment& first = segments_.front();
    if (first.size - position_ >= need) {
        entry = ByteView{first.data + position_, need};
        position_ += need;
        return true;
    }
    if (gathering(position_ + need)) {
        // The rest of the entry is added to the buffer that holds its beginning.
        size_t used = 0;  // following segments used up
        for (size_t i = 1; first.size - position_ < need; ++i) {
            Segment& next = segments_[i];
            const size_t n = std::min(need - (first.size - position_), next.size);
            first.owned.insert(first.owned.end(), next.data, next.data + n);
            first.size = first.owned.size();
            next.data += n;
            next.size -= n;
            if (next.size == 0) {
                release(next.owned);
                ++used;
            }
        }
        entry = ByteView{first.data + position_, need};
        position_ += need;
        // Erasing inside a deque moves its elements; the view points into a vector's buffer,
        // which stays where it is.
        segments_.erase(segments_.begin() + 1, segments_.begin() + 1 + static_cast<std::ptrdiff_t>(used));
        return true;
    }
    joined_.clear();
    joined_.reserve(need);
    size_t left = need;
    while (left > 0) {
        dropUsedSegments();
        const Segment& s = segments_.front();
        const size_t n = left < s.size - position_ ? left : s.size - position_;
        joined_.insert(joined_.end(), s.data + position_, s.data + position_ + n);
        position_ += n;
        left -= n;
    }
    entry = ByteView{joined_.data(), joined_.size()};
    return true;
}

bool ChunkQueue::empty() const {
    for (size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].size > (i == 0 ? position_ : 0)) return false;
    return true;
}

int readArchiveEntryInPlace(const ByteView& frame, int32_t dataLength, StrongChecksum strong,
                            ArchiveEntry& entry, ByteView& data) {
    InPlaceEntryReader reader(frame.data, frame.size);
    fields(reader, entry, dataLength, strong);
    if (reader.failure() != 0) return reader.failure();
    data = reader.view();
    if (data.size != static_cast<size_t>(dataLength < 0 ? 0 : dataLength) ||
        BlockChecksum(data.data, static_cast<int32_t>(data.size)) != entry.dataChecksum)
        return kCodeFileChecksum;
    if (strong == StrongChecksum::Crc32c && crc32c(data.data, data.size) != entry.dataCrc)
        return kCodeFileChecksum;
    return 0;
}

ArchiveEntries::ArchiveEntries(std::unique_ptr<ArchiveSource> source, const std::vector<int32_t>& fileSizes,
                               ChunkFormat format, ReadAhead ahead)
    : source_(std::move(source)), fileSizes_(&fileSizes), format_(format), ahead_(ahead) {}

int ArchiveEntries::queueNextChunk() {
    if (onChunk_) onChunk_();
    if (!reader_) reader_ = std::make_unique<ChunkReader>(*source_, format_, ahead_);
    ChunkBytes chunk = reader_->next();
    if (chunk.code != 0) {
        // The run ends here: nothing is read ahead any more.
        reader_->stop();
        return chunk.code;
    }
    if (chunk.owned.empty())
        queue_.pushView(chunk.view.data, chunk.view.size);
    else
        queue_.push(std::move(chunk.owned));
    ++chunks_;
    return 0;
}

int ArchiveEntries::next(ArchiveEntry& entry, ByteView& data) {
    HALVORN_CHECK(!done());
    ByteView frame;
    while (!queue_.take(frame))
        if (const int code = queueNextChunk()) return code;
    std::vector<uint8_t> used;
    while (reader_ && queue_.releasedBuffer(used)) reader_->recycle(std::move(used));
    const int32_t dataLength = (*fileSizes_)[static_cast<size_t>(index_++)];
    int code = readArchiveEntryInPlace(frame, dataLength, format_.strong, entry, data);
    if (code == 0 && !destinationKindValid(entry.kind)) code = kCodeBadDestinationKind;
    if (code != 0 && reader_) reader_->stop();
    return code;
}

int ArchiveEntries::finish() {
    // Chunks read ahead but never taken are archive bytes a walk in step would not have read.
    if (reader_ && reader_->stop()) return kCodeArchiveLeftOver;
    if (source_ && source_->left() != 0) return kCodeArchiveLeftOver;
    return queue_.empty() ? 0 : kCodeEntryBytesLeftOver;
}

namespace {

// The walk reads at most this much at a time, whatever a chunk header claims.
constexpr size_t kWalkPiece = size_t{1} << 20;

// Reads `n` bytes of the source in pieces, each given to `take`.
template <class Take>
int readPieces(ArchiveSource& source, int64_t n, std::vector<uint8_t>& buffer, Take take) {
    while (n > 0) {
        ByteView piece;
        if (const int code =
                source.read(static_cast<size_t>(std::min<int64_t>(n, kWalkPiece)), buffer, piece))
            return code;
        take(piece);
        n -= static_cast<int64_t>(piece.size);
    }
    return 0;
}

}  // namespace

int walkArchive(ArchiveSource& source, ChunkFormat format, uint32_t archiveChecksum,
                const std::vector<int32_t>& fileSizes, ArchiveWalk& out) {
    out = ArchiveWalk{};
    BlockChecksumStream archiveSum;
    std::vector<uint8_t> buffer;
    const int32_t headerSize = chunkHeaderSize(format.strong);
    int chunkCode = 0;
    while (source.left() > 0) {
        if (chunkCode != 0) {
            // A chunk header is damaged: the next chunk cannot be found; the rest only counts for
            // the archive checksum.
            if (const int code = readPieces(source, source.left(), buffer,
                                            [&](const ByteView& p) { archiveSum.add(p.data, p.size); }))
                return out.code = code;
            break;
        }
        const int64_t left = source.left();
        ByteView head;
        if (const int code =
                source.read(static_cast<size_t>(std::min<int64_t>(left, headerSize)), buffer, head))
            return out.code = code;
        archiveSum.add(head.data, head.size);
        ByteReader reader(head.data, head.size);
        ArchiveChunkHeader chunk;
        fields(reader, chunk, left - headerSize, format.strong);
        if (!reader.ok()) {
            chunkCode = reader.failure();
            continue;
        }
        BlockChecksumStream chunkSum;
        uint32_t crc = 0;
        uint8_t block[block::kHeaderSize] = {};
        size_t blockBytes = 0;
        if (const int code = readPieces(source, chunk.storedSize, buffer, [&](const ByteView& p) {
                archiveSum.add(p.data, p.size);
                chunkSum.add(p.data, p.size);
                if (format.strong == StrongChecksum::Crc32c) crc = crc32c(p.data, p.size, crc);
                for (size_t i = 0; i < p.size && blockBytes < sizeof block; ++i)
                    block[blockBytes++] = p.data[i];
            }))
            return out.code = code;
        if ((format.checksums == ChunkChecksums::Verify && chunkSum.value() != chunk.checksum) ||
            (format.strong == StrongChecksum::Crc32c && crc != chunk.crc)) {
            chunkCode = kCodeChunkChecksum;
            continue;
        }
        if (format.coding != ChunkCoding::Stored) {
            const int64_t decoded = announcedChunkLength(chunkMethod(format.coding), block, blockBytes);
            if (decoded < 0) {
                chunkCode = kCodeChunkDoesNotDecompress;
                continue;
            }
            out.decodedBytes += decoded;
        } else {
            out.decodedBytes += chunk.storedSize;
        }
        ++out.chunks;
    }
    out.checksum = archiveSum.value();
    if (out.checksum != archiveChecksum) return out.code = kCodeArchiveChecksum;
    if (chunkCode != 0) return out.code = chunkCode;
    const int64_t shortest = minimumEntryBytes(0, format.strong);
    int64_t needed = 0;
    for (int32_t size : fileSizes) needed += shortest + std::max(size, 0);
    if (needed > out.decodedBytes) return out.code = kCodeBadFileSize;
    return 0;
}

}  // namespace halvorn
