// The project file: its tables and keys, mapped onto the script's settings and records.
#include "builder/project.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "builder/background_bitmap.h"
#include "builder/build_error.h"
#include "builder/install_collisions.h"
#include "builder/project_reader.h"
#include "builder/project_records.h"
#include "builder/setting_checks.h"
#include "builder/shortcut_checks.h"
#include "builder/suggestions.h"
#include "builder/toml_context.h"
#include "format/registration.h"
#include "format/vocabulary.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

// The corner codes of the title and subtitle (0 none, 1 to 6 the corners) and the stretch modes
// (0 stretch, 1 fit, 2 whole multiples, 3 tiles) the stub knows.
constexpr int64_t kLastTextCorner = 6;
// A project's title shows at the top left unless it asks for another corner or none (0).
constexpr uint8_t kDefaultTitleCorner = 1;
constexpr int64_t kLastStretchMode = 3;
// The bound is inclusive: sizeFactor accepts exactly 10. Its error text spells the number out, so
// the two have to change together.
constexpr double kMaxTextSizeFactor = 10.0;

// Walks the 64 bits of the flag word and skips those for which productFlagName returns null, so
// gaps in the numbering are harmless. The list is built only once an unknown option has been
// found, to feed the suggestion in the error.
std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (int bit = 0; bit < 64; ++bit)
        if (const char* name = productFlagName(bit)) names.emplace_back(name);
    return names;
}

// Sets one bit in `flags` for each listed name and clears none. A name given twice changes nothing
// the second time, and an empty list leaves the flags as they were.
void readOptions(TomlSection& root, uint64_t& flags) {
    const toml::node* n = root.node("options");
    if (n == nullptr) return;
    // Has to come before the loop: as_array() returns null for any other type and the loop
    // dereferences it. failAt does not return.
    if (!n->is_array()) root.failAt(n, "options", "expected a list of option names");
    for (const toml::node& item : *n->as_array()) {
        // -1 covers both an item that is no string and a name without a bit; the error below tells
        // the two apart.
        const int bit = item.is_string() ? productFlagBit(item.as_string()->get().c_str()) : -1;
        if (bit < 0)
            root.failAt(&item, "options",
                        item.is_string() ? "unknown option \"" + item.as_string()->get() + "\"" +
                                               suggestionFor(item.as_string()->get(), optionNames())
                                         : std::string("unknown option value"));
        // The shift is done in 64 bits because bit numbers go up to 63. Bit 40 gives
        // 0x10000000000, where shifting a plain int that far would be undefined.
        flags |= uint64_t{1} << bit;
    }
}

// The installer's icon: every image of the file, checked here so a bad file fails at its key.
void readInstallerIcon(ProjectReader& r, TomlSection& s, Project& p) {
    const auto icon = s.text("icon");
    if (!icon) return;
    const String file = r.fileBytes(s, "icon", *icon);
    std::string problem;
    // An empty image list is the sign of failure, and `problem` then holds the reason that
    // completes the error sentence.
    p.icon = readIconFile(std::vector<uint8_t>(file.data(), file.data() + file.length()), problem);
    if (p.icon.empty()) s.failAt(s.node("icon"), "icon", "\"" + *icon + "\" is " + problem);
    // Kept as text, such as "project.toml:4: product.icon", because the parsed document is local
    // to parseProject and later steps can no longer ask it for the line.
    p.iconWhere =
        r.origin() + ":" + std::to_string(s.node("icon")->source().begin.line) + ": " + s.keyPath("icon");
}

// A key the project leaves out keeps the value the settings already had, since the typed reads
// assign only when the key is present.
void readProduct(ProjectReader& r, TomlSection& s, Project& p) {
    ScriptSettings& st = p.settings;
    r.text(s, "name", st.productName);
    r.text(s, "publisher", st.publisher);
    r.text(s, "description", st.productDescription);
    r.text(s, "version", st.displayVersion);
    r.text(s, "shared_path", st.sharedPath);
    r.text(s, "start_menu", st.productStartMenu);
    r.text(s, "install_dir", st.defaultInstallDir);
    r.text(s, "registry_key", st.productRegistry);
    r.text(s, "uninstall_subdir", st.uninstallSubdir);
    r.text(s, "uninstaller_name", st.uninstallerName);
    r.text(s, "uninstall_name", st.uninstallName);
    r.text(s, "install_dir_value", st.installDirValue);
    // An empty value means no registry value is wanted and skips the conversion. That is why an
    // empty result after the conversion can only mean that the text was not a usable path.
    if (!st.installDirValue.empty()) {
        // Stored in the one form the installer both writes and reads back.
        st.installDirValue = installDirValuePath(st.installDirValue);
        if (st.installDirValue.empty())
            s.fail("install_dir_value",
                   "expected a registry value as \\HKLM\\Key\\Value (root HKLM, HKCU, HKCR, HKU, HKCC or "
                   "HKDD, then a key, then the value name)");
    }
    r.text(s, "master_product", st.masterProductName);
    // The upper bound is 4294967295, the full unsigned 32-bit range. It does not fit an int32_t,
    // so kI32Max cannot serve here.
    r.integer(s, "excluded_systems", st.excludedSystems, 0, 0xFFFFFFFF);
    r.integer(s, "admin_requirement", st.adminRequirement, 0, 255);
    r.text(s, "password", st.installPassword);
    r.text(s, "warn_below_version", st.warnBelowVersion);
    r.text(s, "minimum_upgrade_version", st.minimumUpgradeVersion);
    r.text(s, "firewall_rules", st.firewallRules);
    // These two go into the project and not into the settings. A missing key and an empty text
    // give the same result.
    p.copyright = s.text("copyright").value_or("");
    p.fileDescription = s.text("file_description").value_or("");
    readInstallerIcon(r, s, p);
    s.finish();
}

// The wizard's picture: checked like the background's, so a bad file fails at its key.
void readWizardPicture(ProjectReader& r, TomlSection& s, Project& p) {
    const auto picture = s.text("picture");
    if (!picture) return;
    const String file = r.fileBytes(s, "picture", *picture);
    std::string problem;
    // On success these are the bitmap's bytes without its file header, the form the picture
    // resource takes. Empty means failure, with the reason in `problem`.
    p.wizardPicture = storedBitmap(std::vector<uint8_t>(file.data(), file.data() + file.length()), problem);
    if (p.wizardPicture.empty()) s.failAt(s.node("picture"), "picture", "\"" + *picture + "\" is " + problem);
    p.wizardPictureWhere = r.origin() + ":" + std::to_string(s.node("picture")->source().begin.line) + ": " +
                           s.keyPath("picture");
}

void readWizard(ProjectReader& r, TomlSection& s, Project& p) {
    ScriptSettings& st = p.settings;
    r.integer(s, "dialog_position", st.dialogPosition, 0, 8);
    r.integer(s, "minimum_step_time", st.minimumStepTime, 0, kMaxStepTime);
    r.integer(s, "shortcut_mode", st.shortcutMode, 0, 255);
    r.integer(s, "picture_border", st.pictureBorder, 0, 255);
    // The limit below counts inline texts and files together: 15 inline texts and 6 files make 21
    // and are refused.
    st.licenseTexts = r.textsAndFiles(s, "license_texts", "license_files");
    if (st.licenseTexts.size() > static_cast<size_t>(kMaxInfoTexts))
        s.fail("license_files", "at most 20 licence texts");
    st.readmeTexts = r.textsAndFiles(s, "readme_texts", "readme_files");
    if (st.readmeTexts.size() > static_cast<size_t>(kMaxInfoTexts))
        s.fail("readme_files", "at most 20 readme texts");
    r.text(s, "desktop_folder", st.desktopFolderName);
    if (auto icon = s.text("desktop_folder_icon"))
        st.desktopFolderIcon = r.fileBytes(s, "desktop_folder_icon", *icon);
    readWizardPicture(r, s, p);
    s.finish();
    // Needs the folder name and the icon together, so it runs after both have been read.
    checkDesktopFolder(s, st);
}

// A size factor of the title or subtitle: above 0, and small enough that the text starts at a
// size a screen can show.
void sizeFactor(ProjectReader& r, TomlSection& s, const std::string& key, double& target) {
    // The check below looks at the target and not at the key, so the default has to lie in the
    // range as well when the project gives no size.
    r.number(s, key, target);
    // Written as a negated condition so that "nan", which TOML allows as a number, is refused: its
    // comparisons are false, and the negation turns that into a failure.
    if (!(target > 0.0 && target <= kMaxTextSizeFactor))
        s.failAt(s.node(key), key, "expected a size factor above 0 and at most 10");
}

// The order of the reads matters in the middle: the bitmap comes before its size and its
// transparent index, because both build on what the bitmap block leaves in the settings.
void readBackground(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "taskbar_text", st.taskbarText);
    r.text(s, "title", st.displayTitle);
    sizeFactor(r, s, "title_size", st.titleSize);
    // Colours end up with red in the lowest byte: "#FF8000" is stored as 0x0080FF, which is 33023.
    r.color(s, "title_color", st.titleColor);
    r.integer(s, "title_shadow", st.titleShadow, 0, 255);
    // Without this key the position stays at the default corner that parseProject sets before
    // calling here.
    r.integer(s, "title_position", st.titlePosition, 0, kLastTextCorner);
    r.text(s, "title_font", st.titleFont);
    r.color(s, "top_color", st.topColor);
    r.color(s, "bottom_color", st.bottomColor);
    if (auto bitmap = s.text("bitmap")) {
        const String file = r.fileBytes(s, "bitmap", *bitmap);
        std::string problem;
        st.backgroundBitmap =
            storedBitmap(std::vector<uint8_t>(file.data(), file.data() + file.length()), problem);
        if (st.backgroundBitmap.empty())
            s.failAt(s.node("bitmap"), "bitmap", "\"" + *bitmap + "\" is " + problem);
        // A picture is meant to be seen: without a size it covers the whole window.
        st.bitmapSize = 100;
    }
    // Has to follow the bitmap block, so that a size in the project replaces the 100 set there.
    // The other way round, bitmap_size = 40 would end up as 100.
    r.integer(s, "bitmap_size", st.bitmapSize, 0, 100);
    r.integer(s, "stretch_mode", st.stretchMode, 0, kLastStretchMode);
    if (const toml::node* tpi = s.node("bitmap_tpi")) {
        // A palette index, a pixel value, or (for pictures without a palette) a colour.
        if (tpi->is_string())
            r.color(s, "bitmap_tpi", st.bitmapTPI);
        else
            r.integer(s, "bitmap_tpi", st.bitmapTPI, -1, 0xFFFFFF);
        std::string problem;
        // Which values are valid depends on the picture, so this needs the bitmap already loaded.
        // It runs only when the key is present; the default index is not checked.
        if (!validTransparentIndex(st.backgroundBitmap, st.bitmapTPI, problem))
            s.failAt(tpi, "bitmap_tpi", problem);
    }
    r.integer(s, "subtitle_position", st.subtitlePosition, 0, kLastTextCorner);
    r.color(s, "subtitle_color", st.subtitleColor);
    sizeFactor(r, s, "subtitle_size", st.subtitleSize);
    r.text(s, "subtitle_text", st.subtitleText);
    r.text(s, "subtitle_font", st.subtitleFont);
    // Position 0 means no subtitle, so the text would never show. The check uses the resulting
    // position, whether it came from the project or from the default.
    if (!st.subtitleText.empty() && st.subtitlePosition == 0)
        s.fail("subtitle_text", "a subtitle needs a subtitle_position other than 0");
    s.finish();
}

// The values are kept as the texts they are in the project; no file is opened for them here.
void readBatches(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "pre_install", st.preInstallBatch);
    r.text(s, "post_install", st.postInstallBatch);
    r.text(s, "exit", st.exitBatch);
    r.text(s, "uninstall1", st.uninstallBatch1);
    r.text(s, "uninstall2", st.uninstallBatch2);
    r.text(s, "upgrade", st.upgradeBatch);
    r.text(s, "reinstall", st.reinstallBatch);
    s.finish();
}

// Only stores the texts. They are checked against the product's files by checkFinishActions, which
// parseProject calls once the files have been read.
void readFinish(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "open_file", st.finishOpenFile);
    r.text(s, "run_program", st.finishRunProgram);
    r.text(s, "open_item", st.finishOpenItem);
    s.finish();
}

// The uninstall address goes into notifyURL, while the other three fields carry their event in the
// name.
void readNotify(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "install_url", st.installNotifyURL);
    r.text(s, "upgrade_url", st.upgradeNotifyURL);
    r.text(s, "reinstall_url", st.reinstallNotifyURL);
    r.text(s, "uninstall_url", st.notifyURL);
    s.finish();
}

void readArchive(ProjectReader& r, TomlSection& s, Project& p) {
    r.text(s, "volume_base_name", p.settings.volumeBaseName);
    r.integer(s, "first_volume_id", p.settings.firstVolumeId, kI32Min, kI32Max);
    r.boolean(s, "from_file", p.settings.archiveFromFile);
    // The names are compared exactly, so "Best" is refused. Without the key the project's default,
    // Best, stays.
    if (auto c = s.text("compression")) {
        if (*c == "best")
            p.compression = ArchiveCompression::Best;
        else if (*c == "fast")
            p.compression = ArchiveCompression::Fast;
        else if (*c == "none")
            p.compression = ArchiveCompression::None;
        else
            s.fail("compression", "expected \"best\", \"fast\" or \"none\"");
    }
    if (auto c = s.text("codec")) {
        if (*c == "zstd")
            p.codec = ArchiveCodec::Zstd;
        else if (*c == "block")
            p.codec = ArchiveCodec::Block;
        else
            s.fail("codec", "expected \"zstd\" or \"block\"");
    }
    // 256 << 20 is 268435456 bytes. The value 0, which stands for the builder's default, lies
    // below the minimum: a project gets it by leaving the key out.
    r.integer(s, "chunk_size", p.chunkSize, 4096, 256 << 20);
    // The same holds here: a single installer comes from leaving the key out, not from writing 0.
    // The field has 64 bits, but a part is limited to 2147483647 bytes.
    r.integer(s, "volume_size", p.volumeSize, 1, kI32Max);
    s.finish();
}

void readUninstaller(ProjectReader& r, TomlSection& s, Project& p) {
    // `stamp = false` also yields a value, a stamp without a date. The flag therefore tells "no
    // date wanted" from "key not given", which the stamp alone could not.
    if (auto st = r.stamp(s, "stamp")) {
        p.settings.uninstallerStamp = *st;
        p.uninstallerStampGiven = true;
    }
    r.integer(s, "patch_offset", p.settings.patchOffset, 0, kI32Max);
    if (auto patch = s.text("patch_file")) p.settings.patchBytes = r.fileBytes(s, "patch_file", *patch);
    // Offset 0 counts as not given, so patch bytes need a real position. An offset without a patch
    // file passes.
    if (!p.settings.patchBytes.empty() && p.settings.patchOffset == 0)
        s.fail("patch_file", "a patch needs a patch_offset above 0");
    s.finish();
}

}  // namespace

Project parseProject(std::string_view text, const fs::path& file, OutsidePaths outside, KeyLog* keys) {
    // The reader keeps a reference to this string and not a copy, so it has to outlive `r`.
    const std::string origin = file.string();
    const toml::table document = parseToml(text, origin);
    ProjectReader r(file, origin, outside);
    TomlSection root(document, "", origin);
    // Has to be set before the first read, or the log would lack the keys asked for until then.
    root.logKeysTo(keys);
    Project p;
    p.file = file;
    ScriptSettings& st = p.settings;
    // Set before any table is read, so that it also holds for a project without [background] and
    // can still be overridden there.
    st.titlePosition = kDefaultTitleCorner;

    readOptions(root, st.productFlags);
    if (auto s = root.table("product")) readProduct(r, *s, p);
    if (auto s = root.table("wizard")) readWizard(r, *s, p);
    if (auto s = root.table("background")) readBackground(r, *s, st);
    if (auto s = root.table("batches")) readBatches(r, *s, st);
    if (auto s = root.table("finish")) readFinish(r, *s, st);
    if (auto s = root.table("notify")) readNotify(r, *s, st);
    if (auto s = root.table("archive")) readArchive(r, *s, p);
    if (auto s = root.table("uninstaller")) readUninstaller(r, *s, p);
    // The files come before shortcuts, root shortcut and finish actions, because those checks look
    // their targets up in p.files. Moved below them, the checks would see an empty list.
    for (TomlSection& s : root.tables("files")) readFiles(r, s, p.files);
    for (TomlSection& s : root.tables("deletions")) p.records.deletions.push_back(readDeletion(r, s));
    for (TomlSection& s : root.tables("associations"))
        p.records.associations.push_back(readAssociation(r, s));
    for (TomlSection& s : root.tables("shortcuts"))
        p.records.shortcuts.push_back(readShortcut(r, s, p.files, p.warnings));
    if (auto s = root.table("root_shortcut")) readRootShortcut(r, *s, p.records, p.files, p.warnings);
    // Second visit to [finish]: its texts were stored above, but could not be compared with the
    // files at that point.
    if (auto s = root.table("finish")) checkFinishActions(*s, st, p.files, p.warnings);
    for (TomlSection& s : root.tables("uninstall_values"))
        p.records.uninstallValues.push_back(readUninstallValue(r, s));
    for (TomlSection& s : root.tables("close_windows")) p.records.windows.push_back(readWindow(r, s));
    for (TomlSection& s : root.tables("languages")) p.languages.push_back(readLanguage(r, s));
    root.finish();
    // Compares entries with one another, so it needs the complete list from all [[files]] tables.
    refuseInstallCollisions(p.files);

    // Catches a missing [product] table as well as an empty name, since both leave productName
    // empty.
    if (st.productName.empty()) root.fail("product", "the project needs [product] with a name");
    // One more than kDeletionLimit is accepted: 1001 deletions pass and 1002 fail. The message
    // repeats the number and has to follow the constant.
    if (p.records.deletions.size() > kDeletionLimit + 1) root.fail("deletions", "at most 1001 deletions");
    if (p.records.windows.size() > kWindowLimit) root.fail("close_windows", "at most 1000 windows to close");
    // Three lists share one limit; each count is paired with its key so that the error names the
    // list that is too long.
    for (auto [count, key] : {std::pair{p.records.associations.size(), "associations"},
                              std::pair{p.records.shortcuts.size(), "shortcuts"},
                              std::pair{p.records.uninstallValues.size(), "uninstall_values"}})
        if (count > static_cast<size_t>(kMaxListCount)) root.fail(key, "at most 10000 records");
    if (p.languages.size() > static_cast<size_t>(kMaxLanguages))
        root.fail("languages", "at most 200 languages");
    return p;
}

Project loadProject(const fs::path& file, OutsidePaths outside) {
    // Binary mode hands the bytes to the parser unchanged, line ends included, on Windows too.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BuildError(file.string() + ": cannot read the project file");
    std::stringstream text;
    // For an empty file this inserts nothing and sets the stream's fail bit, but str() still
    // returns the empty text, and parseProject then refuses it for the missing product name.
    text << in.rdbuf();
    return parseProject(text.str(), file, outside);
}

}  // namespace halvorn::builder
