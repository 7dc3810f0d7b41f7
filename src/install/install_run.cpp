/*
 * Keeps one process-wide pointer to the current run without owning it, so it must be reset before
 * that run is destroyed.
 */
#include "install/install_run.h"

#include "startup/installer_main.h"

namespace halvorn {
namespace {
InstallRun* g_run = nullptr;
}

String InstallRun::installDir() const {
    return startupState().options.installDir;
}

InstallRun* currentInstallRun() {
    return g_run;
}

void setCurrentInstallRun(InstallRun* run) {
    g_run = run;
}

}  // namespace halvorn
