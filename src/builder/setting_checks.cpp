// The finishing actions checked against what the product installs.
#include "builder/setting_checks.h"

#include <utility>

namespace halvorn::builder {
namespace {

// Compares the three finishing actions with the list of installed files and adds a warning for a
// value that cannot lead to a file. Values below the installation folder are looked up among the
// files that go there, and other values are judged by their form alone. Findings go only into
// `warnings`, so the check never stops the build itself.
constexpr const char* kInstallDirPrefix = "%InstallDir%\\";

// The entry holds its kind as a stored value, so the enumerators are converted before comparing. A
// new destination kind below the installation folder must be added here, or its files will be
// reported as not installed.
bool installsInInstallDir(const ProductFile& f) {
    return f.entry.kind == storedValue(DestinationKind::InstallDirFile) ||
           f.entry.kind == storedValue(DestinationKind::StartupProgram) ||
           f.entry.kind == storedValue(DestinationKind::InstallDirIfNewer);
}

}  // namespace

void checkFinishActions(TomlSection& finish, const ScriptSettings& settings,
                        const std::vector<ProductFile>& files, std::vector<std::string>& warnings) {
    const std::pair<const char*, const String*> actions[] = {{"open_file", &settings.finishOpenFile},
                                                             {"run_program", &settings.finishRunProgram},
                                                             {"open_item", &settings.finishOpenItem}};
    for (const auto& [key, value] : actions) {
        // A trimmed copy, as the settings are const; a value of blanks alone counts as not set.
        String text = *value;
        text.trim();
        // Web addresses and other items the shell opens by their scheme name nothing installed.
        if (text.empty() || text.contains("://") || text.startsWithNoCase("mailto:")) continue;
        if (text.startsWithNoCase(kInstallDirPrefix)) {
            // Cuts off the 13 characters of the prefix: "%InstallDir%\bin\view.exe" leaves
            // "bin\view.exe", which is compared with the entry names without regard to case.
            const String name =
                text.substr(static_cast<int32_t>(std::char_traits<char>::length(kInstallDirPrefix)));
            bool installed = false;
            for (const ProductFile& f : files)
                installed =
                    installed || (installsInInstallDir(f) && name.compareNoCase(f.entry.name.c_str()) == 0);
            if (!installed)
                warnings.push_back(finish.warningAt(finish.node(key), key,
                                                    "\"" + text.std() +
                                                        "\" names no file the product installs into the "
                                                        "installation folder"));
        } else if (text.find('%') < 0 && text.find('\\') > 0 && text.find(':') < 0) {
            // Reached by values like "docs\a.txt". A bare "a.txt" has no backslash, "C:\a.txt" has
            // a colon and "%SystemDir%\a.txt" has a percent sign, so these get no warning.
            warnings.push_back(finish.warningAt(finish.node(key), key,
                                                "\"" + text.std() +
                                                    "\" is a relative path, which the installer resolves "
                                                    "against no known folder: write \"%InstallDir%\\" +
                                                    text.std() + "\""));
        }
    }
}

}  // namespace halvorn::builder
