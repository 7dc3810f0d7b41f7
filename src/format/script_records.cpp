// The record lists' reading and writing and the language table's lookup.
#include "format/script_records.h"

namespace halvorn {

// Runs the shared field lists over a reader or a writer, and answers lookups in the records they
// fill: a text by id, a shortcut's embedded target, a window to close.
bool readRecords(ScriptReader& reader, ScriptRecords& records) {
    fields(reader, records);
    return reader.ok();
}

void writeRecords(ScriptWriter& writer, const ScriptRecords& records) {
    fields(writer, const_cast<ScriptRecords&>(records));  // the writer only reads the fields
}

const String* languageText(const LanguageTable& table, int id) {
    if (id < 0 || static_cast<size_t>(id) >= table.strings.size()) return nullptr;
    const std::vector<String>& perLanguage = table.strings[static_cast<size_t>(id)];
    // Checked against this string's own row, since rows are separate vectors and need not match
    // the list of names.
    if (table.current < 0 || static_cast<size_t>(table.current) >= perLanguage.size()) return nullptr;
    return &perLanguage[static_cast<size_t>(table.current)];
}

bool takeTargetFromArguments(String& arguments, String& target) {
    if (!arguments.startsWith("~\"")) return false;
    // Drops only the tilde, leaving the quote at the front for takeQuotedAtom.
    arguments.removeFirst(1);
    target = arguments.takeQuotedAtom('"', 0);
    target.trimAndUnquote();
    arguments.trim();
    return true;
}

int matchingWindowEntry(const std::vector<AutoCloseEntry>& entries, WindowCloseTime when,
                        const String& className, const String& title) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const AutoCloseEntry& e = entries[i];
        if (!e.closesAt(when)) continue;
        // Without the tests for empty fields, an entry lacking a title would match every untitled
        // window.
        if ((!e.className.empty() && e.className == className) || (!e.title.empty() && e.title == title))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace halvorn
