// The pure side of the file phase: the queue of decoded chunks, reading an entry without copying
// its data, the destination of an entry given the folders, the shared-file markers, the space the
// files take on a drive, the progress values and the volume question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/string.h"
#include "format/archive.h"

namespace halvorn {

// Bytes held by someone else.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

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
    // Segments held (for tests of how much stays in memory).
    size_t segmentCount() const { return segments_.size(); }

private:
    struct Segment {
        std::vector<uint8_t> owned;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    void dropUsedSegments();
    // The front segment is a buffer of the entry being gathered with room up to `frameEnd`.
    bool gathering(size_t frameEnd) const;
    // Moves the queued bytes of an incomplete entry into one buffer of `frameSize` bytes.
    void gather(size_t frameSize);

    std::deque<Segment> segments_;
    size_t position_ = 0;  // in the first segment
    std::vector<uint8_t> joined_;
};

// Reads an entry from the bytes of its frame like readArchiveEntry, but leaves `entry.data` empty
// and points `data` into the frame. Checks the data checksum (code 100; data shorter than its
// length counts as a mismatch). Returns 0 or the damaged-installer code.
int readArchiveEntryInPlace(const ByteView& frame, int32_t dataLength, ArchiveEntry& entry, ByteView& data);

// The folders an entry can go to, without trailing backslashes.
struct DestinationFolders {
    String installDir;
    String sharedFolder;
    String uninstallFolder;  // installation directory joined with UninstallSubdir
    String fontsFolder;
    String systemDir;
};

struct EntryDestination {
    String path;
    // The folder came from the installation directory or from the entry's target: the file
    // phase creates the destination's folder and may record it for the uninstaller.
    bool fromInstallDirOrTarget = false;
};

// The destination of `entry`. A target that is a bare file name renames the entry (`entry.name`
// takes it and the target is cleared). `expand` replaces the installer variables of the target.
// Returns 0 or code 110 for a kind that is not one of 0, 1, 4 to 9.
int entryDestination(ArchiveEntry& entry, const DestinationFolders& folders,
                     const std::function<void(String&)>& expand, EntryDestination& out);

// The uninstaller's marker of a shared file (kinds 1, 6, 7, 8): blank for a permanent file or kind
// 6, "^" for a COM server, 0xA9 for a type library, none for the shared folder. False for the
// kinds that are not shared files.
bool sharedFileEntry(const ArchiveEntry& entry, const String& destination, String& out);

// The space the files take on a drive with `clusterSize` bytes per cluster (below 2: unknown,
// the sizes count as they are).
uint64_t clusterRoundedSpace(const std::vector<int32_t>& fileSizes, int64_t clusterSize);

// Progress before volume file n: 3 + loaded * 17 / length.
int volumeProgress(int64_t loaded, int64_t archiveLength);
// Progress before entry `index`: 28 + index * 62 / count.
int entryProgress(int32_t index, int32_t count);

// The question for a missing or wrong volume file: `insertDisk` (language string 26) filled with
// the volume number and the drive letter (none when 0), after `wrongDisk` (language string 30)
// and an empty line once the attempt counter is above 1.
String volumeQuestion(const String& insertDisk, const String& wrongDisk, int volume, char drive,
                      int attempts);

}  // namespace halvorn
