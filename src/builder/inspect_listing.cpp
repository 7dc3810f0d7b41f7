// What inspect prints: the settings, the record lists and language texts, and the archive's
// entries, each value of a vocabulary by its name.
#include "builder/inspect_listing.h"

#include <iomanip>
#include <map>
#include <string>

#include "format/language_strings.h"
#include "format/vocabulary.h"

namespace halvorn::builder {

// Quotes and backslashes are escaped along with the control bytes, so the end of a text can be
// told from a quote inside it: a"b prints as "a\"b". An empty text prints as a bare pair of
// quotes, which keeps its place in a line of many values.
std::string quoted(const String& s) {
    std::string out = "\"";
    for (char c : s.view()) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // The cast matters where char is signed: a byte such as 0xE9 would be negative
                // there, count as below 0x20 and be escaped. With the cast, bytes from 0x80 up
                // pass through unchanged, so UTF-8 text stays readable.
                if (static_cast<unsigned char>(c) < 0x20)
                    out += String::formatted("\\x%02X", static_cast<unsigned char>(c)).c_str();
                else
                    out += c;
        }
    }
    return out + "\"";
}

// No padding to a fixed width: 255 gives "0xFF" and 0 gives "0x0". The cast makes the argument
// match %llX whatever type uint64_t is on the platform.
std::string hex(uint64_t v) {
    return String::formatted("0x%llX", static_cast<unsigned long long>(v)).c_str();
}

std::string stampText(const FileStamp& s) {
    // Month 0 marks a stamp that was not set, whatever its other fields hold. A negative hour
    // marks a date without a time, so midnight, hour 0, still prints as 00:00:00.
    if (s.month == 0) return "no date";
    std::string t = String::formatted("%04d-%02d-%02d", s.year, s.month, s.day).c_str();
    if (s.hour >= 0) t += String::formatted(" %02d:%02d:%02d", s.hour, s.minute, s.second).c_str();
    return t;
}

namespace {

// Walks from the lowest bit up, so names come out in bit order. A set bit without a name still
// shows by its position: if bit 2 had none, the value 5 would print the name of bit 0 followed by
// "bit2".
std::string flagNames(uint64_t flags) {
    std::string names;
    for (int bit = 0; bit < 64; ++bit) {
        if ((flags >> bit & 1) == 0) continue;
        const char* name = productFlagName(bit);
        names += names.empty() ? "" : " ";
        names += name != nullptr ? name : "bit" + std::to_string(bit);
    }
    return names.empty() ? "(none)" : names;
}

// A value by its name in `table`, or as a number when it has none.
template <class E, size_t N>
std::string valueText(const Named<E> (&table)[N], E value) {
    const char* name = nameOf(table, value);
    return name != nullptr ? name : std::to_string(storedValue(value));
}

// Runs a field list as a listing: each named field becomes a line; the unnamed calls (counts and
// lengths) and the checks are passed over.
class FieldListing {
public:
    static constexpr bool kReading = false;

    explicit FieldListing(Printer& p) : p_(p) {}

    void u8(uint8_t) {}
    void u16(uint16_t) {}
    void i32(int32_t) {}
    void u32(uint32_t) {}
    void u64(uint64_t) {}
    void f64(double) {}
    void text(const String&) {}
    void blob(const String&) {}
    void bytes(const String&, int32_t) {}
    void raw(const void*, size_t) {}

    void u8(const char* name, uint8_t v) { p_.number(name, v); }
    void u16(const char* name, uint16_t v) { p_.number(name, v); }
    void i32(const char* name, int32_t v) { p_.number(name, v); }
    void u32(const char* name, uint32_t v) { p_.line(name, hex(v)); }
    // The one 64-bit field is the option word.
    void u64(const char* name, uint64_t v) { p_.line(name, hex(v) + " " + flagNames(v)); }
    void f64(const char* name, double v) { p_.line(name, String::fromDouble(v, 3).c_str()); }
    // Only texts go through listName; the other kinds of field print their name as given.
    void text(const char* name, const String& v) { p_.text(listName(name), v); }
    void blob(const char* name, const String& v) { p_.line(name, std::to_string(v.length()) + " bytes"); }
    void bytes(const char* name, const String&, int32_t n) { p_.line(name, std::to_string(n) + " bytes"); }
    void raw(const char* name, const void* source, size_t n) {
        // Two digits for each byte, in the order they lie in memory, with nothing between them:
        // the bytes 0x0A and 0xFF print as "0AFF".
        std::string shown;
        for (size_t i = 0; i < n; ++i)
            shown += String::formatted("%02X", static_cast<const uint8_t*>(source)[i]).c_str();
        p_.line(name, shown);
    }
    void color(const char* name, int32_t v) { p_.color(name, v); }
    void record(const char* name, const FileStamp& s) { p_.line(name, stampText(s)); }

    // Passing each check and reporting ok keeps the field list running to its end, so a value that
    // breaks a rule is listed like the rest and does not cut the listing short.
    bool check(bool, int) { return true; }
    bool ok() const { return true; }
    void step(ScriptStep) {}
    void checkScriptKey() {}
    int64_t fileLength() const { return -1; }

private:
    // A name ending in "[]" is numbered: "LicenseTexts[0]", "LicenseTexts[1]", ...
    std::string listName(const char* name) {
        std::string n = name;
        // The size test comes first because size() - 2 would wrap around for a shorter name and
        // compare would throw.
        if (n.size() < 2 || n.compare(n.size() - 2, 2, "[]") != 0) return n;
        // The first use of a name creates its counter at 0. Dropping just the last character keeps
        // the opening bracket, so "LicenseTexts[]" becomes "LicenseTexts[", then the number, then
        // "]".
        int& index = listIndex_[n];
        return n.substr(0, n.size() - 1) + std::to_string(index++) + "]";
    }

    Printer& p_;
    std::map<std::string, int> listIndex_;
};

}  // namespace

void printSettings(Printer& p, const ScriptSettings& s) {
    p.heading("Settings");
    // A new listing for each call, since it holds the counters of the numbered names; reusing one
    // would carry the numbering on from the settings printed before.
    FieldListing listing(p);
    fields(listing, const_cast<ScriptSettings&>(s));  // the listing only reads the fields
}

void printRecords(Printer& p, const ScriptRecords& r) {
    // Each list's heading carries its count, so an empty list shows as "(0)" and does not vanish
    // from the output.
    p.heading("Deletions (" + std::to_string(r.deletions.size()) + ")");
    // The record holds the condition as a plain number, turned into the enum just to look up its
    // name; a number outside the vocabulary prints as itself. The uninstall value types below work
    // the same way.
    for (const FileDeletion& d : r.deletions)
        p.raw() << "  " << quoted(d.fileSpec) << " condition "
                << valueText(kFileDeletionConditionNames, FileDeletionCondition{d.condition}) << " value "
                << quoted(d.value) << " flags "
                << bitNames(kFileDeletionFlagNames, static_cast<uint32_t>(d.flags)).c_str() << "\n";
    p.heading("Associations (" + std::to_string(r.associations.size()) + ")");
    for (const FileAssociation& a : r.associations)
        p.raw() << "  " << quoted(a.extension) << " type " << quoted(a.fileType) << " "
                << quoted(a.typeDescription) << " verb " << quoted(a.verb) << " " << quoted(a.verbLabel)
                << " command " << quoted(a.command) << " language " << quoted(a.language) << " icon "
                << quoted(a.icon) << " flags "
                << bitNames(kAssociationFlagNames, static_cast<uint32_t>(a.flags)).c_str() << "\n";
    p.heading("Shortcuts (" + std::to_string(r.shortcuts.size()) + ")");
    // The int casts print the switches as numbers; a field of a character type would otherwise
    // reach the stream as a raw character.
    for (const ShortcutRecord& s : r.shortcuts)
        p.raw() << "  " << quoted(s.name) << " -> " << quoted(s.target) << " icon " << quoted(s.icon)
                << " arguments " << quoted(s.arguments) << " working_dir " << quoted(s.workingDir)
                << " desktop " << int(s.desktop) << " start_menu " << int(s.startMenu) << " startup "
                << int(s.startup) << " extra_folder " << quoted(s.extraFolder) << " permanent "
                << int(s.permanent) << "\n";
    p.heading("Root shortcut");
    p.text("RootShortcutTarget", r.rootShortcutTarget);
    p.text("RootShortcutName", r.rootShortcutName);
    p.heading("Uninstall values (" + std::to_string(r.uninstallValues.size()) + ")");
    for (const UninstallData& u : r.uninstallValues)
        p.raw() << "  " << quoted(u.valueName) << " type "
                << valueText(kUninstallValueTypeNames, UninstallValueType{u.valueType}) << " value "
                << quoted(u.value) << "\n";
    p.heading("Windows to close (" + std::to_string(r.windows.size()) + ")");
    for (const AutoCloseEntry& w : r.windows)
        p.raw() << "  class " << quoted(w.className) << " title " << quoted(w.title) << " when "
                << bitNames(kWindowCloseTimeNames, w.when).c_str() << "\n";
    const LanguageTable& t = r.languages;
    // The second count is the number of string ids the table has room for, not of texts filled in:
    // makeLanguageTable sizes it as the highest id plus one, so ids 0 and 9 alone give 10.
    p.heading("Languages (" + std::to_string(t.names.size()) + ", " + std::to_string(t.strings.size()) +
              " strings)");
    for (size_t i = 0; i < t.names.size(); ++i) {
        p.raw() << "  [" << i << "] " << quoted(t.names[i])
                << (static_cast<int>(i) == t.current ? " (current)" : "") << "\n";
        // The table is indexed by string id first and language second, so each row needs one
        // element for each language name. A row shorter than the names would be read past its end.
        for (size_t id = 0; id < t.strings.size(); ++id) {
            // An empty text means this language has none for the id, so the ids printed may have
            // gaps.
            if (t.strings[id][i].empty()) continue;
            const char* name = stringIdName(static_cast<StringId>(id));
            p.raw() << "    " << std::setw(4) << id << " " << (name != nullptr ? name : "(unused)") << " "
                    << quoted(t.strings[id][i]) << "\n";
        }
    }
}

void printEntry(Printer& p, int32_t index, const ArchiveEntry& e, const ByteView& data) {
    // The replace mode shares the flags word with the single-bit flags. It is taken out here and
    // masked off below, or its bits would also be listed as if they were flags.
    const EntryReplaceMode mode = entryReplaceMode(e.flags);
    // The size is that of the data view handed in, while the checksum is the one the entry
    // carries; nothing is computed or compared here. kAttributesUnchanged is tested before the
    // attributes are named because it is a marker for the whole value, not a set of attribute
    // bits.
    p.raw() << "  " << std::setw(4) << index << " " << quoted(e.name) << " " << destinationKindName(e.kind)
            << " flags "
            << bitNames(kEntryFlagNames, static_cast<uint32_t>(e.flags & ~kEntryReplaceModeMask)).c_str()
            << " replace_mode " << valueText(kEntryReplaceModeNames, mode) << " attributes "
            << (e.attributes == kAttributesUnchanged
                    ? std::string("unchanged")
                    : bitNames(kFileAttributeNames, static_cast<uint32_t>(e.attributes)).std())
            << " " << data.size << " bytes checksum " << hex(e.dataChecksum) << " stamp "
            << stampText(e.stamp) << " text " << quoted(e.text);
    // The icon appears only for entries that ask for a shortcut. The line is still open at this
    // point; the newline comes with the last fields below.
    if (e.asksForShortcut()) p.raw() << " icon " << quoted(e.icon);
    p.raw() << " arguments " << quoted(e.arguments) << " target " << quoted(e.target) << " working_dir "
            << quoted(e.workingDir) << "\n";
}

}  // namespace halvorn::builder
