// The builder's parallel chunk compression: the same installer whatever the number of threads, for
// both chunk methods, read back by inspect; and what the progress line reports.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "builder/build_progress.h"
#include "builder/inspect.h"
#include "builder/installer_writer.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds one project with several thread counts and demands byte-identical images, then checks the
// text of the progress line. The installer test writes its source files through the fixture, hooks
// the progress callback during each build and hands the first image to inspect. The progress test
// needs no project: it calls the formatter directly, then draws into string streams.
class BuilderParallelTest : public InstallerProjectTest {};

TEST_F(BuilderParallelTest, ThreadCountDoesNotChangeTheInstaller) {
    // Enough data for a dozen chunks, compressible but not trivially.
    std::string data(50000, '\0');
    // A fixed seed and wrapping 32-bit arithmetic give the same bytes on every run. From index 501
    // on, a byte repeats the one 500 places back unless (x >> 20) % 3 is 0, so there are matches
    // to find but also fresh bytes between them.
    uint32_t x = 7;
    for (size_t i = 0; i < data.size(); ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = i > 500 && (x >> 20) % 3 != 0 ? data[i - 500] : static_cast<char>(x >> 24);
    }
    write("files/a.bin", data);
    write("files/b.txt", std::string(9000, 'b'));
    for (const char* codec : {"zstd", "block"}) {
        SCOPED_TRACE(codec);
        const Project p = project(
            std::string("[product]\nname = \"Threads\"\n[archive]\nchunk_size = 4096\n") + "codec = \"" +
            codec + "\"\n[[files]]\nsource = \"files/a.bin\"\n" + "[[files]]\nsource = \"files/b.txt\"\n");
        std::vector<Bytes> images;
        for (unsigned threads : {1u, 4u, 13u}) {
            BuildOptions options;
            options.work.threads = threads;
            int64_t last = 0;
            int64_t total = 0;
            // The callback changes last and total without a lock, so it relies on reports never
            // overlapping. As last starts at 0, even the first report must cover more than
            // nothing.
            options.work.compressed = [&](int64_t done, int64_t all) {
                EXPECT_GT(done, last);  // reported one at a time, growing
                last = done;
                total = all;
            };
            const BuiltInstaller built = buildInstaller(p, makeStub(), options);
            // 50000 bytes at 4096 a chunk already fill 12 whole chunks, so both 4 and 13 threads
            // have several to share.
            EXPECT_GE(built.chunkCount, 12);
            EXPECT_EQ(last, total) << "the last report covers everything";
            EXPECT_EQ(total, built.archivePlainSize);
            images.push_back(built.image);
        }
        EXPECT_EQ(images[0], images[1]);
        EXPECT_EQ(images[0], images[2]);
        std::ostringstream out;
        EXPECT_EQ(inspectInstaller(images[0], out), 0) << out.str();
        EXPECT_NE(out.str().find(std::string(codec) == "zstd" ? "compressed (zstd)" : "compressed,"),
                  std::string::npos)
            << out.str();
    }
}

TEST(BuilderProgress, LineSaysWhatIsDoneAndWhatIsLeft) {
    struct Case {
        size_t read, files;
        int64_t done, total;
        double left;
        const char* text;
    };
    // A total of 0 leaves out the compression part and a negative time leaves out the estimate.
    // Megabytes are decimal: 45200000 bytes read as 45.2, and 12.4 seconds as 12.
    const Case cases[] = {
        {3, 613, 0, 0, -1, "halvorn: 3 of 613 files read"},
        {613, 613, 0, 150000000, -1, "halvorn: 613 of 613 files read, 0.0 of 150.0 MB compressed"},
        {613, 613, 45200000, 150000000, 12.4,
         "halvorn: 613 of 613 files read, 45.2 of 150.0 MB compressed, about 12 s left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildProgress::text(c.read, c.files, c.done, c.total, c.left), c.text);

    // Off a terminal nothing is written.
    std::ostringstream quiet;
    {
        // The inner scope ends the object before the stream is checked, so output from its
        // destructor would be caught too.
        BuildProgress progress(quiet, ProgressLine::Hidden);
        progress.fileRead(1, 1);
        progress.compressed(5, 10);
    }
    EXPECT_EQ(quiet.str(), "");
    // On one, the line is drawn in place and wiped before the summary.
    std::ostringstream shown;
    {
        BuildProgress progress(shown, ProgressLine::Shown);
        progress.fileRead(2, 2);
        progress.clear();
    }
    const std::string line = "halvorn: 2 of 2 files read";
    // The wipe must cover the whole line: return, 26 characters of text, return, 26 blanks,
    // return. The destructor has run as well by now and must not add a second wipe after clear().
    EXPECT_EQ(shown.str(), "\r" + line + "\r" + std::string(line.size(), ' ') + "\r");
}

}  // namespace
}  // namespace halvorn::builder
