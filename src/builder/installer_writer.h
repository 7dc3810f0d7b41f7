// `halvorn build`: from a project and a stub to the bytes of a finished installer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/project.h"
#include "format/payload_header.h"

namespace halvorn::builder {

struct BuildOptions {
    // SOURCE_DATE_EPOCH: stamps taken from the file system are clamped to this time.
    std::optional<int64_t> sourceDateEpoch;
    // Splits the archive over volume files (overrides the project's volume_size); 0: one file.
    std::optional<int64_t> volumeSize;
    // Threads and progress of the chunk compression.
    ArchiveWork work;
    // Called after each product file is read: files read so far and the project's file count.
    std::function<void(size_t, size_t)> fileRead;
};

struct BuiltInstaller {
    std::vector<uint8_t> image;
    PayloadHeader header;
    int64_t stubSize = 0;
    int64_t headerSize = 0;
    int64_t scriptSize = 0;  // the script block, compressed
    int64_t scriptPlainSize = 0;
    int64_t archiveSize = 0;
    int64_t archivePlainSize = 0;  // the entry stream before compression
    int32_t chunkCount = 0;
    int32_t chunkSize = 0;
    // The volume files to put beside the installer, in order: volumes[0] is number 2. Each starts
    // with its 4-byte identifier.
    std::vector<std::vector<uint8_t>> volumes;
    std::string volumeBaseName;
    int64_t embeddedArchiveSize = 0;  // the part of the archive the installer itself carries
};

// "<base><number>.VOV": the name the installer looks for beside itself (the first volume file is
// number 2).
std::string volumeFileName(const std::string& baseName, int number);

// Reads the product's files, fills the defaults, writes script and archive through format/ and
// adds the payload section to a copy of `stub`. BuildError names the file, line and key of the
// project entry at fault.
BuiltInstaller buildInstaller(const Project& project, std::vector<uint8_t> stub, const BuildOptions& options);

// The script's language table from the project's languages (English alone when it names none).
LanguageTable makeLanguageTable(const std::vector<ProjectLanguage>& languages);

// The stamp of a file's modification time (UTC), clamped to `sourceDateEpoch` when given.
FileStamp stampOfFile(const std::filesystem::path& path, std::optional<int64_t> sourceDateEpoch);
FileStamp stampOfUnixTime(int64_t seconds);

}  // namespace halvorn::builder
