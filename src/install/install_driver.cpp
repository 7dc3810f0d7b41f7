// The install driver.
#include "install/install_driver.h"

#include "startup/installer_main.h"

namespace halvorn {

void runInstallation(File& ownFile) {
    (void)ownFile;
    ExitInstaller(1);
}

}  // namespace halvorn
