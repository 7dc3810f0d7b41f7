// A project: everything `halvorn build` needs, read from a TOML project file. The settings and
// record lists are the script's own records (format/), so what a project says is what is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "builder/language_table.h"
#include "builder/path_checks.h"
#include "builder/toml_context.h"
#include "codec/block_encoder.h"
#include "format/archive.h"
#include "format/icon_file.h"
#include "format/script_records.h"
#include "format/script_settings.h"

namespace halvorn::builder {

// One product file: where its bytes come from and the entry that carries them. Values the
// project leaves out are filled when the file is read (stamp, version).
struct ProductFile {
    std::filesystem::path source;
    std::string where;   // "project.toml:12" for errors about this file
    ArchiveEntry entry;  // without data; its name, kind, flags and texts as the project says
    bool stampGiven = false;
    bool textGiven = false;
};

// One offered language: a table (built in or from a file) and the project's overrides.
struct ProjectLanguage {
    LanguageTexts texts;
};

enum class ArchiveCompression { None, Fast, Best };
// The method of compressed chunks: zstd frames, or the format's own blocks (which always compress
// the setup script).
enum class ArchiveCodec { Block, Zstd };

struct Project {
    std::filesystem::path file;  // the project file
    ScriptSettings settings;
    ScriptRecords records;  // everything except the language table, which `languages` makes
    std::vector<ProjectLanguage> languages;
    std::vector<ProductFile> files;
    ArchiveCompression compression = ArchiveCompression::Best;
    ArchiveCodec codec = ArchiveCodec::Zstd;
    int32_t chunkSize = 0;  // 0: the builder's default
    // Archive bytes per part when the archive is split over volume files; 0: one installer.
    int64_t volumeSize = 0;
    bool uninstallerStampGiven = false;
    // What the build goes on with but the publisher should look at, each naming file, line and key.
    std::vector<std::string> warnings;
    // The wizard's picture from `[wizard] picture`: bitmap bytes without the file header, which
    // replace bitmap resource 2 of the stub; empty keeps the stub's own.
    String wizardPicture;
    std::string wizardPictureWhere;  // "project.toml:7: wizard.picture", for errors about it
    // The installer's own icon from `[product] icon`, in place of the stub's; empty keeps it.
    std::vector<IconImage> icon;
    std::string iconWhere;
    // Texts of the installer's version resource that the script does not carry.
    std::string copyright;
    std::string fileDescription;
};

// Reads a project file; BuildError naming the file, line and key for anything it cannot use.
// Paths in the project are relative to the project file's folder.
// Files it names must lie inside that folder unless `outside` allows others.
Project loadProject(const std::filesystem::path& file, OutsidePaths outside = OutsidePaths::Refused);
// The same from text, with `file` naming it in errors and anchoring relative paths; `keys`, when
// given, receives every key the reader asked for.
Project parseProject(std::string_view text, const std::filesystem::path& file,
                     OutsidePaths outside = OutsidePaths::Refused, KeyLog* keys = nullptr);

}  // namespace halvorn::builder
