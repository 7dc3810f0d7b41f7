// Granting every user full access to a folder of the installation, with its log line.
#include "install/folder_rights.h"

#include "core/path.h"
#include "format/script_settings.h"
#include "platform/security.h"
#include "platform/system_paths.h"
#include "system/processes.h"

namespace halvorn {

// Without the product flag nothing is changed or logged. A failure goes to the operation log
// alone: the caller gets no result, and the installation goes on.
void grantFolderRights(const String& folder, uint64_t productFlags, String& operationLog) {
    if (!hasFlag(productFlags, ProductFlag::GrantInstallDirRights)) return;
    operationLog.appendFormat("Granting rights to directory \"%s\"...", folder.c_str());
    const uint32_t code = grantEveryoneFullAccessToFolder(folder);
    if (code == 0)
        operationLog.append("OK\r\n");
    else
        operationLog.appendFormat("FAILED code %d: %s\r\n\r\n", static_cast<int>(code),
                                  platform::systemErrorText(code).c_str());
}

void protectUninstallFolder(const String& uninstallFolder, const String& installFolder, uint64_t productFlags,
                            String& operationLog) {
    // Rights that cannot be determined count as not elevated here, so the folder then keeps the
    // access it has and no line is logged.
    if (!hasFlag(productFlags, ProductFlag::UninstallSupport) ||
        !isAdministrator(UnknownRights::AssumeNotAdministrator))
        return;
    // Both conditions are needed. With one shared folder, restricting it would take back the
    // access grantFolderRights gave earlier in the run; a shared folder without the grant, or a
    // separate uninstall folder, is still restricted.
    if (samePath(uninstallFolder, installFolder) &&
        hasFlag(productFlags, ProductFlag::GrantInstallDirRights)) {
        operationLog.appendFormat("Uninstall directory \"%s\" left open to every user\r\n",
                                  uninstallFolder.c_str());
        return;
    }
    operationLog.appendFormat("Restricting rights to directory \"%s\"...", uninstallFolder.c_str());
    const uint32_t code = platform::restrictFolderToAdministrators(uninstallFolder.c_str());
    if (code == 0)
        operationLog.append("OK\r\n");
    else
        operationLog.appendFormat("FAILED code %d: %s\r\n\r\n", static_cast<int>(code),
                                  platform::systemErrorText(code).c_str());
}

}  // namespace halvorn
