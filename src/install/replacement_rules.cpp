/*
 * Decides, from facts gathered beforehand, whether an archive entry is written to its destination,
 * which log line goes with that and whether a kept file is still recorded for the uninstaller. The
 * caller first asks the predicates which facts matter, then passes those facts to the decision.
 * That applies the entry's replace mode and, if this does not settle the matter, the date or
 * version rule of its kind. No state is kept between calls. The predicates and the decision must
 * change together, or a rule would read a fact that nobody gathered.
 */
#include "install/replacement_rules.h"

#include "core/version.h"

namespace halvorn {
namespace {

constexpr const char* kExistingNewer = " was not installed because the existing file is newer.\r\n";
constexpr const char* kOutOfDate = " is out of date and will be replaced.\r\n";
constexpr const char* kUpToDate = " is up to date.\r\n";
constexpr const char* kVersionNotNewer = " was not installed because its version is not newer.\r\n";
constexpr const char* kDateNotNewer = " was not installed because its date is not newer.\r\n";

bool isDateRuleKind(int32_t kind) {
    return kind == 1 || kind == 4;
}
bool isVersionRuleKind(int32_t kind) {
    return kind >= 6 && kind <= 9;
}
// Kinds whose files the uninstaller lists one by one.
bool isListedKind(int32_t kind) {
    return kind == 0 || kind == 5 || kind == 9;
}

int compareNumber(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// The time is compared only when the dates are equal or both are missing. Month 0 against month 3
// gives 1 and the reverse gives -1, whatever the years are. With equal dates, hour -1 against hour
// 10 also gives 1.
int compareStamps(const FileStamp& a, const FileStamp& b) {
    if (a.month != 0) {
        if (b.month == 0) return -1;
        if (int c = compareNumber(a.year, b.year)) return c;
        if (int c = compareNumber(a.month, b.month)) return c;
        if (int c = compareNumber(a.day, b.day)) return c;
    } else if (b.month != 0) {
        return 1;
    }
    if (a.hour < 0) return b.hour >= 0 ? 1 : 0;
    if (b.hour < 0 || a.hour < b.hour) return -1;
    if (a.hour > b.hour) return 1;
    if (a.minute < b.minute) return -1;
    if (a.minute > b.minute) return 1;
    return a.second - b.second;
}

bool replacementLooksForFile(int32_t flags, int32_t kind) {
    const EntryReplaceMode mode = entryReplaceMode(flags);
    // Tested before the kind, since a kind with a date or version rule would otherwise ask for a
    // file that the decision does not look at in this mode.
    if (mode == EntryReplaceMode::Never) return false;
    return mode == EntryReplaceMode::OnlyIfPresent || mode == EntryReplaceMode::OnlyIfAbsent ||
           mode == EntryReplaceMode::UnlessExistingNewer || isDateRuleKind(kind) || isVersionRuleKind(kind);
}

bool replacementReadsStamp(int32_t flags, int32_t kind) {
    return replacementLooksForFile(flags, kind) &&
           (entryReplaceMode(flags) == EntryReplaceMode::UnlessExistingNewer || isDateRuleKind(kind) ||
            isVersionRuleKind(kind));
}

// Does not look at the replace mode, so it is meant to be asked after replacementLooksForFile has
// answered true.
bool replacementReadsVersion(int32_t kind, const String& entryVersion) {
    return isVersionRuleKind(kind) && !entryVersion.isBlank();
}

ReplacementOutcome decideReplacementByFacts(const ArchiveEntry& entry, const ExistingFile& existing) {
    ReplacementOutcome out;
    const bool permanent = (entry.flags & kEntryPermanent) != 0;
    switch (entryReplaceMode(entry.flags)) {
        case EntryReplaceMode::Never:
            return out;
        case EntryReplaceMode::OnlyIfPresent:
            if (!existing.exists) return out;
            break;
        case EntryReplaceMode::OnlyIfAbsent:
            if (existing.exists) {
                out.recordForUninstaller = !permanent && isListedKind(entry.kind);
                return out;
            }
            break;
        case EntryReplaceMode::UnlessExistingNewer:
            // Both stamps must be complete, and an equal stamp does not count as newer. In those
            // cases the kind's own rule below still decides.
            if (existing.exists && existing.stampKnown && stampHasDateAndTime(existing.stamp) &&
                stampHasDateAndTime(entry.stamp) && compareStamps(existing.stamp, entry.stamp) > 0) {
                out.logLine = kExistingNewer;
                return out;
            }
            break;
        default:
            break;
    }

    if (isDateRuleKind(entry.kind)) {
        out.existed = existing.exists;
        if (!existing.exists) {
            out.write = true;
        } else if (!stampHasDateAndTime(entry.stamp) || !existing.stampKnown ||
                   compareStamps(existing.stamp, entry.stamp) < 0) {
            out.logLine = kOutOfDate;
            out.write = true;
        } else {
            // Reached when the stamp on disk is equal or later: 10:30:00 against 10:30:00 on the
            // same day keeps the file.
            out.logLine = kUpToDate;
        }
        return out;
    }
    if (isVersionRuleKind(entry.kind)) {
        out.existed = existing.exists;
        if (!existing.exists) {
            out.write = true;
            return out;
        }
        const bool keptForRemoval = entry.kind == 9 && !permanent;
        // Equal versions count as not newer. A higher entry version does not settle the matter,
        // and neither does a blank one on either side: version 2.0 over 1.0 is written only if the
        // existing stamp is unknown or earlier than the entry's.
        if (!entry.text.isBlank() && !existing.version.isBlank() &&
            compareVersions(entry.text.c_str(), existing.version.c_str()) <= 0) {
            out.logLine = kVersionNotNewer;
            out.recordForUninstaller = keptForRemoval;
        } else if (existing.stampKnown && compareStamps(existing.stamp, entry.stamp) >= 0) {
            out.logLine = kDateNotNewer;
            out.recordForUninstaller = keptForRemoval;
        } else {
            out.logLine = kOutOfDate;
            out.write = true;
        }
        return out;
    }
    out.write = true;
    return out;
}

bool replaceAtRestart(WriteFailure failure, bool existedBefore, bool replaceNewFilesAtRestart) {
    return failure == WriteFailure::DestinationHeld && (existedBefore || replaceNewFilesAtRestart);
}

}  // namespace halvorn
