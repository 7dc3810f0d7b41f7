/*
 * Turns a record's pattern text into absolute search patterns, and judges a matched file by its
 * date or size. The two functions are independent: the first is used before the disk is searched,
 * the second on each file the search finds. Neither touches the disk, so the caller supplies the
 * file's time and size.
 */
#include "install/file_deletion_rules.h"

#include "core/path.h"

namespace halvorn {

// With the installation directory "C:\App", the line "old\*.dll;*.tmp /s" gives "C:\App\old\*.dll"
// and "C:\App\old\*.tmp", both recursive.
std::vector<DeletionLine> deletionLines(const String& fileSpec, const String& installDir) {
    std::vector<DeletionLine> lines;
    for (String text : fileSpec.split("\r\n", String::SplitTrim)) {
        DeletionLine line;
        // Only the lower-case form counts; " /S" stays part of the last pattern's name.
        if (text.removeSuffix(" /s")) {
            line.recursive = true;
            text.trimRight();
        }
        // The line's folder is that of its first pattern, so a later bare pattern searches beside it.
        String folder = directoryPart(text);
        if (folder.empty())
            folder = installDir;
        else
            resolveRelative(folder, installDir);
        bool first = true;
        // Empty parts are kept so that the first position stays the first: in ";*.tmp" the pattern
        // counts as a later one.
        for (String pattern : text.split(";", String::SplitTrim | String::SplitKeepEmpty)) {
            const bool isFirst = first;
            first = false;
            if (pattern.empty()) continue;
            if (isFirst)
                pattern = join(folder, fileNamePart(pattern));  // its folder part is the line's folder
            else
                resolveRelative(pattern, folder);
            // A pattern ending in a backslash names no file and is dropped, so a bare folder never
            // becomes a search. A line left without patterns is dropped as well.
            if (!fileNamePart(pattern).empty()) line.patterns.push_back(pattern);
        }
        if (!line.patterns.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// Being constexpr, this lets the enumerators serve as case labels for a plain int, which may hold
// values the enumeration lacks.
constexpr int conditionValue(FileDeletionCondition condition) {
    return static_cast<int>(condition);
}

}  // namespace

DeletionVerdict deletionVerdict(int condition, const String& value, const DateTime& lastWrite, int64_t size) {
    const auto keepUnless = [](bool holds) {
        return holds ? DeletionVerdict::Delete : DeletionVerdict::Keep;
    };
    switch (condition) {
        case conditionValue(FileDeletionCondition::DateEquals):
        case conditionValue(FileDeletionCondition::DateOnOrAfter):
        case conditionValue(FileDeletionCondition::DateOnOrBefore): {
            DateTime limit;
            limit.parse(value);
            // Only the date part is required; a missing time merely changes how the comparison is
            // made.
            if (!limit.Date::isValid()) return DeletionVerdict::BadDate;
            // A value without a usable time of day compares whole days.
            const int order = compareDates(lastWrite, limit, limit.timeIsValid());
            // `order` is the file's time relative to the limit: negative is earlier, positive
            // later. A file written at 15:00 on the limit's day gives 0 when the value has no
            // time, so it meets all three conditions.
            if (condition == conditionValue(FileDeletionCondition::DateEquals)) return keepUnless(order == 0);
            if (condition == conditionValue(FileDeletionCondition::DateOnOrAfter))
                return keepUnless(order >= 0);
            return keepUnless(order <= 0);
        }
        case conditionValue(FileDeletionCondition::SizeEquals):
        case conditionValue(FileDeletionCondition::SizeAtLeast):
        case conditionValue(FileDeletionCondition::SizeAtMost): {
            // The limit itself is included: with a limit of 1000, "at least" deletes a file of
            // 1000 bytes and keeps one of 999.
            const int64_t limit = value.toInt(String::ParseSkipLeadingSpace);
            if (condition == conditionValue(FileDeletionCondition::SizeEquals))
                return keepUnless(size == limit);
            if (condition == conditionValue(FileDeletionCondition::SizeAtLeast))
                return keepUnless(size >= limit);
            return keepUnless(size <= limit);
        }
        default:
            return DeletionVerdict::Delete;
    }
}

}  // namespace halvorn
