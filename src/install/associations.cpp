// File associations: the extension's key, the file type's key with its description, icon and
// verb, each replaced default kept under the product's backup value first.
#include "core/path.h"
#include "format/registration.h"
#include "format/uninstall_data.h"
#include "install/association_rules.h"
#include "install/product_registry.h"
#include "startup/script_reader.h"
#include "startup/variables.h"
#include "system/registry.h"
#include "system/system_info.h"

namespace halvorn {
namespace {

// Sets the current key's default value; a different, non-blank earlier value goes to the backup
// value first, where the uninstaller finds it.
bool setDefault(RegistryKey& key, const String& value, const String& backupName) {
    // Read before anything is written, because the write below replaces the old value. The result
    // reports that last write alone.
    const String old = key.readText("", "");
    if (associationBackupNeeded(old, value)) key.writeText(backupName.c_str(), old);
    return key.writeText("", value);
}

// The cast turns a negative index into a huge one, so a single comparison covers both ends of the
// range. With no name found, records that name a language are skipped and those without one still
// apply.
String chosenLanguage(const Session& session) {
    const LanguageTable& table = session.script.records.languages;
    const size_t current = static_cast<size_t>(table.current);
    return current < table.names.size() ? table.names[current] : String();
}

// The file type's key: description, icon and the verb with its command. True when the command is
// written, which is what makes the association work.
bool registerFileType(InstallRun& run, const FileAssociation& record, const AssociationTarget& target,
                      const String& backupName) {
    // One key object walks down the tree: file type, "shell", the verb, "command". Each `openSub`
    // starts from the key opened before it, so the order of the steps decides where the values
    // land. A step that fails on this path ends the walk with false, but what was written before
    // it stays.
    RegistryKey type(Access::Write);
    if (type.open(ClassesRoot, target.fileType.c_str(), RegistryKey::CreateMissing,
                  RegistryKey::AccessReadWrite) == RegistryKey::OpenFailed)
        return false;
    // A type that was there before keeps its own description; only a type this record defines gets
    // one.
    if (!target.keepExisting && !record.typeDescription.isBlank())
        setDefault(type, record.typeDescription, backupName);
    // The icon is optional: if its key cannot be opened, the verb is still registered.
    if (!record.icon.isBlank() && type.openSub("DefaultIcon") != RegistryKey::OpenFailed) {
        String icon = record.icon;
        ExpandVariables(run.session, icon);
        setDefault(type, icon, backupName);
        // Steps back from "DefaultIcon" to the file type's key; without this "shell" would be
        // opened below the icon's key.
        type.close();
    }
    if (type.openSub("shell") == RegistryKey::OpenFailed) return false;
    // The default value of "shell" names the verb that a double click runs.
    if (record.flags & static_cast<int32_t>(AssociationFlag::DefaultVerb))
        setDefault(type, record.verb, backupName);
    if (type.openSub(record.verb.c_str()) == RegistryKey::OpenFailed) return false;
    type.writeText("", record.verbLabel);  // the menu text has no backup, also when empty
    if (type.openSub("command") == RegistryKey::OpenFailed) return false;
    // Expanded in a copy, as the record is const and keeps its text with the variables.
    String command = record.command;
    ExpandVariables(run.session, command);
    return setDefault(type, command, backupName);
}

// Runs one record in three steps: the extension's key is opened, `resolveAssociation` picks the
// file type from what was found there, and `registerFileType` fills that type's key.
void associate(InstallRun& run, const FileAssociation& record, const String& language,
               const String& backupName) {
    const AssociationStart start = startAssociation(record, language);
    if (start.skip) return;

    bool opened = false;
    String existing;
    RegistryKey extension(Access::Write);
    if (extension.open(ClassesRoot, start.extension.c_str(),
                       start.extensionMustExist ? RegistryKey::ExistingOnly : RegistryKey::CreateMissing,
                       RegistryKey::AccessReadWrite) != RegistryKey::OpenFailed) {
        opened = true;
        // The existing type matters only to records that extend one. For "!Name", an existing
        // default "Other" makes "Other" the type to extend; with no default, "Name" becomes the
        // type and is set as the default below.
        if (start.keepExisting) existing = extension.readText("", "");
    }
    const AssociationTarget target = resolveAssociation(start, record.fileType, opened, existing);
    switch (target.outcome) {
        case AssociationOutcome::KeyInaccessible:
            run.errorLog.appendFormat("Association failed/key inaccessible:  \"%s\".\r\n\r\n",
                                      start.extension.c_str());
            return;
        case AssociationOutcome::NoLabel:
            run.errorLog.appendFormat("Association failed/no label:  \"%s\".\r\n\r\n",
                                      start.extension.c_str());
            return;
        case AssociationOutcome::Proceed:
            break;
    }
    // The flag is set only when the extension's key was opened, so the key is usable here.
    if (target.setExtensionDefault) setDefault(extension, target.fileType, backupName);
    extension.closeAll();

    const bool done = registerFileType(run, record, target, backupName);
    // Recorded even when the registration failed, because part of the keys may have been written
    // by then and the uninstaller needs the line to find them.
    run.associationText.append(associationLine(start.extension, target.fileType, record.verb));
    if (!done)
        run.errorLog.appendFormat("Failed to associate file type:  \"%s\".\r\n\r\n", start.extension.c_str());
}

}  // namespace

// The system is told once, after the last record, and not at all when the script has no
// associations.
void associateFileTypes(InstallRun& run) {
    const std::vector<FileAssociation>& records = run.records().associations;
    if (records.empty()) return;
    const String language = chosenLanguage(run.session);
    const String backupName = associationBackupName(run.settings().productName);
    for (const FileAssociation& record : records) associate(run, record, language, backupName);
    notifyAssociationsChanged();
}

}  // namespace halvorn
