// The project file: its tables and keys, mapped onto the script's settings and records.
#include "builder/project.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "builder/build_error.h"
#include "builder/output_file.h"
#include "builder/toml_context.h"
#include "format/vocabulary.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

class ProjectReader {
public:
    ProjectReader(const fs::path& file, const std::string& origin)
        : folder_(file.parent_path()), origin_(origin) {}

    // Either slash separates folders, so one project builds the same on Linux and on Windows.
    fs::path resolve(std::string path) const {
        std::replace(path.begin(), path.end(), '\\', '/');
        return folder_ / fs::path(path);
    }

    // The bytes of a file the project names under `key`.
    String fileBytes(TomlSection& s, const std::string& key, const std::string& path) {
        const fs::path p = resolve(path);
        try {
            const std::vector<uint8_t> bytes = readWholeFile(p);
            return String(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        } catch (const BuildError&) {
            s.fail(key, "cannot read \"" + p.string() + "\"");
        }
    }

    void text(TomlSection& s, const std::string& key, String& target) {
        if (auto v = s.text(key)) target = String(std::string_view(*v));
    }
    template <class T>
    void integer(TomlSection& s, const std::string& key, T& target, int64_t min, int64_t max) {
        if (auto v = s.integer(key, min, max)) target = static_cast<T>(*v);
    }
    void number(TomlSection& s, const std::string& key, double& target) {
        if (auto v = s.number(key)) target = *v;
    }
    void boolean(TomlSection& s, const std::string& key, uint8_t& target) {
        if (auto v = s.flag(key)) target = *v ? 1 : 0;
    }
    // A colour: "#RRGGBB", or a number in the system's 0x00BBGGRR form (-1 for "none").
    void color(TomlSection& s, const std::string& key, int32_t& target) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return;
        if (n->is_integer()) {
            target = static_cast<int32_t>(*s.integer(key, -1, 0xFFFFFF));
            return;
        }
        const std::string v = n->is_string() ? n->as_string()->get() : std::string();
        if (v.size() != 7 || v[0] != '#' ||
            v.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            s.failAt(n, key, "expected a colour as \"#RRGGBB\"");
        const auto rgb = static_cast<uint32_t>(std::stoul(v.substr(1), nullptr, 16));
        target = static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }
    // Texts given inline and as files, in that order: the inline ones first, then the files.
    std::vector<String> textsAndFiles(TomlSection& s, const std::string& textsKey,
                                      const std::string& filesKey) {
        std::vector<String> out;
        for (const std::string& t : s.texts(textsKey)) out.emplace_back(std::string_view(t));
        for (const std::string& f : s.texts(filesKey)) out.push_back(fileBytes(s, filesKey, f));
        return out;
    }
    // A stamp: a local date and time, a date alone (no time), or false (no date).
    std::optional<FileStamp> stamp(TomlSection& s, const std::string& key) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return std::nullopt;
        FileStamp st;
        if (n->is_boolean() && !n->as_boolean()->get()) return st;
        if (n->is_date_time() && !n->as_date_time()->get().offset) {
            const toml::date_time dt = n->as_date_time()->get();
            st = {dt.date.year, dt.date.month, dt.date.day, dt.time.hour, dt.time.minute, dt.time.second};
            return st;
        }
        if (n->is_date()) {
            const toml::date d = n->as_date()->get();
            st = {d.year, d.month, d.day, -1, 0, 0};
            return st;
        }
        s.failAt(n, key, "expected a local date and time (2024-05-01T12:30:00), a date, or false");
    }

    // A value given by its name in `names` or as a number in min..max.
    template <class E, size_t N>
    std::optional<E> choice(TomlSection& s, const std::string& key, const Named<E> (&names)[N], int64_t min,
                            int64_t max) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return std::nullopt;
        if (n->is_integer()) return static_cast<E>(*s.integer(key, min, max));
        if (n->is_string())
            if (const std::optional<E> v = valueNamed(names, n->as_string()->get())) return v;
        s.failAt(n, key, "expected one of " + namesOf(names).std() + " or a number");
    }
    // The bits of `names` given as boolean keys of the same names.
    template <class E, size_t N, class T>
    void flags(TomlSection& s, const Named<E> (&names)[N], T& target) {
        for (const Named<E>& f : names)
            if (s.flag(f.name).value_or(false)) target = static_cast<T>(target | storedValue(f.value));
    }

    const std::string& origin() const { return origin_; }

private:
    fs::path folder_;
    const std::string& origin_;
};

void readOptions(TomlSection& root, uint64_t& flags) {
    const toml::node* n = root.node("options");
    if (n == nullptr) return;
    if (!n->is_array()) root.failAt(n, "options", "expected a list of option names");
    for (const toml::node& item : *n->as_array()) {
        const int bit = item.is_string() ? productFlagBit(item.as_string()->get().c_str()) : -1;
        if (bit < 0)
            root.failAt(&item, "options",
                        "unknown option " + (item.is_string() ? "\"" + item.as_string()->get() + "\""
                                                              : std::string("value")));
        flags |= uint64_t{1} << bit;
    }
}

void readProduct(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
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
    r.text(s, "master_product", st.masterProductName);
    r.integer(s, "excluded_systems", st.excludedSystems, 0, 0xFFFFFFFF);
    r.integer(s, "admin_requirement", st.adminRequirement, 0, 255);
    r.text(s, "password", st.installPassword);
    r.text(s, "warn_below_version", st.warnBelowVersion);
    r.text(s, "minimum_upgrade_version", st.minimumUpgradeVersion);
    r.text(s, "firewall_rules", st.firewallRules);
    s.finish();
}

void readWizard(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.integer(s, "dialog_position", st.dialogPosition, 0, 8);
    r.integer(s, "minimum_step_time", st.minimumStepTime, 0, kMaxStepTime);
    r.integer(s, "shortcut_mode", st.shortcutMode, 0, 255);
    r.integer(s, "picture_border", st.pictureBorder, 0, 255);
    st.licenseTexts = r.textsAndFiles(s, "license_texts", "license_files");
    if (st.licenseTexts.size() > static_cast<size_t>(kMaxInfoTexts))
        s.fail("license_files", "at most 20 licence texts");
    st.readmeTexts = r.textsAndFiles(s, "readme_texts", "readme_files");
    if (st.readmeTexts.size() > static_cast<size_t>(kMaxInfoTexts))
        s.fail("readme_files", "at most 20 readme texts");
    r.text(s, "desktop_folder", st.desktopFolderName);
    if (auto icon = s.text("desktop_folder_icon"))
        st.desktopFolderIcon = r.fileBytes(s, "desktop_folder_icon", *icon);
    s.finish();
}

void readBackground(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "taskbar_text", st.taskbarText);
    r.text(s, "title", st.displayTitle);
    r.number(s, "title_size", st.titleSize);
    r.color(s, "title_color", st.titleColor);
    r.integer(s, "title_shadow", st.titleShadow, 0, 255);
    r.integer(s, "title_position", st.titlePosition, 0, 255);
    r.text(s, "title_font", st.titleFont);
    r.color(s, "top_color", st.topColor);
    r.color(s, "bottom_color", st.bottomColor);
    if (auto bitmap = s.text("bitmap")) st.backgroundBitmap = r.fileBytes(s, "bitmap", *bitmap);
    r.integer(s, "bitmap_size", st.bitmapSize, 0, 100);
    r.integer(s, "stretch_mode", st.stretchMode, kI32Min, kI32Max);
    r.integer(s, "bitmap_tpi", st.bitmapTPI, kI32Min, kI32Max);
    r.integer(s, "subtitle_position", st.subtitlePosition, 0, 255);
    r.color(s, "subtitle_color", st.subtitleColor);
    r.number(s, "subtitle_size", st.subtitleSize);
    r.text(s, "subtitle_text", st.subtitleText);
    r.text(s, "subtitle_font", st.subtitleFont);
    if (!st.subtitleText.empty() && st.subtitlePosition == 0)
        s.fail("subtitle_text", "a subtitle needs a subtitle_position other than 0");
    s.finish();
}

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

void readFinish(ProjectReader& r, TomlSection& s, ScriptSettings& st) {
    r.text(s, "open_file", st.finishOpenFile);
    r.text(s, "run_program", st.finishRunProgram);
    r.text(s, "open_item", st.finishOpenItem);
    s.finish();
}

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
    r.integer(s, "chunk_size", p.chunkSize, 4096, 256 << 20);
    r.integer(s, "volume_size", p.volumeSize, 1, kI32Max);
    s.finish();
}

void readUninstaller(ProjectReader& r, TomlSection& s, Project& p) {
    if (auto st = r.stamp(s, "stamp")) {
        p.settings.uninstallerStamp = *st;
        p.uninstallerStampGiven = true;
    }
    r.integer(s, "patch_offset", p.settings.patchOffset, 0, kI32Max);
    if (auto patch = s.text("patch_file")) p.settings.patchBytes = r.fileBytes(s, "patch_file", *patch);
    if (!p.settings.patchBytes.empty() && p.settings.patchOffset == 0)
        s.fail("patch_file", "a patch needs a patch_offset above 0");
    s.finish();
}

// The attributes an installed file gets: a number (-1 leaves them alone), one name or a list of
// names; an empty list clears the ones the installer sets.
void readAttributes(TomlSection& s, int32_t& target) {
    const toml::node* n = s.node("attributes");
    if (n == nullptr) return;
    if (n->is_integer()) {
        target = static_cast<int32_t>(*s.integer("attributes", -1, kI32Max));
        return;
    }
    auto bitOf = [&](const toml::node& item) {
        if (item.is_string())
            if (const std::optional<FileAttribute> a =
                    valueNamed(kFileAttributeNames, item.as_string()->get()))
                return storedValue(*a);
        s.failAt(&item, "attributes",
                 "expected a number, or names among " + namesOf(kFileAttributeNames).std());
    };
    if (n->is_array()) {
        target = 0;
        for (const toml::node& item : *n->as_array()) target |= bitOf(item);
    } else {
        target = bitOf(*n);
    }
}

ProductFile readFile(ProjectReader& r, TomlSection& s) {
    ProductFile f;
    ArchiveEntry& e = f.entry;
    const toml::node* at = s.node("source");
    f.where = r.origin() + ":" +
              std::to_string(at != nullptr ? at->source().begin.line : s.raw().source().begin.line) + ": " +
              s.keyPath("source");
    const auto source = s.text("source");
    if (!source || source->empty()) s.fail("source", "every file needs a source");
    f.source = r.resolve(*source);
    std::string name = s.text("name").value_or(f.source.filename().string());
    // Installed names are Windows paths.
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.empty()) s.fail("name", "a file needs a name");
    e.name = String(std::string_view(name));
    if (const toml::node* kind = s.node("kind")) {
        if (kind->is_integer())
            e.kind = static_cast<int32_t>(*s.integer("kind", 0, 9));
        else
            e.kind = kind->is_string() ? destinationKindOf(kind->as_string()->get().c_str()) : -1;
        if (!destinationKindValid(e.kind))
            s.failAt(kind, "kind", "expected one of " + namesOf(kDestinationKindNames).std());
    }
    r.flags(s, kEntryFlagNames, e.flags);
    if (auto mode = r.choice(s, "replace_mode", kEntryReplaceModeNames, 0, kMaxReplaceMode))
        e.flags = withReplaceMode(e.flags, *mode);
    readAttributes(s, e.attributes);
    if (auto st = r.stamp(s, "stamp")) {
        e.stamp = *st;
        f.stampGiven = true;
    }
    // One field of the entry, named by what it holds for the entry's kind.
    for (const char* key : {"version", "font_name", "shortcut_name"}) {
        if (auto t = s.text(key)) {
            if (f.textGiven) s.fail(key, "give only one of version, font_name and shortcut_name");
            e.text = String(std::string_view(*t));
            f.textGiven = true;
        }
    }
    r.text(s, "icon", e.icon);
    if (!e.icon.empty() && !e.asksForShortcut())
        s.fail("icon", "an icon is only kept for a file with a shortcut");
    r.text(s, "arguments", e.arguments);
    r.text(s, "target", e.target);
    r.text(s, "working_dir", e.workingDir);
    s.finish();
    return f;
}

FileDeletion readDeletion(ProjectReader& r, TomlSection& s) {
    FileDeletion d;
    r.text(s, "file_spec", d.fileSpec);
    if (d.fileSpec.empty()) s.fail("file_spec", "a deletion needs a file_spec");
    if (d.fileSpec == kDeletionListEnd)
        s.fail("file_spec", "this text ends the list in the script and cannot be a file");
    if (auto c = r.choice(s, "condition", kFileDeletionConditionNames, 0, 255)) d.condition = storedValue(*c);
    r.text(s, "value", d.value);
    r.integer(s, "flags", d.flags, kI32Min, kI32Max);
    r.flags(s, kFileDeletionFlagNames, d.flags);
    s.finish();
    return d;
}

FileAssociation readAssociation(ProjectReader& r, TomlSection& s) {
    FileAssociation a;
    r.flags(s, kAssociationFlagNames, a.flags);
    r.text(s, "extension", a.extension);
    r.text(s, "file_type", a.fileType);
    r.text(s, "type_description", a.typeDescription);
    r.text(s, "verb", a.verb);
    r.text(s, "verb_label", a.verbLabel);
    r.text(s, "command", a.command);
    r.text(s, "language", a.language);
    r.text(s, "icon", a.icon);
    s.finish();
    return a;
}

ShortcutRecord readShortcut(ProjectReader& r, TomlSection& s) {
    ShortcutRecord c;
    r.text(s, "target", c.target);
    if (c.target.empty()) s.fail("target", "a shortcut needs a target");
    r.text(s, "name", c.name);
    r.text(s, "icon", c.icon);
    r.text(s, "arguments", c.arguments);
    r.text(s, "working_dir", c.workingDir);
    r.boolean(s, "desktop", c.desktop);
    r.boolean(s, "start_menu", c.startMenu);
    r.boolean(s, "startup", c.startup);
    r.text(s, "extra_folder", c.extraFolder);
    r.boolean(s, "permanent", c.permanent);
    c.fromScript = 1;
    s.finish();
    return c;
}

UninstallData readUninstallValue(ProjectReader& r, TomlSection& s) {
    UninstallData u;
    r.text(s, "name", u.valueName);
    if (u.valueName.empty()) s.fail("name", "an uninstall value needs a name");
    if (auto t = r.choice(s, "type", kUninstallValueTypeNames, 0, 255)) u.valueType = storedValue(*t);
    r.text(s, "value", u.value);
    s.finish();
    return u;
}

AutoCloseEntry readWindow(ProjectReader& r, TomlSection& s) {
    AutoCloseEntry w;
    r.text(s, "class_name", w.className);
    r.text(s, "title", w.title);
    if (w.className == kWindowListEnd)
        s.fail("class_name", "this text ends the list in the script and cannot be a class");
    r.flags(s, kWindowCloseTimeNames, w.when);
    s.finish();
    return w;
}

ProjectLanguage readLanguage(ProjectReader& r, TomlSection& s) {
    ProjectLanguage l;
    const auto name = s.text("name");
    const auto table = s.text("table");
    if (name.has_value() == table.has_value())
        s.fail("name", "a language names either a built-in table (name) or a table file (table)");
    if (table) {
        const String bytes = r.fileBytes(s, "table", *table);
        l.texts = parseLanguageTable(bytes.view(), r.resolve(*table).string());
    } else {
        try {
            l.texts = builtinLanguage(*name);
        } catch (const BuildError& e) {
            s.fail("name", e.what());
        }
    }
    if (auto display = s.text("display_name")) l.texts.name = *display;
    if (auto overrides = s.table("strings")) readStrings(*overrides, l.texts.strings);
    s.finish();
    return l;
}

}  // namespace

Project parseProject(std::string_view text, const fs::path& file) {
    const std::string origin = file.string();
    const toml::table document = parseToml(text, origin);
    ProjectReader r(file, origin);
    TomlSection root(document, "", origin);
    Project p;
    p.file = file;
    ScriptSettings& st = p.settings;

    readOptions(root, st.productFlags);
    if (auto s = root.table("product")) readProduct(r, *s, st);
    if (auto s = root.table("wizard")) readWizard(r, *s, st);
    if (auto s = root.table("background")) readBackground(r, *s, st);
    if (auto s = root.table("batches")) readBatches(r, *s, st);
    if (auto s = root.table("finish")) readFinish(r, *s, st);
    if (auto s = root.table("notify")) readNotify(r, *s, st);
    if (auto s = root.table("archive")) readArchive(r, *s, p);
    if (auto s = root.table("uninstaller")) readUninstaller(r, *s, p);
    for (TomlSection& s : root.tables("files")) p.files.push_back(readFile(r, s));
    for (TomlSection& s : root.tables("deletions")) p.records.deletions.push_back(readDeletion(r, s));
    for (TomlSection& s : root.tables("associations"))
        p.records.associations.push_back(readAssociation(r, s));
    for (TomlSection& s : root.tables("shortcuts")) p.records.shortcuts.push_back(readShortcut(r, s));
    if (auto s = root.table("root_shortcut")) {
        r.text(*s, "target", p.records.rootShortcutTarget);
        r.text(*s, "name", p.records.rootShortcutName);
        s->finish();
    }
    for (TomlSection& s : root.tables("uninstall_values"))
        p.records.uninstallValues.push_back(readUninstallValue(r, s));
    for (TomlSection& s : root.tables("close_windows")) p.records.windows.push_back(readWindow(r, s));
    for (TomlSection& s : root.tables("languages")) p.languages.push_back(readLanguage(r, s));
    root.finish();

    if (st.productName.empty()) root.fail("product", "the project needs [product] with a name");
    if (p.records.deletions.size() > kDeletionLimit + 1) root.fail("deletions", "at most 1001 deletions");
    if (p.records.windows.size() > kWindowLimit) root.fail("close_windows", "at most 1000 windows to close");
    for (auto [count, key] : {std::pair{p.records.associations.size(), "associations"},
                              std::pair{p.records.shortcuts.size(), "shortcuts"},
                              std::pair{p.records.uninstallValues.size(), "uninstall_values"}})
        if (count > static_cast<size_t>(kMaxListCount)) root.fail(key, "at most 10000 records");
    if (p.languages.size() > static_cast<size_t>(kMaxLanguages))
        root.fail("languages", "at most 200 languages");
    return p;
}

Project loadProject(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BuildError(file.string() + ": cannot read the project file");
    std::stringstream text;
    text << in.rdbuf();
    return parseProject(text.str(), file);
}

}  // namespace halvorn::builder
