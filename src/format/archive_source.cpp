// The archive's bytes in place, or piece by piece from the installer file and its volume files.
#include "format/archive_source.h"

#include <algorithm>
#include <cstring>

namespace halvorn {
namespace {

// Reads through `readAt` must fit its 32-bit offsets and counts.
constexpr int64_t kMaxReadOffset = 0x7FFFFFFF;

}  // namespace

String volumeFileName(const String& baseName, int number) {
    return String::formatted("%s%d.VOV", baseName.c_str(), number);
}

ArchiveInMemory::ArchiveInMemory(ByteView bytes)
    : ArchiveSource(static_cast<int64_t>(bytes.size)), bytes_(bytes) {}

// The view points straight into `bytes_`, so the buffer parameter stays unused and nothing is
// copied. A request beyond the end is cut to what is left, which at the very end gives an empty
// view and still returns 0.
int ArchiveInMemory::read(size_t n, std::vector<uint8_t>&, ByteView& view) {
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), left()));
    view = ByteView{bytes_.data + position_, n};
    position_ += static_cast<int64_t>(n);
    return 0;
}

ArchiveInPieces::ArchiveInPieces(int64_t length, InstallerPart installer, VolumeNaming naming,
                                 VolumeSource* volumes)
    : ArchiveSource(length), installer_(installer), naming_(std::move(naming)), volumes_(volumes) {
    // A negative installer length becomes 0 and one beyond the archive becomes the archive's
    // length, so `fill` can compare `position_` with it directly.
    installer_.length = std::clamp<int64_t>(installer_.length, 0, length);
    // Both counters start one step back because `openNextVolume` raises them before use: the first
    // volume opened gets number 2 and identifier `firstId`.
    request_.number = 1;
    request_.expectedId = naming_.firstId - 1;
}

// The view points into `buffer`, so it lasts only until the caller reuses or resizes that buffer.
// It is set before the bytes arrive; on a nonzero result the buffer may be only partly filled.
int ArchiveInPieces::read(size_t n, std::vector<uint8_t>& buffer, ByteView& view) {
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), left()));
    buffer.resize(n);
    view = ByteView{buffer.data(), n};
    return fill(buffer.data(), n);
}

// Each round copies from one place only, so a request may span the installer and several volumes.
// With 100 archive bytes in the installer, position 90 and n = 30, the first round takes 10 bytes
// there and the next opens volume 2 for the other 20. `position_` advances round by round, which
// selects the place for the next one.
int ArchiveInPieces::fill(uint8_t* target, size_t n) {
    while (n > 0) {
        size_t count = 0;
        if (position_ < installer_.length) {
            count = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(n), installer_.length - position_));
            if (installer_.file == nullptr) {
                std::memcpy(target, installer_.mapped.data + position_, count);
            } else {
                const int64_t offset = installer_.fileOffset + position_;
                if (offset + static_cast<int64_t>(count) > kMaxReadOffset + 1 ||
                    !installer_.file->readAt(static_cast<uint32_t>(offset), target,
                                             static_cast<uint32_t>(count)))
                    return kArchiveUnreadable;
            }
        } else {
            if (volumeLeft_ == 0)
                if (const int code = openNextVolume()) return code;
            count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), volumeLeft_));
            if (!volumes_->read(target, count)) return kCodeVolumeUnreadable;
            volumeLeft_ -= static_cast<int64_t>(count);
        }
        target += count;
        n -= count;
        position_ += static_cast<int64_t>(count);
    }
    return 0;
}

int ArchiveInPieces::openNextVolume() {
    if (volumes_ == nullptr) return kVolumeRefused;
    volumes_->loading(position_, length_);
    ++request_.number;
    ++request_.expectedId;
    request_.fileName = volumeFileName(naming_.baseName, request_.number);
    request_.attempts = 0;
    // `left()` is above 0 here, since `fill` asks for a volume only while bytes are wanted. With
    // the size check below, `volumeLeft_` ends up at least 1 and `fill` makes progress.
    request_.missing = left();
    int64_t size = 0;
    for (;;) {
        int32_t identifier = 0;
        VolumeProblem problem = VolumeProblem::Missing;
        if (!volumes_->open(request_, size, identifier)) {
            ++request_.attempts;
        } else if (size <= 4 || identifier != request_.expectedId) {
            // A wrong file sets the count instead of raising it, so a missing file after it makes
            // 3.
            problem = VolumeProblem::WrongFile;
            request_.attempts = 2;
        } else {
            break;
        }
        if (!volumes_->retry(request_, problem)) return kVolumeRefused;
    }
    // What a volume holds beyond the missing bytes is not read.
    volumeLeft_ = std::min(size - 4, left());
    return 0;
}

}  // namespace halvorn
