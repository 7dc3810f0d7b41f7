/*
 * Works out what the product's Uninstall key will hold and returns it as data, writing nothing
 * itself. registrationValues lists the values in writing order from the settings and the facts,
 * using the small helpers for commands, version and size. Each entry says whether to write the
 * value, delete it, or delete it when empty. extraValue turns one script record into a value,
 * whose place is between the plan's two lists.
 */
#include "install/registration_rules.h"

namespace halvorn {

String uninstallCommand(const String& uninstallerPath, const String& uninstallArgs) {
    return String("\"") + uninstallerPath + "\" " + uninstallArgs;
}

String quietUninstallCommand(const String& uninstallerPath, const String& uninstallArgs) {
    return String("\"") + uninstallerPath + "\" /a " + uninstallArgs;
}

// Splits at the first point: for "4.12" the minor number is read from "12", while the major is
// read from the whole text and relies on toInt stopping at the point. Without a point the outputs
// stay untouched.
bool versionNumbers(const String& displayVersion, int32_t& major, int32_t& minor) {
    const int32_t point = displayVersion.find('.');
    if (point < 0) return false;
    major = displayVersion.toInt();
    minor = displayVersion.substr(point + 1).toInt();
    return true;
}

bool estimatedSizeKb(uint64_t bytes, uint32_t& kb) {
    // Rounds down: 1023 bytes give 0 and so false, 1536 bytes give 1.
    const uint64_t quotient = bytes / 1024;
    if (quotient < 1 || quotient > 0xFFFFFFFFu) return false;
    kb = static_cast<uint32_t>(quotient);
    return true;
}

namespace {

using Kind = RegistrationValue::Kind;

RegistrationValue text(const char* name, const String& value, bool dropIfEmpty = false) {
    RegistrationValue v;
    v.name = name;
    v.kind = Kind::Text;
    v.text = value;
    v.dropIfEmpty = dropIfEmpty;
    return v;
}

RegistrationValue number(const char* name, int32_t value, bool dropIfEmpty = false) {
    RegistrationValue v;
    v.name = name;
    v.kind = Kind::Number;
    v.number = value;
    v.dropIfEmpty = dropIfEmpty;
    return v;
}

RegistrationValue removed(const char* name) {
    RegistrationValue v;
    v.name = name;
    v.kind = Kind::Delete;
    return v;
}

constexpr bool kDrop = true;

}  // namespace

RegistrationPlan registrationValues(const ScriptSettings& s, const RegistrationFacts& facts) {
    RegistrationPlan plan;
    std::vector<RegistrationValue>& v = plan.beforeExtras;
    v.push_back(text("UninstallString", uninstallCommand(facts.uninstallerPath, facts.uninstallArgs)));
    v.push_back(
        text("QuietUninstallString", quietUninstallCommand(facts.uninstallerPath, facts.uninstallArgs)));
    v.push_back(text("DisplayName", s.productName));
    v.push_back(text("InstallSource", facts.installerPath));
    v.push_back(text("DisplayVersion", s.displayVersion, kDrop));
    v.push_back(text("Publisher", s.publisher, kDrop));
    // A version without a point leaves earlier numbers in place.
    int32_t major = 0;
    int32_t minor = 0;
    if (versionNumbers(s.displayVersion, major, minor)) {
        v.push_back(number("VersionMajor", major));
        v.push_back(number("VersionMinor", minor));
    }
    v.push_back(text("ProductRegistry", s.productRegistry, kDrop));
    v.push_back(text("ProductStartMenu", s.productStartMenu, kDrop));
    v.push_back(text("SharedPath", s.sharedPath, kDrop));
    v.push_back(text("ProductFonts", facts.fontText, kDrop));
    // Kept as decimal text because the option bits go past 31 (bit 57 is one of them) and a Number
    // holds only 32 bits.
    v.push_back(text("ProductFlags", String::fromInt64(static_cast<int64_t>(s.productFlags))));
    v.push_back(text("UninstallBatch1", s.uninstallBatch1, kDrop));
    v.push_back(text("UninstallBatch2", s.uninstallBatch2, kDrop));
    v.push_back(text("SharedFiles", facts.sharedFilesText, kDrop));
    v.push_back(text("UninstallSubdir", s.uninstallSubdir, kDrop));
    v.push_back(number("ShortcutMode", s.shortcutMode, kDrop));
    v.push_back(text("NotifyURL", s.notifyURL, kDrop));
    // An unusable size deletes the value, as leaving it out would keep the size an earlier
    // installation wrote.
    uint32_t kb = 0;
    if (estimatedSizeKb(facts.estimatedBytes, kb))
        v.push_back(number("EstimatedSize", static_cast<int32_t>(kb)));
    else
        v.push_back(removed("EstimatedSize"));
    // The uninstaller draws the same background from these.
    v.push_back(text("DisplayTitle", s.displayTitle.isBlank() ? facts.titleFallback : s.displayTitle));
    // Goes without kDrop, like the other numbers of the background: a 0 has to be stored here, not
    // deleted.
    v.push_back(number("TitleColor", s.titleColor));
    v.push_back(text("TitleSize", String::fromDouble(s.titleSize, -1)));
    v.push_back(number("TopColor", s.topColor));
    v.push_back(s.monoColor() ? removed("BottomColor") : number("BottomColor", s.bottomColor));
    v.push_back(number("MonoColor", s.monoColor() ? 1 : 0));
    v.push_back(number("TitleShadow", s.titleShadow));
    v.push_back(number("TitlePosition", s.titlePosition));
    v.push_back(text("TitleFont", s.titleFont));
    v.push_back(text("TaskbarText", s.taskbarText));
    // The flag alone is not enough: without a bitmap named in the settings, the three values below
    // are deleted.
    const bool bitmap = s.has(ProductFlag::KeepBackgroundBitmap) && !s.backgroundBitmap.empty();
    v.push_back(bitmap ? number("BitmapSize", s.bitmapSize) : removed("BitmapSize"));
    v.push_back(bitmap && s.bitmapTPI != -1 ? number("BitmapTPI", s.bitmapTPI) : removed("BitmapTPI"));
    v.push_back(bitmap ? number("StretchMode", s.stretchMode) : removed("StretchMode"));

    // Written last, so an extra value of the same name cannot replace them; the values above can
    // be replaced that way.
    plan.afterExtras.push_back(text("InstallLocation", facts.installDir));
    plan.afterExtras.push_back(text("InstallDate", facts.installDate));
    return plan;
}

bool splitValuePath(const String& path, String& keyPath, String& valueName) {
    // "\HKLM\Software\Key\Value" gives "\HKLM\Software\Key" and "Value"; a path ending in a
    // backslash gives an empty value name.
    const int32_t slash = path.findLast('\\');
    if (slash < 0) return false;
    keyPath = path.substr(0, slash);
    valueName = path.substr(slash + 1);
    return true;
}

ExtraValue extraValue(const UninstallData& record, const String& expanded) {
    ExtraValue v;
    // A name without a backslash is taken whole and keyPath stays empty, which means the product's
    // own key.
    if (!splitValuePath(record.valueName, v.keyPath, v.valueName)) v.valueName = record.valueName;
    // Types other than the two tested here keep the default kind, Text.
    if (record.valueType == storedValue(UninstallValueType::ExpandString)) {
        v.kind = ExtraValue::Kind::Expandable;
        v.text = expanded;
    } else if (record.valueType == storedValue(UninstallValueType::Dword)) {
        v.kind = ExtraValue::Kind::Number;
        v.number = expanded.toInt();
    } else {
        v.text = expanded;
    }
    return v;
}

}  // namespace halvorn
