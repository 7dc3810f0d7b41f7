// The decisions of the uninstall registration and the shared-file counts that need no system: the
// values of the product's Uninstall key with their write rules, the extra values of the script,
// and the SharedFiles text that keeps the reference counts of shared files in step.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "format/registration.h"
#include "format/script_records.h"
#include "format/script_settings.h"

namespace halvorn {

// "UninstallString": the quoted uninstaller, a blank and the arguments; the quiet form has " /a "
// between them.
String uninstallCommand(const String& uninstallerPath, const String& uninstallArgs);
String quietUninstallCommand(const String& uninstallerPath, const String& uninstallArgs);

// "VersionMajor" and "VersionMinor" exist only for a version with a point.
bool versionNumbers(const String& displayVersion, int32_t& major, int32_t& minor);
// "EstimatedSize" in KiB; false (the value is deleted) below 1 KiB and above 32 bits.
bool estimatedSizeKb(uint64_t bytes, uint32_t& kb);

// One value of the product's Uninstall key as the registration leaves it.
struct RegistrationValue {
    enum class Kind { Text, Number, Delete };
    const char* name = "";
    Kind kind = Kind::Text;
    String text;
    int32_t number = 0;
    bool dropIfEmpty = false;  // an empty text or a zero number deletes the value
};

// What the registration knows besides the settings.
struct RegistrationFacts {
    String installDir;
    String uninstallerPath;
    String uninstallArgs;
    String installerPath;  // the installer's own file
    String fontText;
    String sharedFilesText;
    String titleFallback;  // the background title when DisplayTitle is blank
    String installDate;
    uint64_t estimatedBytes = 0;
};

// The values in the order they are written: `beforeExtras` come before the script's extra values,
// `afterExtras` after them.
struct RegistrationPlan {
    std::vector<RegistrationValue> beforeExtras;
    std::vector<RegistrationValue> afterExtras;
};
RegistrationPlan registrationValues(const ScriptSettings& s, const RegistrationFacts& facts);

// Splits "\HKLM\Software\Key\Value" at its last backslash; false without one.
bool splitValuePath(const String& path, String& keyPath, String& valueName);

// One extra value of the script (an UninstallData record) as it is written.
struct ExtraValue {
    enum class Kind { Text, Expandable, Number };
    String keyPath;  // empty: the product's Uninstall key
    String valueName;
    Kind kind = Kind::Text;
    String text;
    int32_t number = 0;  // for Number; every kind drops an empty text or a zero
};
// `expanded` is the record's value with the installer variables expanded.
ExtraValue extraValue(const UninstallData& record, const String& expanded);

}  // namespace halvorn
