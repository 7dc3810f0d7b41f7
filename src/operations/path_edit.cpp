/*
 * Finds the boot drive's batch file, reads it whole, lets the text rules work out the change, then
 * writes either the appended piece or the entire shortened text. Only a failed open produces a
 * report; otherwise the result is empty.
 */
#include "operations/path_edit.h"

#include "system/file.h"
#include "system/file_system.h"
#include "system/registry.h"

namespace halvorn {
namespace {

char bootDrive() {
    RegistryKey setup(Access::Read);
    if (setup.open(LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Setup",
                   RegistryKey::ExistingOnly, RegistryKey::AccessRead) == RegistryKey::OpenFailed)
        return bootDriveLetter(String());
    return bootDriveLetter(setup.readText("BootDir", ""));
}

}  // namespace

String editPath(const String& installDir, PathEditDirection direction) {
    const String batchPath = startupBatchPath(bootDrive());
    const bool adding = direction == PathEditDirection::Add;
    // Removal needs an existing file, so a missing one ends in the report instead of being
    // created.
    File batch;
    if (batch.open(batchPath, adding ? File::OpenOrCreate : File::OpenExisting) != FileErrorCode::Success)
        return pathEditReport(batchPath, direction, installDir);
    String text;
    batch.readAll(text);
    const String line = pathLine(shortPath(installDir));
    if (adding) {
        const String addition = pathAddition(text, line);
        if (!addition.empty() && batch.seekToEnd()) batch.write(addition.data(), addition.length());
    } else if (removePathLine(text, line) && batch.seek(0)) {
        // The text is now shorter, so the old tail must be cut off after rewriting.
        batch.write(text.data(), text.length());
        batch.truncate();
    }
    return String();
}

}  // namespace halvorn
