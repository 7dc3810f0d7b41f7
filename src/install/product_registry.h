// Phase 22's registry work: the product's own keys, the file associations (with backups of the
// defaults they replace) and the firewall exceptions. Each records what the uninstaller needs to
// take back (InstallRun::associationText and firewallText for Uninstall.DAT).
#pragma once

#include "install/install_run.h"

namespace halvorn {

// "Software\<ProductRegistry>" below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; a failure goes to
// the error log.
void createProductKeys(InstallRun& run);
// The script's associations in list order, then one association-changed notice to the shell.
// Failures of single records go to the error log.
void associateFileTypes(InstallRun& run);
// The exceptions of FirewallRules. Failures go to the operation log only: a firewall that refuses
// does not make the installation fail. A line without four fields ends the run (code 90).
void openFirewall(InstallRun& run);

}  // namespace halvorn
