#include "install/archive_rules.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "core/message_format.h"
#include "core/path.h"
#include "format/registration.h"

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

void ChunkQueue::dropUsedSegments() {
    while (!segments_.empty() && position_ >= segments_.front().size) {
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
        first.owned = std::move(buffer);
        position_ = 0;
    }
    // Everything queued after it belongs to the same entry.
    for (size_t i = 1; i < segments_.size(); ++i)
        first.owned.insert(first.owned.end(), segments_[i].data, segments_[i].data + segments_[i].size);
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
            if (next.size == 0) ++used;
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

int readArchiveEntryInPlace(const ByteView& frame, int32_t dataLength, ArchiveEntry& entry, ByteView& data) {
    InPlaceEntryReader reader(frame.data, frame.size);
    fields(reader, entry, dataLength);
    if (reader.failure() != 0) return reader.failure();
    data = reader.view();
    if (data.size != static_cast<size_t>(dataLength < 0 ? 0 : dataLength) ||
        BlockChecksum(data.data, static_cast<int32_t>(data.size)) != entry.dataChecksum)
        return kCodeFileChecksum;
    return 0;
}

int entryDestination(ArchiveEntry& entry, const DestinationFolders& folders,
                     const std::function<void(String&)>& expand, EntryDestination& out) {
    if (!destinationKindValid(entry.kind)) return kCodeBadDestinationKind;
    const auto kind = static_cast<DestinationKind>(entry.kind);
    if (!entry.target.empty() && entry.target.find('\\') < 0) {
        entry.name = entry.target;
        entry.target.clear();
    }
    out.fromInstallDirOrTarget = false;
    if (!entry.target.empty()) {
        String path = entry.target;
        if (expand) expand(path);
        if (path.endsWith("\\\\")) path.removeLast(1);
        resolveRelative(path,
                        kind == DestinationKind::SharedDirFile ? folders.sharedFolder : folders.installDir);
        if (path.endsWith("\\")) path.append(fileNamePart(entry.name));
        out.path = path;
        out.fromInstallDirOrTarget = true;
        return 0;
    }
    if (entry.flags & kEntryToUninstallDir) {
        out.path = join(folders.uninstallFolder, entry.name);
        return 0;
    }
    switch (kind) {
        case DestinationKind::InstallDirFile:
        case DestinationKind::StartupProgram:
        case DestinationKind::InstallDirIfNewer:
            out.path = join(folders.installDir, entry.name);
            out.fromInstallDirOrTarget = true;
            break;
        case DestinationKind::SharedDirFile:
            out.path = join(folders.sharedFolder, entry.name);
            break;
        case DestinationKind::Font:
            out.path = join(folders.fontsFolder, entry.name);
            break;
        default:  // the system file kinds 6, 7 and 8
            out.path = join(folders.systemDir, entry.name);
            break;
    }
    return 0;
}

bool sharedFileEntry(const ArchiveEntry& entry, const String& destination, String& out) {
    const auto kind = static_cast<DestinationKind>(entry.kind);
    if (kind != DestinationKind::SharedDirFile && kind != DestinationKind::SystemFile &&
        kind != DestinationKind::SystemComServer && kind != DestinationKind::SystemTypeLibrary)
        return false;
    out = destination;
    if ((entry.flags & kEntryPermanent) || kind == DestinationKind::SystemFile)
        out.appendChar(kKeptMark);
    else if (kind == DestinationKind::SystemComServer)
        out.appendChar(kSelfRegisteringMark);
    else if (kind == DestinationKind::SystemTypeLibrary)
        out.appendChar(kTypeLibraryMark);
    return true;
}

uint64_t clusterRoundedSpace(const std::vector<int32_t>& fileSizes, int64_t clusterSize) {
    uint64_t total = 0;
    for (int32_t size : fileSizes) {
        int64_t counted = size;
        if (clusterSize >= 2 && counted % clusterSize != 0) counted += clusterSize - counted % clusterSize;
        total += static_cast<uint64_t>(counted);
    }
    return total;
}

int volumeProgress(int64_t loaded, int64_t archiveLength) {
    return archiveLength > 0 ? static_cast<int>(3 + loaded * 17 / archiveLength) : 3;
}

int entryProgress(int32_t index, int32_t count) {
    return count > 0 ? static_cast<int>(28 + static_cast<int64_t>(index) * 62 / count) : 28;
}

String volumeQuestion(const String& insertDisk, const String& wrongDisk, int volume, char drive,
                      int attempts) {
    String text;
    if (attempts > 1) text.append(wrongDisk).append("\r\n\r\n");
    text.append(fillMessage(insertDisk, {String::fromInt(volume), drive ? String(&drive, 1) : String()}));
    return text;
}

}  // namespace halvorn
