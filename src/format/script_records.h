// The setup script's record lists, language table and end marker (items 56 to 66 of the stream,
// directly after the settings). Each record's fields are listed once, in stream order, for the
// reader and the writer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "format/script_stream.h"
#include "format/vocabulary.h"

namespace halvorn {

enum RecordsCode : int {
    kCodeTooManyLanguages = 30,
    kCodeBadStringCount = 31,
    kCodeNoEndMarker = 32,
    kCodeBadAssociationCount = 36,
    kCodeBadUninstallValueCount = 37,
    kCodeTooManyDeletions = 38,
    kCodeTooManyWindows = 41,
    kCodeBadShortcutCount = 48,
};

constexpr const char* kDeletionListEnd = "~~THE END~~";
constexpr const char* kWindowListEnd = "~~THE~END~~";
// A deletion record is refused once the list already holds more than this many (so 1001 fit).
constexpr size_t kDeletionLimit = 1000;
// At most this many window records.
constexpr size_t kWindowLimit = 1000;
constexpr int32_t kMaxListCount = 10000;  // associations, shortcuts, uninstall values
constexpr int kMaxLanguages = 200;
constexpr int32_t kMaxLanguageStrings = 10000;
constexpr uint32_t kScriptEndMarker = 0xD3E82B97;

// Which of the files a deletion matches are deleted, by their date or size compared with the
// record's `value`. Any other value deletes them all, like Always.
enum class FileDeletionCondition : uint8_t {
    Always = 0,
    DateEquals = 1,
    DateOnOrAfter = 2,
    DateOnOrBefore = 3,
    SizeEquals = 4,
    SizeAtLeast = 5,
    SizeAtMost = 6,
};
inline constexpr Named<FileDeletionCondition> kFileDeletionConditionNames[] = {
    {FileDeletionCondition::Always, "always"},
    {FileDeletionCondition::DateEquals, "date_equals"},
    {FileDeletionCondition::DateOnOrAfter, "date_on_or_after"},
    {FileDeletionCondition::DateOnOrBefore, "date_on_or_before"},
    {FileDeletionCondition::SizeEquals, "size_equals"},
    {FileDeletionCondition::SizeAtLeast, "size_at_least"},
    {FileDeletionCondition::SizeAtMost, "size_at_most"},
};

// The bits of FileDeletion::flags; no other bit has a meaning.
enum class FileDeletionFlag : int32_t {
    DeleteAtRestart = 0x2,  // a file that cannot be deleted now is deleted at the next restart
};
inline constexpr Named<FileDeletionFlag> kFileDeletionFlagNames[] = {
    {FileDeletionFlag::DeleteAtRestart, "delete_at_restart"},
};

// A file to delete before the product's files are installed.
struct FileDeletion {
    String fileSpec;        // with installer variables, possibly with wildcards
    uint8_t condition = 0;  // FileDeletionCondition
    String value;
    int32_t flags = 0;  // FileDeletionFlag bits

    bool operator==(const FileDeletion&) const = default;
};

// The fields after `fileSpec`, which the list reads first to test for its terminator.
template <class IO>
void fieldsAfterSpec(IO& io, FileDeletion& r) {
    io.u8(r.condition);
    io.text(r.value);
    io.i32(r.flags);
}

// The bits of FileAssociation::flags; no other bit has a meaning.
enum class AssociationFlag : int32_t {
    DefaultVerb = 0x1,  // the verb becomes the file type's default verb
};
inline constexpr Named<AssociationFlag> kAssociationFlagNames[] = {
    {AssociationFlag::DefaultVerb, "default_verb"},
};

struct FileAssociation {
    int32_t flags = 0;  // AssociationFlag bits
    String extension;
    String fileType;
    String typeDescription;
    String verb;
    String verbLabel;
    String command;
    String language;  // made only when the current language has exactly this name
    String icon;

    bool operator==(const FileAssociation&) const = default;
};

template <class IO>
void fields(IO& io, FileAssociation& r) {
    io.i32(r.flags);
    io.text(r.extension);
    io.text(r.fileType);
    io.text(r.typeDescription);
    io.text(r.verb);
    io.text(r.verbLabel);
    io.text(r.command);
    io.text(r.language);
    io.text(r.icon);
}

struct ShortcutRecord {
    String target;
    String name;
    String icon;
    String arguments;
    String workingDir;
    uint8_t desktop = 0;
    uint8_t startMenu = 0;
    uint8_t startup = 0;
    String extraFolder;
    uint8_t permanent = 0;
    // 1 for the script's records, 0 for those the installer adds; not in the stream.
    uint8_t fromScript = 0;

    bool operator==(const ShortcutRecord&) const = default;
};

// A record's arguments may carry its target in front of the options: ~"C:\Tools\run.exe" /quiet.
// The double-quoted text (two double quotes inside stand for one) then becomes `target`, trimmed of
// blanks and surrounding quotes, and the rest, trimmed, stays as the arguments. False, with both
// unchanged, for arguments that do not begin with a tilde and a double quote.
bool takeTargetFromArguments(String& arguments, String& target);

template <class IO>
void fields(IO& io, ShortcutRecord& r) {
    io.text(r.target);
    io.text(r.name);
    io.text(r.icon);
    io.text(r.arguments);
    io.text(r.workingDir);
    io.u8(r.desktop);
    io.u8(r.startMenu);
    io.u8(r.startup);
    io.text(r.extraFolder);
    io.u8(r.permanent);
    if constexpr (IO::kReading) r.fromScript = 1;
}

// How an extra uninstall value is written; any other value is written as a String.
enum class UninstallValueType : uint8_t {
    String = 1,
    ExpandString = 2,  // a text with environment variables, expanded when read
    Dword = 4,         // the text converted to a 32-bit number
};
inline constexpr Named<UninstallValueType> kUninstallValueTypeNames[] = {
    {UninstallValueType::String, "string"},
    {UninstallValueType::ExpandString, "expand_string"},
    {UninstallValueType::Dword, "dword"},
};

// One extra value written with the uninstall registration.
struct UninstallData {
    String valueName;       // may carry a key path before its last backslash
    uint8_t valueType = 0;  // UninstallValueType
    String value;

    bool operator==(const UninstallData&) const = default;
};

template <class IO>
void fields(IO& io, UninstallData& r) {
    io.text(r.valueName);
    io.u8(r.valueType);
    io.text(r.value);
}

// When a window of an AutoCloseEntry is closed: bits of `when`.
enum class WindowCloseTime : uint8_t {
    BeforeInstall = 0x1,
    BeforeUninstall = 0x2,
};
inline constexpr Named<WindowCloseTime> kWindowCloseTimeNames[] = {
    {WindowCloseTime::BeforeInstall, "before_install"},
    {WindowCloseTime::BeforeUninstall, "before_uninstall"},
};

// One window to close.
struct AutoCloseEntry {
    String className;  // exact class name, may be empty
    String title;      // exact title, may be empty
    uint8_t when = 0;  // WindowCloseTime bits

    bool closesAt(WindowCloseTime time) const { return (when & storedValue(time)) != 0; }
    bool operator==(const AutoCloseEntry&) const = default;
};

template <class IO>
void fieldsAfterClassName(IO& io, AutoCloseEntry& r) {
    io.text(r.title);
    io.u8(r.when);
}

// The first entry marked `when` whose class name or title (each only when not empty) equals the
// window's exactly; -1 when none does.
int matchingWindowEntry(const std::vector<AutoCloseEntry>& entries, WindowCloseTime when,
                        const String& className, const String& title);

// The texts of every language: names, then per string id one text per language.
struct LanguageTable {
    std::vector<String> names;
    std::vector<std::vector<String>> strings;  // [id][language]
    // Index into `names`: the last language named exactly "English", else 0.
    int current = 0;

    bool operator==(const LanguageTable&) const = default;
};

struct ScriptRecords {
    std::vector<FileDeletion> deletions;        // 56
    std::vector<FileAssociation> associations;  // 57
    std::vector<ShortcutRecord> shortcuts;      // 58
    String rootShortcutTarget;                  // 59
    String rootShortcutName;
    std::vector<UninstallData> uninstallValues;  // 60
    std::vector<AutoCloseEntry> windows;         // 61
    LanguageTable languages;                     // 62 to 65
    uint32_t endMarker = kScriptEndMarker;       // 66

    bool operator==(const ScriptRecords&) const = default;
};

// A 32-bit count within 0 .. max (else `code`), then that many records.
template <class IO, class T>
void countedList(IO& io, std::vector<T>& list, int32_t max, int code) {
    auto n = static_cast<int32_t>(list.size());
    io.i32(n);
    if (!io.check(n >= 0 && n <= max, code)) return;
    if constexpr (IO::kReading) {
        list.clear();
        list.resize(static_cast<size_t>(n));
    }
    for (T& r : list) fields(io, r);
}

template <class IO>
void deletionList(IO& io, std::vector<FileDeletion>& list) {
    if constexpr (IO::kReading) {
        list.clear();
        for (;;) {
            String patterns;
            io.text(patterns);
            if (patterns == kDeletionListEnd || !io.ok()) return;
            if (!io.check(list.size() <= kDeletionLimit, kCodeTooManyDeletions)) return;
            list.push_back(FileDeletion{});
            list.back().fileSpec = patterns;
            fieldsAfterSpec(io, list.back());
        }
    } else {
        io.check(list.size() <= kDeletionLimit + 1, kCodeTooManyDeletions);
        for (FileDeletion& r : list) {
            io.check(!(r.fileSpec == kDeletionListEnd), kCodeTooManyDeletions);
            io.text(r.fileSpec);
            fieldsAfterSpec(io, r);
        }
        io.text(String(kDeletionListEnd));
    }
}

template <class IO>
void windowList(IO& io, std::vector<AutoCloseEntry>& list) {
    if constexpr (IO::kReading) {
        list.clear();
        for (;;) {
            list.push_back(AutoCloseEntry{});
            io.text(list.back().className);
            if (list.back().className == kWindowListEnd || !io.ok()) {
                list.pop_back();
                return;
            }
            fieldsAfterClassName(io, list.back());
            if (!io.check(list.size() <= kWindowLimit, kCodeTooManyWindows)) return;
        }
    } else {
        io.check(list.size() <= kWindowLimit, kCodeTooManyWindows);
        for (AutoCloseEntry& r : list) {
            io.check(!(r.className == kWindowListEnd), kCodeTooManyWindows);
            io.text(r.className);
            fieldsAfterClassName(io, r);
        }
        io.text(String(kWindowListEnd));
    }
}

// Items 62 to 65. Every text is stored with carriage-return-plus-line-feed line breaks.
template <class IO>
void fields(IO& io, LanguageTable& t) {
    auto languageCount = static_cast<uint8_t>(t.names.size());
    if constexpr (!IO::kReading) io.check(t.names.size() <= 255, kCodeTooManyLanguages);
    io.u8(languageCount);
    if (!io.check(languageCount != 0 && languageCount <= kMaxLanguages, kCodeTooManyLanguages)) return;
    auto stringCount = static_cast<int32_t>(t.strings.size());
    io.i32(stringCount);
    if (!io.check(stringCount >= 1 && stringCount <= kMaxLanguageStrings, kCodeBadStringCount)) return;
    if constexpr (IO::kReading) {
        t.names.clear();
        t.names.resize(languageCount);
        t.current = 0;
        t.strings.clear();
        t.strings.resize(static_cast<size_t>(stringCount));
        for (std::vector<String>& perLanguage : t.strings) perLanguage.resize(languageCount);
    }
    for (size_t i = 0; i < t.names.size(); ++i) {
        io.text(t.names[i]);
        if constexpr (IO::kReading) {
            t.names[i].normalizeLineBreaks();
            if (t.names[i] == "English") t.current = static_cast<int>(i);
        }
    }
    for (std::vector<String>& perLanguage : t.strings) {
        if constexpr (!IO::kReading) io.check(perLanguage.size() == t.names.size(), kCodeBadStringCount);
        for (String& text : perLanguage) {
            io.text(text);
            if constexpr (IO::kReading) text.normalizeLineBreaks();
        }
    }
}

// Items 56 to 66.
template <class IO>
void fields(IO& io, ScriptRecords& r) {
    deletionList(io, r.deletions);
    if (!io.ok()) return;
    countedList(io, r.associations, kMaxListCount, kCodeBadAssociationCount);
    if (!io.ok()) return;
    countedList(io, r.shortcuts, kMaxListCount, kCodeBadShortcutCount);
    if (!io.ok()) return;
    io.text(r.rootShortcutTarget);
    io.text(r.rootShortcutName);
    countedList(io, r.uninstallValues, kMaxListCount, kCodeBadUninstallValueCount);
    if (!io.ok()) return;
    windowList(io, r.windows);
    if (!io.ok()) return;
    fields(io, r.languages);
    if (!io.ok()) return;
    io.step(ScriptStep::LanguageTable);
    io.u32(r.endMarker);
    io.check(r.endMarker == kScriptEndMarker, kCodeNoEndMarker);
}

bool readRecords(ScriptReader& reader, ScriptRecords& records);
void writeRecords(ScriptWriter& writer, const ScriptRecords& records);

// The stored text of a string id in the table's current language; null when the id or the
// language is outside the table.
const String* languageText(const LanguageTable& table, int id);

}  // namespace halvorn
