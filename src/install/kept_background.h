// The background picture kept for the uninstaller, whose background window shows it too.
#pragma once

namespace halvorn {

struct InstallRun;

// With option bit 15 and a background bitmap: writes "Installer Background.BMP" into the
// uninstall folder and records it for removal. A failed write is not reported; the uninstaller
// then draws no picture.
void keepBackgroundBitmap(InstallRun& run);

}  // namespace halvorn
