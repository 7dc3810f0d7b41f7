/*
 * Turns the facts and texts of a run into log text and picks how the run ends for the user,
 * working from its arguments and constants alone. installLogSection puts the header before the
 * operation and error logs. completionNotice also changes the settings it is given, so it has to
 * run before they are read for the summary.
 */
#include "install/install_log_rules.h"

#include "format/payload_header.h"

namespace halvorn {

String installLogHeader(const InstallLogFacts& facts) {
    String h;
    h.appendFormat("\r\nInstallation log for: %s\r\n", facts.productName.c_str());
    h.appendFormat("Install date: %s\r\n", facts.installDate.c_str());
    if (facts.uninstallSupport) h.appendFormat("Install type: %s\r\n", facts.reinstall ? "Reinstall" : "New");
    h.appendFormat("Install location: %s\r\n", facts.installDir.c_str());
    // One decimal is printed, so an engine version of 250 would read 2.5.
    h.appendFormat("Installer version: %.1f\r\n", kEngineVersion / 100.0);
    if (!facts.displayVersion.isBlank())
        h.appendFormat("Product version: %s\r\n", facts.displayVersion.c_str());
    if (!facts.previousVersion.isBlank())
        h.appendFormat("Overwriting version: %s\r\n", facts.previousVersion.c_str());
    h.appendFormat("Operating system: %s\r\n", facts.osName.c_str());
    return h;
}

String installLogSection(const InstallLogFacts& facts, const String& operationLog, const String& errors) {
    String section = installLogHeader(facts);
    section.append("\r\n");
    if (!operationLog.isBlank()) section.append(operationLog).append("\r\n");
    section.append(errors);
    return section;
}

String failureReport(const String& message, const String& path, const String& systemText) {
    String report;
    report.appendFormat("%s %s\r\n%s\r\n\r\n", message.c_str(), path.c_str(), systemText.c_str());
    return report;
}

CompletionNotice completionNotice(ScriptSettings& s, bool automatic) {
    if (automatic || s.has(ProductFlag::NoCompletionMessage)) return CompletionNotice::None;
    // Without AlwaysWriteLog a run with no errors leaves no log, so the offer is cleared before it
    // is counted below; otherwise it alone could bring up the summary.
    if (!s.has(ProductFlag::AlwaysWriteLog)) s.productFlags &= ~flagBit(ProductFlag::OfferViewLog);
    const bool nothingToOffer = s.finishOpenFile.empty() && s.finishRunProgram.empty() &&
                                s.finishOpenItem.empty() && !s.has(ProductFlag::OfferViewLog);
    // A needed restart gets the plain message even when there is something to open or run.
    if (nothingToOffer || s.has(ProductFlag::RestartNeeded)) return CompletionNotice::Message;
    return CompletionNotice::Summary;
}

RestartDecision restartDecision(bool restartNeeded, bool automatic, bool askWhenAutomatic,
                                bool errorsLogged) {
    if (!restartNeeded) return RestartDecision::None;
    // Errors matter only to the unattended restart; where a question is asked, the user decides.
    if (!automatic || askWhenAutomatic) return RestartDecision::Ask;
    return errorsLogged ? RestartDecision::None : RestartDecision::Now;
}

}  // namespace halvorn
