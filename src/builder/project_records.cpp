// Reading the project file's record tables.
#include "builder/project_records.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "builder/file_patterns.h"
#include "builder/language_table.h"
#include "builder/shortcut_checks.h"

namespace halvorn::builder {
namespace {

// The attributes an installed file gets: a number (-1 leaves them alone), one name or a list of
// names; an empty list clears the ones the installer sets.
void readAttributes(TomlSection& s, int32_t& target) {
    const toml::node* n = s.node("attributes");
    if (n == nullptr) return;
    if (n->is_integer()) {
        // The bounds are checked on the 64-bit value before the cast, so a number too large for
        // the field is refused and not wrapped.
        target = static_cast<int32_t>(*s.integer("attributes", -1, kI32Max));
        return;
    }
    // Turns one name into its attribute bit, for a list item and for a single name alike. Anything
    // else ends in failAt, which does not return, so no value is needed after it.
    auto bitOf = [&](const toml::node& item) {
        if (item.is_string())
            if (const std::optional<FileAttribute> a =
                    valueNamed(kFileAttributeNames, item.as_string()->get()))
                return storedValue(*a);
        s.failAt(&item, "attributes",
                 "expected a number, or names among " + namesOf(kFileAttributeNames).std());
    };
    if (n->is_array()) {
        // Starts from zero and not from the default, so the list replaces it completely. Names
        // with the bits 1 and 2 give 3, and an empty list leaves 0, which is different from -1.
        target = 0;
        for (const toml::node& item : *n->as_array()) target |= bitOf(item);
    } else {
        // Any other type arrives here as well, and bitOf reports it.
        target = bitOf(*n);
    }
}

// The shortcut keys of a file: the file phase makes shortcuts for files installed into the
// installation directory (a startup program always gets one in the startup folder), and the entry
// keeps arguments and a working folder only for them.
void checkFileShortcut(TomlSection& s, const ArchiveEntry& e) {
    const bool startup = e.kind == storedValue(DestinationKind::StartupProgram);
    const bool shortcutKind = startup || e.kind == storedValue(DestinationKind::InstallDirFile);
    // Looks at whether shortcut_name is present, not at its text, so an empty name on the wrong
    // kind is refused too. The error names the first key that applies: desktop, then start menu,
    // then the name.
    if (!shortcutKind && (e.asksForShortcut() || s.raw().contains("shortcut_name")))
        s.fail(e.asksForShortcut() ? (hasFlag(e.flags, EntryFlag::DesktopShortcut) ? "desktop_shortcut"
                                                                                   : "start_menu_shortcut")
                                   : "shortcut_name",
               "shortcuts are made only for files of kind InstallDirFile and StartupProgram");
    // e.text holds the shortcut name only when this key was given; otherwise it may be a version
    // or a font name, which the rules for shortcut names do not fit.
    if (s.raw().contains("shortcut_name"))
        checkShortcutName(s, "shortcut_name", e.text, NamePlaceholders::None);
    // A startup program passes without either shortcut flag, because it gets its shortcut from its
    // kind.
    for (const char* key : {"arguments", "working_dir"})
        if (s.raw().contains(key) && !startup && !e.asksForShortcut())
            s.fail(key, "arguments and working_dir are only kept for a file with a shortcut");
}

// The keys every file of an entry shares: kind, flags, replace mode, attributes, stamp, texts and
// shortcut keys.
ProductFile readEntryKeys(ProjectReader& r, TomlSection& s) {
    // Flags and kind are read before the checks that depend on them, and checkFileShortcut comes
    // last because it looks at the finished entry.
    ProductFile f;
    ArchiveEntry& e = f.entry;
    // Without the key the entry keeps its default kind, and the check below is skipped.
    if (const toml::node* kind = s.node("kind")) {
        if (kind->is_integer())
            e.kind = static_cast<int32_t>(*s.integer("kind", 0, 9));
        else
            e.kind = kind->is_string() ? destinationKindOf(kind->as_string()->get().c_str()) : -1;
        // Serves both spellings: an unknown name or a wrong type has become -1, and a number from
        // 0 to 9 still has to be a valid kind.
        if (!destinationKindValid(e.kind))
            s.failAt(kind, "kind", "expected one of " + namesOf(kDestinationKindNames).std());
    }
    r.flags(s, kEntryFlagNames, e.flags);
    // The replace mode is kept in the same field as the flags, so it is merged into what the
    // boolean keys have set instead of being assigned.
    if (auto mode = r.choice(s, "replace_mode", kEntryReplaceModeNames, 0, kMaxReplaceMode))
        e.flags = withReplaceMode(e.flags, *mode);
    readAttributes(s, e.attributes);
    // stampGiven is also set for `stamp = false`. It keeps a deliberate "no date" apart from a
    // stamp that is still to be filled from the file.
    if (auto st = r.stamp(s, "stamp")) {
        e.stamp = *st;
        f.stampGiven = true;
    }
    // One field of the entry, named by what it holds for the entry's kind.
    for (const char* key : {"version", "font_name", "shortcut_name"}) {
        if (auto t = s.text(key)) {
            // All three keys share the one text field, so a second would overwrite the first. An
            // empty text counts as given: version = "" followed by a font_name is refused.
            if (f.textGiven) s.fail(key, "give only one of version, font_name and shortcut_name");
            e.text = String(std::string_view(*t));
            f.textGiven = true;
        }
    }
    readShortcutIcon(r, s, "icon", e.icon);
    // Relies on the shortcut flags read above; before them every icon would look as if it had no
    // shortcut.
    if (!e.icon.empty() && !e.asksForShortcut())
        s.fail("icon", "an icon is only kept for a file with a shortcut");
    r.text(s, "arguments", e.arguments);
    r.text(s, "target", e.target);
    r.text(s, "working_dir", e.workingDir);
    checkFileShortcut(s, e);
    return f;
}

// Keys that describe one file and would repeat the same shortcut, font or destination path for every
// match.
constexpr const char* kSingleFileKeys[] = {
    "desktop_shortcut", "start_menu_shortcut", "shortcut_name", "font_name", "icon",
    "arguments",        "working_dir",         "target"};

// Entry names use backslashes whatever the project uses: "docs/guide.txt" becomes
// "docs\guide.txt".
std::string installedName(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

}  // namespace

// Turns one [[files]] table into one or more entries. The keys are all read first, then the source
// is handled either as a single file or as a folder or pattern whose matches each get a copy of
// the shared entry.
void readFiles(ProjectReader& r, TomlSection& s, std::vector<ProductFile>& out) {
    // Null when the key is missing; the position then falls back to the line of the table itself.
    const toml::node* at = s.node("source");
    const std::string where =
        r.origin() + ":" +
        std::to_string(at != nullptr ? at->source().begin.line : s.raw().source().begin.line) + ": " +
        s.keyPath("source");
    const auto source = s.text("source");
    if (!source || source->empty()) s.fail("source", "every file needs a source");
    const std::vector<std::string> excludes = s.texts("exclude");
    const auto destination = s.text("destination");
    const auto name = s.text("name");
    std::error_code error;
    // With the error argument, is_directory returns false for a missing path instead of throwing.
    // Such a source is handled as a single file.
    const bool many = isPatternText(*source) || std::filesystem::is_directory(r.resolve(*source), error);
    ProductFile shared = readEntryKeys(r, s);
    shared.where = where;
    s.finish();

    if (!many) {
        if (!excludes.empty()) s.fail("exclude", "exclude is for a source that names a folder or a pattern");
        shared.source = r.source(s, "source", *source);
        // Without a name the file keeps its own: "build/app.exe" installs as "app.exe".
        std::string installed = name.value_or(shared.source.filename().string());
        if (name && destination) s.fail("name", "give either name or destination");
        // The destination is a folder and goes in front of the file's name: "bin" and "app.exe"
        // give "bin/app.exe", which the next step turns into "bin\app.exe".
        if (destination) installed = *destination + "/" + installed;
        installed = installedName(installed);
        // Possible with an empty name key, or with a source that ends in a slash and so has no
        // file name.
        if (installed.empty()) s.fail("name", "a file needs a name");
        // The error goes to the key the installed name came from, which is the source when neither
        // name nor destination was given.
        if (const std::optional<std::string> problem = installedNameProblem(installed))
            s.fail(name ? "name" : destination ? "destination" : "source", *problem);
        shared.entry.name = String(std::string_view(installed));
        out.push_back(std::move(shared));
        return;
    }
    if (name) s.fail("name", "a folder or pattern installs many files: give a destination folder instead");
    std::vector<MatchedFile> matches;
    try {
        // Gets the project's folder and the source as written. Its errors carry no position, so
        // they are caught and raised again at the source key.
        matches = expandSource(r.folder(), *source, excludes);
    } catch (const PatternError& e) {
        s.fail("source", e.what());
    }
    if (matches.empty()) s.fail("source", "\"" + *source + "\" matches no file");
    // A folder or pattern that matches exactly one file may use the single-file keys. With more
    // matches their mere presence is refused, so desktop_shortcut = false fails too.
    if (matches.size() > 1)
        for (const char* key : kSingleFileKeys)
            if (s.raw().contains(key))
                s.fail(key, "\"" + *source + "\" matches " + std::to_string(matches.size()) + " files; " +
                                key + " belongs to an entry of its own");
    for (MatchedFile& m : matches) {
        ProductFile f = shared;
        // The outside-folder rule is applied to each matched file, not just to the pattern.
        f.source = r.source(s, "source", m.source.string());
        // The relative path keeps subfolders below the destination: "data" and "img/a.png" install
        // as "data\img\a.png".
        const std::string installed =
            installedName(destination ? *destination + "/" + m.relative : m.relative);
        if (const std::optional<std::string> problem = installedNameProblem(installed))
            s.fail(destination ? "destination" : "source", *problem);
        f.entry.name = String(std::string_view(installed));
        out.push_back(std::move(f));
    }
}

FileDeletion readDeletion(ProjectReader& r, TomlSection& s) {
    FileDeletion d;
    r.text(s, "file_spec", d.fileSpec);
    if (d.fileSpec.empty()) s.fail("file_spec", "a deletion needs a file_spec");
    // The script marks the end of the list with this text, so a deletion carrying it would cut off
    // those that follow.
    if (d.fileSpec == kDeletionListEnd)
        s.fail("file_spec", "this text ends the list in the script and cannot be a file");
    if (auto c = r.choice(s, "condition", kFileDeletionConditionNames, 0, 255)) d.condition = storedValue(*c);
    r.text(s, "value", d.value);
    // The number has to be read before the named flags, because it assigns while they only add
    // bits. flags = 4 and a named flag with bit 1 give 5; in the other order the named one would
    // be lost.
    r.integer(s, "flags", d.flags, kI32Min, kI32Max);
    r.flags(s, kFileDeletionFlagNames, d.flags);
    s.finish();
    return d;
}

// No key is required here; one left out keeps the record's default. A flag key set to false has
// the same effect as leaving it out.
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

ShortcutRecord readShortcut(ProjectReader& r, TomlSection& s, const std::vector<ProductFile>& files,
                            std::vector<std::string>& warnings) {
    ShortcutRecord c;
    r.text(s, "target", c.target);
    r.text(s, "name", c.name);
    // The icon goes through the shared shortcut icon reader, as for the files, whereas an
    // association stores its icon as plain text.
    readShortcutIcon(r, s, "icon", c.icon);
    r.text(s, "arguments", c.arguments);
    r.text(s, "working_dir", c.workingDir);
    r.boolean(s, "desktop", c.desktop);
    r.boolean(s, "start_menu", c.startMenu);
    r.boolean(s, "startup", c.startup);
    r.text(s, "extra_folder", c.extraFolder);
    r.boolean(s, "permanent", c.permanent);
    // Not a key of the project: each shortcut read here is marked this way.
    c.fromScript = 1;
    s.finish();

    // Arguments that begin with ~"program" name the target themselves.
    String arguments = c.arguments;
    // Both are copies, because the call below may change what it is given. The record keeps the
    // arguments and target exactly as the project wrote them.
    String target = c.target;
    // The result also decides which key later errors point at, so the publisher is sent to the
    // text that really names the target.
    const bool fromArguments = takeTargetFromArguments(arguments, target);
    if (target.empty())
        s.fail(fromArguments ? "arguments" : "target",
               "a shortcut needs a target (or arguments that begin with ~\"program\")");
    checkShortcutTarget(s, fromArguments ? "arguments" : "target", target, files, warnings);
    checkShortcutName(s, "name", c.name, NamePlaceholders::None);
    // Only a warning: the build goes on and the record is still returned.
    if (!c.desktop && !c.startMenu && !c.startup && c.extraFolder.empty())
        warnings.push_back(s.warningAt(&s.raw(), "",
                                       "the shortcut is made nowhere: set desktop, start_menu, startup or "
                                       "extra_folder"));
    return c;
}

// Called only when the table exists, so target and name are both required here, while a project
// without the table leaves both fields as they were.
void readRootShortcut(ProjectReader& r, TomlSection& s, ScriptRecords& records,
                      const std::vector<ProductFile>& files, std::vector<std::string>& warnings) {
    r.text(s, "target", records.rootShortcutTarget);
    r.text(s, "name", records.rootShortcutName);
    s.finish();
    if (records.rootShortcutTarget.empty()) s.fail("target", "a root shortcut needs a target");
    // Tested for blank and not just for empty, so a name of spaces is refused as well.
    if (records.rootShortcutName.isBlank()) s.fail("name", "a root shortcut needs a name");
    // Placeholders are allowed in this name, unlike in the names of files' shortcuts and of
    // [[shortcuts]].
    checkShortcutName(s, "name", records.rootShortcutName, NamePlaceholders::Allowed);
    checkShortcutTarget(s, "target", records.rootShortcutTarget, files, warnings);
}

UninstallData readUninstallValue(ProjectReader& r, TomlSection& s) {
    UninstallData u;
    r.text(s, "name", u.valueName);
    if (u.valueName.empty()) s.fail("name", "an uninstall value needs a name");
    // Accepts a name from the list or any number from 0 to 255. Without the key the default type
    // stays.
    if (auto t = r.choice(s, "type", kUninstallValueTypeNames, 0, 255)) u.valueType = storedValue(*t);
    r.text(s, "value", u.value);
    s.finish();
    return u;
}

AutoCloseEntry readWindow(ProjectReader& r, TomlSection& s) {
    AutoCloseEntry w;
    r.text(s, "class_name", w.className);
    r.text(s, "title", w.title);
    // The same rule as for deletions: the list in the script ends at this class name, so a real
    // entry must not carry it.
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
    // The two are equal when both keys are given and also when neither is, so one comparison
    // refuses both cases.
    if (name.has_value() == table.has_value())
        s.fail("name", "a language names either a built-in table (name) or a table file (table)");
    if (table) {
        const String bytes = r.fileBytes(s, "table", *table);
        l.texts = parseLanguageTable(bytes.view(), r.resolve(*table).string());
    } else {
        try {
            // The error is caught and raised again so that it points at the name key in the
            // project file.
            l.texts = builtinLanguage(*name);
        } catch (const BuildError& e) {
            s.fail("name", e.what());
        }
    }
    // Display name and strings are applied after the table has been loaded, since loading replaces
    // l.texts as a whole and would discard them. Strings the project does not override stay as the
    // table has them.
    if (auto display = s.text("display_name")) l.texts.name = *display;
    if (auto overrides = s.table("strings")) readStrings(*overrides, l.texts.strings);
    s.finish();
    return l;
}

}  // namespace halvorn::builder
