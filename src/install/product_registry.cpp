// The product's keys and its firewall exceptions (the associations are in associations.cpp).
#include "install/product_registry.h"

#include <utility>

#include "install/firewall_rules.h"
#include "platform/firewall.h"
#include "platform/system_errors.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/variables.h"
#include "system/file.h"
#include "system/registry.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

using platform::FirewallProtocol;

// The exception of one line; the code of its last firewall operation (0 when it had none).
int applyException(InstallRun& run, platform::Firewall& firewall, const FirewallException& e) {
    // Stays FirewallOk for a port line that wants neither protocol, so the caller treats such a
    // line as applied.
    int last = platform::FirewallOk;
    if (e.isPort) {
        // TCP is tried before UDP and a failure of one does not stop the other, so a line wanting
        // both can log two failures.
        for (auto [wanted, protocol] :
             {std::pair{e.tcp, FirewallProtocol::Tcp}, std::pair{e.udp, FirewallProtocol::Udp}}) {
            if (!wanted) continue;
            last = firewall.openPort(e.port, protocol, e.name);
            if (last != platform::FirewallOk)
                run.operationLog.appendFormat("Failed to open firewall port %d, code %d\r\n", e.port, last);
        }
        return last;
    }
    // Expansion changes the string in place, so it works on a copy; the existence test needs the
    // expanded path.
    String path = e.program;
    ExpandVariables(run.session, path);
    if (!fileExists(path)) {
        run.operationLog.appendFormat("Failed to add firewall exception for \"%s\": file does not exist\r\n",
                                      path.c_str());
        return platform::FirewallNotAdded;
    }
    last = firewall.authorizeProgram(path, e.name);
    if (last != platform::FirewallOk)
        run.operationLog.appendFormat("Failed to add firewall exception for \"%s\", code %d\r\n",
                                      path.c_str(), last);
    return last;
}

}  // namespace

void createProductKeys(InstallRun& run) {
    // Set before the name is tested, so the progress moves on for products without registry keys
    // too.
    setProgress(run.session, 98);
    const String& name = run.settings().productRegistry;
    if (name.empty()) return;
    const String path = String("Software\\") + name;
    // Both roots are tried even when the first fails, and one report covers them: with two
    // failures it carries the code of the second, LocalMachine.
    uint32_t failure = 0;
    for (uint32_t root : {CurrentUser, LocalMachine}) {
        RegistryKey key(Access::Write);
        if (key.open(root, path.c_str(), RegistryKey::CreateMissing, RegistryKey::AccessReadWrite) ==
            RegistryKey::OpenFailed)
            failure = platform::lastError();
    }
    if (failure != 0)
        run.errorLog.appendFormat("Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
                                  name.c_str(), static_cast<int>(failure),
                                  platform::systemErrorText(failure).c_str());
}

void openFirewall(InstallRun& run) {
    const String& rules = run.settings().firewallRules;
    if (rules.empty()) return;
    platform::Firewall firewall;
    // No connection ends the phase here, with one log line instead of one for each rule.
    if (const int code = firewall.connect(); code != platform::FirewallOk) {
        run.operationLog.appendFormat("Failed to connect to the firewall service: code %d\r\n", code);
        return;
    }
    // The line stays as the script has it: expansion happens on a copy in applyException, so the
    // text recorded for the uninstaller keeps its variables.
    for (const String& line : firewallLines(rules)) {
        const std::optional<FirewallException> e = parseFirewallException(line);
        // The report ends the run, so e holds a value when it is dereferenced below.
        if (!e) ReportCorruptInstaller(run.session, kCodeBadFirewallLine);
        // A missing program counts as failed (code 13) and is never recorded.
        if (applyException(run, firewall, *e) == platform::FirewallOk && !e->keep)
            run.firewallText.append(line);
    }
    firewall.disconnect();
}

}  // namespace halvorn
