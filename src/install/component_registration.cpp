/*
 * Registers fonts, COM servers and type libraries with the system and binds executables to their
 * imports. Fonts and executables are handled one per call, while the COM servers and type
 * libraries are taken from lists that must be filled beforehand. Adding a font sets a flag in the
 * run, which a later call turns into a single broadcast. Failures do not stop the run: apart from
 * those of fonts, they end up in the operation log.
 */
#include "install/component_registration.h"

#include "core/date_time.h"
#include "format/registration.h"
#include "platform/components.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "system/file_system.h"
#include "system/registry.h"

namespace halvorn {
namespace {

// Decides two things here: which fonts key is used and whether a binding is recorded.
bool onNtFamily() {
    return platform::versionInfo().platform == VersionRecord::WindowsNT;
}

// The system's text of the last error, ending in a line break.
void appendLastError(String& log) {
    log.append(platform::lastSystemErrorText());
    if (!log.endsWith("\n")) log.append("\r\n");
}

}  // namespace

void registerFont(InstallRun& run, const String& displayName, const String& fileName, FontLifetime lifetime) {
    // The font is there whatever the key says: failures here are not reported.
    RegistryKey fonts(Access::Write);
    if (fonts.open(LocalMachine, onNtFamily() ? kFontsKeyNt : kFontsKey9x, RegistryKey::CreateMissing,
                   RegistryKey::AccessReadWrite) != RegistryKey::OpenFailed)
        fonts.writeText(displayName.c_str(), fileName);
    // Makes the font usable in the running session; the registry value above is what has Windows
    // load it again after a restart.
    platform::addFontResource(fileName.c_str());
    if (lifetime == FontLifetime::Removable) appendProductFont(run.fontText, displayName, fileName);
    // Set for permanent fonts too, since running programs must hear of them just the same.
    run.fontsRegistered = true;
}

void announceFontChange(InstallRun& run) {
    if (run.fontsRegistered) platform::broadcastFontChange();
}

bool bindExecutable(InstallRun& run, const String& path) {
    // Binding rewrites the file; its stamp stays what the archive gave it.
    DateTime stamp;
    // Taken before the binding, which would change it. If it cannot be read, the file is still
    // bound and its time is left alone.
    const bool stampRead = fileModifiedTime(path, stamp);
    const bool bound = platform::bindImage(
        path.c_str(), onNtFamily() ? platform::BoundImports::Recorded : platform::BoundImports::NotRecorded);
    if (bound && stampRead) setFileModifiedTime(path, stamp);
    run.operationLog.append("Binding ").append(path).append(" : ");
    if (bound) {
        run.operationLog.append("OK\r\n");
    } else {
        run.operationLog.append("FAILED\r\n");
        appendLastError(run.operationLog);
    }
    return bound;
}

// Each line of the log is begun before the library is loaded and finished with the outcome. A
// library that fails does not keep the following ones from being tried.
void registerComServers(InstallRun& run) {
    for (const String& path : run.comServers) {
        run.operationLog.appendFormat("Registering COM File \"%s\"...", path.c_str());
        switch (platform::callComponentExport(path.c_str(), "DllRegisterServer")) {
            case platform::ComponentCall::NotLoaded:
                run.operationLog.append("LoadLibrary() Failed\r\n");
                break;
            case platform::ComponentCall::NoSuchExport:
                run.operationLog.append("GetProcAddress(\"DllRegisterServer\") Failed\r\n");
                break;
            case platform::ComponentCall::Called:
                run.operationLog.append("OK\r\n");
                break;
        }
    }
}

void registerTypeLibraries(InstallRun& run) {
    for (const String& path : run.typeLibraries) {
        run.operationLog.appendFormat("Registering Type Library \"%s\"...", path.c_str());
        if (platform::registerTypeLibrary(path.c_str())) {
            run.operationLog.append("OK\r\n");
        } else {
            run.operationLog.append("FAILED\r\n");
            // Must follow the failed call closely, as a later system call could replace the last
            // error.
            appendLastError(run.operationLog);
        }
    }
}

}  // namespace halvorn
