// The decisions of the association phase that need no system: which records apply, which file
// type a record ends up extending or creating, when an overwritten default is backed up, and the
// line that tells the uninstaller what to take back. association_phase.cpp performs them.
#pragma once

#include "core/string.h"
#include "format/script_records.h"

namespace halvorn {

// How a record starts, before the extension key is looked at.
struct AssociationStart {
    bool skip = false;  // no extension, or a record for another language
    String extension;   // with its leading dot
    // The file type already behind the extension is kept and extended: `fileType` is empty or
    // begins with "!".
    bool keepExisting = false;
    // An empty type name only extends an existing extension: its key is not created.
    bool extensionMustExist = false;
};
AssociationStart startAssociation(const FileAssociation& record, const String& languageName);

// What the extension key says about the file type.
enum class AssociationOutcome {
    Proceed,          // go on to the file type's key
    KeyInaccessible,  // "Association failed/key inaccessible"; nothing is recorded
    NoLabel,          // "Association failed/no label"; nothing is recorded
};
struct AssociationTarget {
    AssociationOutcome outcome = AssociationOutcome::Proceed;
    String fileType;  // as finally used (and recorded for the uninstaller)
    bool keepExisting = false;
    // The extension key's default value becomes `fileType` (with backup).
    bool setExtensionDefault = false;
};
// `extensionOpened`: the extension key could be opened (created where allowed); `existingDefault`:
// its default value then.
AssociationTarget resolveAssociation(const AssociationStart& start, const String& fileType,
                                     bool extensionOpened, const String& existingDefault);

// An old default value is kept under the backup name when it is not blank and differs from the
// new one; an equal value is left as it is, so a reinstallation keeps the first backup.
bool associationBackupNeeded(const String& oldDefault, const String& newDefault);

}  // namespace halvorn
