// The association phase's pure decisions.
#include "install/association_rules.h"

namespace halvorn {

AssociationStart startAssociation(const FileAssociation& record, const String& languageName) {
    AssociationStart start;
    if (record.extension.empty() || (!record.language.empty() && !(record.language == languageName))) {
        start.skip = true;
        return start;
    }
    start.keepExisting = record.fileType.empty() || record.fileType.startsWith("!");
    start.extensionMustExist = record.fileType.empty();
    start.extension = record.extension.startsWith(".") ? record.extension : String(".") + record.extension;
    return start;
}

AssociationTarget resolveAssociation(const AssociationStart& start, const String& fileType,
                                     bool extensionOpened, const String& existingDefault) {
    AssociationTarget t;
    t.fileType = fileType;
    t.keepExisting = start.keepExisting;
    if (!extensionOpened) {
        // A type of the product's own is made without its extension; extending needs the key.
        if (start.keepExisting) t.outcome = AssociationOutcome::KeyInaccessible;
        return t;
    }
    if (start.keepExisting) {
        if (!existingDefault.empty()) {
            t.fileType = existingDefault;
            return t;
        }
        // No type behind the extension yet: "!Name" makes one, an empty name has nothing to extend.
        // "!" alone names no type either (its key would be the classes root itself).
        if (!t.fileType.startsWith("!") || t.fileType.length() == 1) {
            t.outcome = AssociationOutcome::NoLabel;
            return t;
        }
        t.fileType = t.fileType.substr(1);
        t.keepExisting = false;
    }
    t.setExtensionDefault = true;
    return t;
}

bool associationBackupNeeded(const String& oldDefault, const String& newDefault) {
    return !oldDefault.isBlank() && !(oldDefault == newDefault);
}

}  // namespace halvorn
