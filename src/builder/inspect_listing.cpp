// What inspect prints: the settings, the record lists and language texts, and the archive's
// entries, each value of a vocabulary by its name.
#include "builder/inspect_listing.h"

#include <iomanip>
#include <string>

#include "format/language_strings.h"
#include "format/vocabulary.h"

namespace halvorn::builder {

std::string quoted(const String& s) {
    std::string out = "\"";
    for (char c : s.view()) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += String::formatted("\\x%02X", static_cast<unsigned char>(c)).c_str();
                else
                    out += c;
        }
    }
    return out + "\"";
}

std::string hex(uint64_t v) {
    return String::formatted("0x%llX", static_cast<unsigned long long>(v)).c_str();
}

std::string stampText(const FileStamp& s) {
    if (s.month == 0) return "no date";
    std::string t = String::formatted("%04d-%02d-%02d", s.year, s.month, s.day).c_str();
    if (s.hour >= 0) t += String::formatted(" %02d:%02d:%02d", s.hour, s.minute, s.second).c_str();
    return t;
}

namespace {

std::string flagNames(uint64_t flags) {
    std::string names;
    for (int bit = 0; bit < 64; ++bit) {
        if ((flags >> bit & 1) == 0) continue;
        const char* name = productFlagName(bit);
        names += names.empty() ? "" : " ";
        names += name != nullptr ? name : "bit" + std::to_string(bit);
    }
    return names.empty() ? "(none)" : names;
}

// A value by its name in `table`, or as a number when it has none.
template <class E, size_t N>
std::string valueText(const Named<E> (&table)[N], E value) {
    const char* name = nameOf(table, value);
    return name != nullptr ? name : std::to_string(storedValue(value));
}

}  // namespace

void printSettings(Printer& p, const ScriptSettings& s) {
    p.heading("Settings");
    p.line("ProductFlags", hex(s.productFlags) + " " + flagNames(s.productFlags));
    p.text("TaskbarText", s.taskbarText);
    p.text("DisplayTitle", s.displayTitle);
    p.line("TitleSize", String::fromDouble(s.titleSize, 3).c_str());
    p.number("DialogPosition", s.dialogPosition);
    p.number("MinimumStepTime", s.minimumStepTime);
    p.number("ShortcutMode", s.shortcutMode);
    p.line("UninstallerStamp", stampText(s.uninstallerStamp));
    p.text("Publisher", s.publisher);
    p.text("DisplayName", s.productName);
    p.text("ProductDescription", s.productDescription);
    p.text("SharedPath", s.sharedPath);
    p.text("ProductStartMenu", s.productStartMenu);
    p.text("DisplayVersion", s.displayVersion);
    p.text("DefaultInstallDir", s.defaultInstallDir);
    p.text("ProductRegistry", s.productRegistry);
    p.number("BitmapSize", s.bitmapSize);
    p.number("StretchMode", s.stretchMode);
    for (size_t i = 0; i < s.licenseTexts.size(); ++i)
        p.line("LicenseTexts[" + std::to_string(i) + "]",
               std::to_string(s.licenseTexts[i].length()) + " bytes");
    for (size_t i = 0; i < s.readmeTexts.size(); ++i)
        p.line("ReadmeTexts[" + std::to_string(i) + "]",
               std::to_string(s.readmeTexts[i].length()) + " bytes");
    p.text("UninstallSubdir", s.uninstallSubdir);
    p.text("VolumeBaseName", s.volumeBaseName);
    p.text("UninstallerName", s.uninstallerName);
    p.text("UninstallName", s.uninstallName);
    p.text("InstallDirValue", s.installDirValue);
    p.number("PictureBorder", s.pictureBorder);
    p.color("TitleColor", s.titleColor);
    p.number("TitleShadow", s.titleShadow);
    p.number("TitlePosition", s.titlePosition);
    p.text("TitleFont", s.titleFont);
    p.color("TopColor", s.topColor);
    p.color("BottomColor", s.bottomColor);
    p.line("BackgroundBitmap", s.backgroundBitmap.empty()
                                   ? "none"
                                   : std::to_string(s.backgroundBitmap.length()) + " bytes, BitmapTPI " +
                                         std::to_string(s.bitmapTPI));
    p.number("SubtitlePosition", s.subtitlePosition);
    if (s.subtitlePosition != 0) {
        p.color("SubtitleColor", s.subtitleColor);
        p.line("SubtitleSize", String::fromDouble(s.subtitleSize, 3).c_str());
        p.text("SubtitleText", s.subtitleText);
        p.text("SubtitleFont", s.subtitleFont);
    }
    if (s.has(ProductFlag::RequireMasterProduct)) p.text("MasterProductName", s.masterProductName);
    p.text("DesktopFolderName", s.desktopFolderName);
    p.line("DesktopFolderIcon", std::to_string(s.desktopFolderIcon.length()) + " bytes");
    p.text("PreInstallBatch", s.preInstallBatch);
    p.text("PostInstallBatch", s.postInstallBatch);
    p.text("ExitBatch", s.exitBatch);
    p.text("UninstallBatch1", s.uninstallBatch1);
    p.text("UninstallBatch2", s.uninstallBatch2);
    p.text("UpgradeBatch", s.upgradeBatch);
    p.text("ReinstallBatch", s.reinstallBatch);
    p.line("ExcludedSystems", hex(s.excludedSystems));
    p.number("ArchiveFromFile", s.archiveFromFile);
    p.number("AdminRequirement", s.adminRequirement);
    p.text("FinishOpenFile", s.finishOpenFile);
    p.text("FinishRunProgram", s.finishRunProgram);
    p.text("FinishOpenItem", s.finishOpenItem);
    p.text("InstallNotifyURL", s.installNotifyURL);
    p.text("UpgradeNotifyURL", s.upgradeNotifyURL);
    p.text("ReinstallNotifyURL", s.reinstallNotifyURL);
    p.text("NotifyURL", s.notifyURL);
    p.number("FirstVolumeId", s.firstVolumeId);
    p.text("WarnBelowVersion", s.warnBelowVersion);
    p.text("InstallPassword", s.installPassword);
    p.text("MinimumUpgradeVersion", s.minimumUpgradeVersion);
    p.text("FirewallRules", s.firewallRules);
    if (s.has(ProductFlag::UninstallSupport))
        p.line("UninstallerPatch", "offset " + std::to_string(s.patchOffset) + ", " +
                                       std::to_string(s.patchBytes.length()) + " bytes");
}

void printRecords(Printer& p, const ScriptRecords& r) {
    p.heading("Deletions (" + std::to_string(r.deletions.size()) + ")");
    for (const FileDeletion& d : r.deletions)
        p.raw() << "  " << quoted(d.fileSpec) << " condition "
                << valueText(kFileDeletionConditionNames, FileDeletionCondition{d.condition}) << " value "
                << quoted(d.value) << " flags "
                << bitNames(kFileDeletionFlagNames, static_cast<uint32_t>(d.flags)).c_str() << "\n";
    p.heading("Associations (" + std::to_string(r.associations.size()) + ")");
    for (const FileAssociation& a : r.associations)
        p.raw() << "  " << quoted(a.extension) << " type " << quoted(a.fileType) << " "
                << quoted(a.typeDescription) << " verb " << quoted(a.verb) << " " << quoted(a.verbLabel)
                << " command " << quoted(a.command) << " language " << quoted(a.language) << " icon "
                << quoted(a.icon) << " flags "
                << bitNames(kAssociationFlagNames, static_cast<uint32_t>(a.flags)).c_str() << "\n";
    p.heading("Shortcuts (" + std::to_string(r.shortcuts.size()) + ")");
    for (const ShortcutRecord& s : r.shortcuts)
        p.raw() << "  " << quoted(s.name) << " -> " << quoted(s.target) << " icon " << quoted(s.icon)
                << " arguments " << quoted(s.arguments) << " working_dir " << quoted(s.workingDir)
                << " desktop " << int(s.desktop) << " start_menu " << int(s.startMenu) << " startup "
                << int(s.startup) << " extra_folder " << quoted(s.extraFolder) << " permanent "
                << int(s.permanent) << "\n";
    p.heading("Root shortcut");
    p.text("RootShortcutTarget", r.rootShortcutTarget);
    p.text("RootShortcutName", r.rootShortcutName);
    p.heading("Uninstall values (" + std::to_string(r.uninstallValues.size()) + ")");
    for (const UninstallData& u : r.uninstallValues)
        p.raw() << "  " << quoted(u.valueName) << " type "
                << valueText(kUninstallValueTypeNames, UninstallValueType{u.valueType}) << " value "
                << quoted(u.value) << "\n";
    p.heading("Windows to close (" + std::to_string(r.windows.size()) + ")");
    for (const AutoCloseEntry& w : r.windows)
        p.raw() << "  class " << quoted(w.className) << " title " << quoted(w.title) << " when "
                << bitNames(kWindowCloseTimeNames, w.when).c_str() << "\n";
    const LanguageTable& t = r.languages;
    p.heading("Languages (" + std::to_string(t.names.size()) + ", " + std::to_string(t.strings.size()) +
              " strings)");
    for (size_t i = 0; i < t.names.size(); ++i) {
        p.raw() << "  [" << i << "] " << quoted(t.names[i])
                << (static_cast<int>(i) == t.current ? " (current)" : "") << "\n";
        for (size_t id = 0; id < t.strings.size(); ++id) {
            if (t.strings[id][i].empty()) continue;
            const char* name = stringIdName(static_cast<StringId>(id));
            p.raw() << "    " << std::setw(4) << id << " " << (name != nullptr ? name : "(unused)") << " "
                    << quoted(t.strings[id][i]) << "\n";
        }
    }
}

void printEntry(Printer& p, int32_t index, const ArchiveEntry& e, const ByteView& data) {
    const EntryReplaceMode mode = entryReplaceMode(e.flags);
    p.raw() << "  " << std::setw(4) << index << " " << quoted(e.name) << " " << destinationKindName(e.kind)
            << " flags "
            << bitNames(kEntryFlagNames, static_cast<uint32_t>(e.flags & ~kEntryReplaceModeMask)).c_str()
            << " replace_mode " << valueText(kEntryReplaceModeNames, mode) << " attributes "
            << (e.attributes == kAttributesUnchanged
                    ? std::string("unchanged")
                    : bitNames(kFileAttributeNames, static_cast<uint32_t>(e.attributes)).std())
            << " " << data.size << " bytes checksum " << hex(e.dataChecksum) << " stamp "
            << stampText(e.stamp) << " text " << quoted(e.text);
    if (e.asksForShortcut()) p.raw() << " icon " << quoted(e.icon);
    p.raw() << " arguments " << quoted(e.arguments) << " target " << quoted(e.target) << " working_dir "
            << quoted(e.workingDir) << "\n";
}

}  // namespace halvorn::builder
