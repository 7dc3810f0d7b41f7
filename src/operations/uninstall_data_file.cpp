// Uninstall.DAT on disk, and its messages and windows handed to the run's tables.
#include "operations/uninstall_data_file.h"

#include "core/path.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file_system.h"

namespace halvorn {
namespace {

void storeMessage(LanguageTable& table, int id, const String& text) {
    const auto index = static_cast<size_t>(id);
    if (table.strings.size() <= index) table.strings.resize(index + 1);
    std::vector<String>& perLanguage = table.strings[index];
    if (perLanguage.empty()) perLanguage.resize(1);
    perLanguage[0] = text;
}

}  // namespace

bool writeUninstallData(Session& session, const String& folder, const UninstallFileList& files,
                        const String& associationText, const String& firewallText) {
    std::vector<AutoCloseEntry> windows;
    for (const AutoCloseEntry& entry : session.records().windows)
        // Only the windows the uninstaller is to close belong in the file.
        if (entry.closesAt(WindowCloseTime::BeforeUninstall)) windows.push_back(entry);
    const String text = buildUninstallDataText(
        files.text(), [&session](int id) { return LanguageString(session, static_cast<StringId>(id)); },
        windows, associationText, firewallText);
    return writeWholeFile(join(folder, kUninstallDataFileName), text) == FileErrorCode::Success;
}

FileErrorCode readUninstallData(Session& session, const String& path, UninstallDataContents& out) {
    String text;
    const FileErrorCode read = readWholeFile(path, text);
    if (read != FileErrorCode::Success) return read;
    out = parseUninstallData(text);

    // No language is chosen in an uninstallation: the file's texts are language 0, the current one.
    LanguageTable& table = session.records().languages;
    for (const auto& [id, message] : out.strings) storeMessage(table, id, message);
    table.current = 0;
    std::vector<AutoCloseEntry>& windows = session.records().windows;
    windows.insert(windows.end(), out.windows.begin(), out.windows.end());
    return FileErrorCode::Success;
}

}  // namespace halvorn
