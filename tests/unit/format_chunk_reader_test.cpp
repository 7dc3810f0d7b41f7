// Chunks decoded ahead on a worker: the walk gives the same entries, the same chunk status calls
// and the same codes at the same entry as a walk that decodes each chunk when it is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "core/checksum.h"
#include "core/crc32c.h"
#include "format/archive_reader.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// What a walk saw: the entries' data, the chunk status calls and where it ended with which code.
struct Walked {
    std::vector<std::string> data;
    int chunkCalls = 0;
    int code = 0;
    int32_t endedAt = 0;  // entries taken when it ended
    bool operator==(const Walked&) const = default;
};

Walked walk(const Bytes& archive, const std::vector<int32_t>& sizes, ChunkFormat format, ReadAhead ahead) {
    Walked out;
    ArchiveEntries entries(std::make_unique<ArchiveInMemory>(ByteView{archive.data(), archive.size()}), sizes,
                           format, ahead);
    entries.setChunkHandler([&out] { ++out.chunkCalls; });
    while (!entries.done()) {
        ArchiveEntry e;
        ByteView view;
        out.endedAt = entries.index();
        if ((out.code = entries.next(e, view)) != 0) return out;
        out.data.emplace_back(reinterpret_cast<const char*>(view.data), view.size);
    }
    out.endedAt = entries.index();
    out.code = entries.finish();
    return out;
}

TEST(ChunkReaderTest, ReadingAheadChangesNeitherTheEntriesNorWhereAndHowDamageEndsTheWalk) {
    // Files of a few chunks each, and some smaller than a chunk, so entries both share chunks and
    // cross them.
    std::vector<ArchiveEntry> entries(12);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string text;
        for (size_t j = 0; j < 700 + i * 900; ++j)
            text += static_cast<char>('a' + (j * 7 + i * 13 + j / 31) % 26);
        entries[i].name = String::formatted("f%d", static_cast<int>(i));
        entries[i].data = String(text);
        entries[i].dataChecksum = BlockChecksum(entries[i].data.data(), entries[i].data.length());
        entries[i].dataCrc = crc32c(entries[i].data.data(), static_cast<size_t>(entries[i].data.length()));
    }
    for (ArchiveCompression compression : {ArchiveCompression::None, ArchiveCompression::Best}) {
        SCOPED_TRACE(compression == ArchiveCompression::None ? "stored" : "compressed");
        const ArchiveLayout layout = layOutArchive(entries, compression, 2048);
        ASSERT_GT(layout.chunkCount, 8);
        const ChunkFormat format{
            compression == ArchiveCompression::None ? ChunkCoding::Stored : ChunkCoding::Compressed,
            ChunkChecksums::Verify, StrongChecksum::Crc32c};
        std::vector<int32_t> fewer = layout.fileSizes;
        fewer.resize(fewer.size() - 3);
        struct Case {
            const char* what;
            size_t flipAt;  // a byte of the archive changed (past the end: none)
            const std::vector<int32_t>& sizes;
        };
        const size_t n = layout.data.size();
        const Case cases[] = {
            {"sound", n, layout.fileSizes},
            {"damage in the first chunk", 40, layout.fileSizes},
            {"damage in the middle", n / 2, layout.fileSizes},
            {"damage in the last chunk", n - 5, layout.fileSizes},
            // The last entries are never taken: their chunks are archive bytes left over.
            {"chunks left over", n, fewer},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Bytes archive = layout.data;
            if (c.flipAt < n) archive[c.flipAt] ^= 0x20;
            const Walked inStep = walk(archive, c.sizes, format, ReadAhead::Off);
            if (c.flipAt < n) {
                EXPECT_NE(inStep.code, 0);
            }
            for (int round = 0; round < 20; ++round)  // the worker's timing varies from round to round
                ASSERT_EQ(walk(archive, c.sizes, format, ReadAhead::InMemory), inStep);
        }
        EXPECT_EQ(walk(layout.data, fewer, format, ReadAhead::Off).code, kCodeArchiveLeftOver);
    }
}

TEST(ChunkReaderTest, ADecodedChunksBufferIsGivenBackOnceItsEntriesAreTaken) {
    Bytes chunk = {3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'd', 'e'};
    const uint8_t* memory = chunk.data();
    ChunkQueue q;
    q.push(std::move(chunk));
    ByteView entry;
    Bytes released;
    ASSERT_TRUE(q.take(entry));
    EXPECT_FALSE(q.releasedBuffer(released)) << "the second entry still lies in it";
    ASSERT_TRUE(q.take(entry));
    EXPECT_FALSE(q.take(entry));
    ASSERT_TRUE(q.releasedBuffer(released));
    EXPECT_EQ(released.data(), memory);
}

}  // namespace
}  // namespace halvorn::builder
