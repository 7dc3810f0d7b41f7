#include "install/shared_counts.h"

#include "install/registration_rules.h"
#include "system/registry.h"

namespace halvorn {

void updateSharedCounts(InstallRun& run) {
    if (!run.has(ProductFlag::UninstallSupport)) return;
    // A run that does not reinstall keeps the earlier entries, whose counts stay raised too.
    run.sharedFilesText = run.previousSharedFiles;
    // With nothing to count the key is not needed, so a system without one reports nothing.
    const bool takeBack = run.reinstalling && !run.sharedFilesText.empty();
    if (run.sharedFiles.empty() && !takeBack) return;
    RegistryKey key(Access::Write);
    if (key.open(LocalMachine, kSharedDllsKeyPath, RegistryKey::ExistingOnly, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed) {
        run.errorLog.append("Registry error: unable to increment shared file reference counts.\r\n\r\n");
        return;
    }
    if (takeBack) {
        for (const String& name : takeSharedFileNames(run.sharedFilesText)) {
            const int32_t count = key.readInt(name.c_str(), 0);
            if (count <= 1)
                key.deleteValue(name.c_str());
            else
                key.writeInt(name.c_str(), count - 1);
        }
    }
    for (const String& entry : run.sharedFiles) {
        const String name = withoutSharedFileMarker(entry);
        key.writeInt(name.c_str(), key.readInt(name.c_str(), 0) + 1);
        appendSharedFilesEntry(run.sharedFilesText, entry);
    }
}

}  // namespace halvorn
