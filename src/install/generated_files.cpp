// The generated files: "Installer Background.BMP" in the uninstall folder, readme and licence
// texts in the installation directory.
#include "install/generated_files.h"

#include "core/path.h"
#include "install/kept_background.h"
#include "install/shortcut_rules.h"
#include "system/file_system.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

// The texts as the licence and readme pages left them (with the language's own text in front
// when the run was not automatic), written as they stand.
void writeInfoTexts(InstallRun& run, const std::vector<String>& texts, const char* stem) {
    for (const InfoFile& file : infoFiles(texts, stem)) {
        const String path = join(run.installDir(), file.name);
        if (writeWholeFile(path, texts[file.text]) == FileErrorCode::Success)
            run.uninstallFiles.add(path, UninstallFile);
    }
}

}  // namespace

void writeGeneratedFiles(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    keepBackgroundBitmap(run);
    if (run.has(ProductFlag::WriteReadmeFiles)) writeInfoTexts(run, s.readmeTexts, "readme");
    if (run.has(ProductFlag::WriteLicenseFiles)) writeInfoTexts(run, s.licenseTexts, "eula");
    setProgress(run.session, 98);
}

}  // namespace halvorn
