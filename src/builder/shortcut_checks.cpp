// The shortcut keys' checks, each naming the file, line and key of what it finds.
#include "builder/shortcut_checks.h"

#include "core/path.h"

namespace halvorn::builder {
namespace {

// Characters no file or folder name may hold.
constexpr const char* kNotInNames = "/:*?\"<>|";

// True when the text after the last comma is a whole number (the "file,index" form of icons).
bool splitIconIndex(const String& icon, String& file, String& index) {
    const int32_t comma = icon.findLast(',');
    if (comma < 0) return false;
    index = icon.substr(comma + 1);
    index.trim();
    String digits = index;
    digits.removeLeading('-');
    if (digits.empty() || !digits.isDigits()) return false;
    file = icon.substr(0, comma);
    file.trimRight();
    return true;
}

bool holdsVariable(const String& text) {
    const int32_t open = text.find('%');
    return open >= 0 && text.find('%', open + 2) > open;
}

// A folder path below another: components separated by single backslashes, none of them "." or
// "..", no characters names cannot have.
bool isRelativeName(const String& name) {
    if (name.empty() || containsAny(name.c_str(), kNotInNames)) return false;
    for (const String& part : name.split("\\", String::SplitKeepEmpty))
        if (part.isBlank() || part == "." || part == "..") return false;
    return true;
}

}  // namespace

void readShortcutIcon(ProjectReader& r, TomlSection& s, const std::string& key, String& icon) {
    r.text(s, key, icon);
    String file;
    String index;
    if (!splitIconIndex(icon, file, index)) return;
    if (index.toInt() != 0)
        s.fail(key, "icon index " + index.std() +
                        ": a shortcut shows the first icon of its file (index 0); give a file whose first "
                        "icon is the one wanted");
    icon = file;
}

void checkShortcutName(TomlSection& s, const std::string& key, const String& name,
                       NamePlaceholders placeholders) {
    String plain = name;
    if (placeholders == NamePlaceholders::Allowed)
        for (const char* p : {"<product>", "<description>", "<os>"})
            plain.replaceText(p, "x", String::TextNoCase);
    if (!plain.empty() && !isRelativeName(plain))
        s.fail(key, "\"" + name.std() +
                        "\" is no shortcut name: a file name, with backslashes between sub-folders, "
                        "without / : * ? \" < > |");
}

void checkShortcutTarget(TomlSection& s, const std::string& key, const String& target,
                         const std::vector<ProductFile>& files, std::vector<std::string>& warnings) {
    if (target.empty() || holdsVariable(target)) return;
    std::string hint;
    for (const ProductFile& f : files) {
        if (target.compareNoCase(f.entry.target.c_str()) == 0) return;
        if (target.compareNoCase(f.entry.name.c_str()) == 0)
            hint = "; the installed file is \"%InstallDir%\\" + f.entry.name.std() + "\"";
    }
    warnings.push_back(s.warningAt(s.node(key), key,
                                   "\"" + target.std() +
                                       "\" names no file of the product and no installer variable: the "
                                       "shortcut points to whatever is there on the user's machine" +
                                       hint));
}

void checkDesktopFolder(TomlSection& s, const ScriptSettings& settings) {
    const String& folder = settings.desktopFolderName;
    if (!folder.empty() && !isRelativeName(folder))
        s.fail("desktop_folder", "\"" + folder.std() +
                                     "\" is no folder name below the desktop: names separated by "
                                     "backslashes, without / : * ? \" < > | and without . or ..");
    const String& icon = settings.desktopFolderIcon;
    if (icon.empty()) return;
    if (folder.empty()) s.fail("desktop_folder_icon", "the icon is for the folder that desktop_folder names");
    // An icon file starts with a reserved zero word and the resource type 1.
    if (icon.length() < 6 || icon[0] != 0 || icon[1] != 0 || icon[2] != 1 || icon[3] != 0)
        s.fail("desktop_folder_icon", "not an icon file (.ico)");
}

}  // namespace halvorn::builder
