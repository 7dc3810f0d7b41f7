#include "install/uninstall_registration.h"

#include "core/date_time.h"
#include "core/path.h"
#include "install/install_log.h"
#include "install/registration_rules.h"
#include "install/replacement.h"
#include "operations/pending_operations.h"
#include "operations/uninstall_data_file.h"
#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "startup/script_reader.h"
#include "startup/variables.h"
#include "system/file.h"
#include "system/processes.h"
#include "system/registry.h"

namespace halvorn {
namespace {

// Deleting a value that is not there counts as success: the value is as the rule wants it.
bool deleted(RegistryKey& key, const char* name) {
    return key.deleteValue(name) != RegistryKey::DeleteFailed;
}

bool writeRegistrationValue(RegistryKey& key, const RegistrationValue& v) {
    const uint32_t flags = v.dropIfEmpty ? uint32_t{RegistryKey::DropIfEmpty} : 0u;
    switch (v.kind) {
        case RegistrationValue::Kind::Text:
            return key.writeText(v.name, v.text, flags);
        case RegistrationValue::Kind::Number:
            return key.writeInt(v.name, v.number, flags);
        case RegistrationValue::Kind::Delete:
            return deleted(key, v.name);
    }
    return false;
}

bool writeExtraValue(RegistryKey& key, const ExtraValue& v) {
    const char* name = v.valueName.c_str();
    if (v.kind == ExtraValue::Kind::Number)
        return v.number == 0 ? deleted(key, name) : key.writeInt(name, v.number);
    if (v.text.empty()) return deleted(key, name);
    return key.writeText(name, v.text,
                         v.kind == ExtraValue::Kind::Expandable ? uint32_t{RegistryKey::AsExpandable} : 0u);
}

// The script's extra values, each in the product key or in the key its name gives.
void writeExtraValues(InstallRun& run, RegistryKey& productKey) {
    for (const UninstallData& record : run.records().uninstallValues) {
        String expanded = record.value;
        ExpandVariables(run.session, expanded);
        const ExtraValue v = extraValue(record, expanded);
        bool written = false;
        if (v.keyPath.empty()) {
            written = writeExtraValue(productKey, v);
        } else {
            RegistryKey other(Access::Write);
            written = other.openPath(v.keyPath.c_str(), RegistryKey::CreateMissing,
                                     RegistryKey::AccessReadWrite) != RegistryKey::OpenFailed &&
                      writeExtraValue(other, v);
        }
        if (!written)
            run.errorLog.appendFormat("Failed to save data in registry key \"%s\": %s\r\n",
                                      record.valueName.c_str(), platform::lastSystemErrorText().c_str());
    }
}

String installerPath(InstallRun& run) {
    String path = run.session.ownFile.name();
    if (!isAbsolutePath(path)) resolveRelative(path, currentDirectory());
    return path;
}

RegistrationFacts registrationFacts(InstallRun& run) {
    RegistrationFacts f;
    f.installDir = run.installDir();
    f.uninstallerPath = run.uninstallerPath;
    f.uninstallArgs = run.uninstallArgs;
    f.installerPath = installerPath(run);
    f.fontText = run.fontText;
    f.sharedFilesText = run.sharedFilesText;
    f.titleFallback = LanguageString(run.session, StringId::DefaultTitle);
    f.installDate = Date::today().format();
    f.estimatedBytes = run.requiredSpace;
    return f;
}

// Whether the uninstaller's tree removal may take the whole installation folder: only one this
// run made, or the same folder an earlier installation of the product made.
void recordInstallDirOrigin(InstallRun& run, RegistryKey& key) {
    bool created = false;
    for (const String& folder : run.createdFolders) created = created || samePath(folder, run.installDir());
    if (created)
        key.writeInt(kInstallDirCreatedValue, kInstallDirCreatedByInstallation);
    else if (!run.previousInstallExists || !samePath(run.previousLocation, run.installDir()))
        key.deleteValue(kInstallDirCreatedValue);
}

}  // namespace

void registerUninstall(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    if (!s.has(ProductFlag::UninstallSupport)) return;

    bool scheduled = false;
    if (!writeInstalledFile(run, run.uninstallerPath, run.uninstallerImage.data(),
                            static_cast<int32_t>(run.uninstallerImage.size()), s.uninstallerStamp,
                            run.errorLog, 0, true, scheduled) &&
        !scheduled)
        // The product is not listed with an uninstaller that is not there (its failure report is
        // in the error log); an earlier registration stays as it was.
        return;
    if (!scheduled) {
        // Written now: a replacement an earlier run left for the next restart would put an older
        // uninstaller back; it is withdrawn and its temporary copy deleted.
        HashTable<String, bool> uninstaller(1);
        String lowered = run.uninstallerPath;
        uninstaller.set(lowered.toLower(), true);
        removePendingOperations(uninstaller, nullptr);
    }

    bool failed = false;
    String systemError;
    RegistryKey key(Access::Write);
    const String keyPath = join(kUninstallKeyPath, s.uninstallName);
    if (key.open(LocalMachine, keyPath.c_str(), RegistryKey::CreateMissing, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed) {
        systemError = platform::lastSystemErrorText();
        failed = true;
    } else {
        platform::setLastError(0);
        const RegistrationPlan plan = registrationValues(s, registrationFacts(run));
        const String& command = plan.beforeExtras.front().text;  // "UninstallString" comes first
        for (const RegistrationValue& v : plan.beforeExtras)
            if (!writeRegistrationValue(key, v) && &v == &plan.beforeExtras.front())
                systemError = platform::lastSystemErrorText();
        writeExtraValues(run, key);
        for (const RegistrationValue& v : plan.afterExtras) writeRegistrationValue(key, v);
        recordInstallDirOrigin(run, key);
        // The uninstaller is found by this value alone; anything else read back is not enough.
        if (!(key.readText("UninstallString") == command)) failed = true;
    }

    // Written in the form the next installation reads it back in (the leading backslash optional).
    if (const String path = installDirValuePath(s.installDirValue); !path.empty())
        writePathValue(path.c_str(), run.installDir());

    if (failed) {
        if (!systemError.empty())
            run.errorLog.append("System error: ").append(systemError).append("\r\n\r\n");
        run.errorLog.append(
            "Unable to save the uninstall information to the registry.  Uninstall will not work "
            "properly.\r\n\r\n");
    }
}

void saveUninstallData(InstallRun& run) {
    if (!run.has(ProductFlag::UninstallSupport)) return;
    if (writeUninstallData(run.session, run.dataFolder, run.uninstallFiles, run.associationText,
                           run.firewallText))
        return;
    reportFailure(run, StringId::CouldNotWrite, join(run.dataFolder, kUninstallDataFileName));
}

}  // namespace halvorn
