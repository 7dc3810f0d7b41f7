// Path-name operations on backslash paths.
#include "core/path.h"

namespace halvorn {
namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reading past the end yields 0, so an empty or one-character path simply fails the test.
bool startsWithDrive(const String& path) {
    return isLetter(path[0]) && path[1] == ':';
}

bool isUnc(const String& path) {
    return path[0] == '\\' && path[1] == '\\';
}

// The part of a path that parentFolder never removes: X:\ (or X:), \\server, \ or nothing.
int32_t rootLength(const String& path) {
    if (startsWithDrive(path)) return path[2] == '\\' ? 3 : 2;
    if (isUnc(path)) {
        // The search starts behind the two leading backslashes: \\srv\share finds the one at 5, so
        // the root is \\srv. A bare \\srv is all root.
        const int32_t slash = path.find('\\', 2);
        return slash < 0 ? path.length() : slash;
    }
    return path[0] == '\\' ? 1 : 0;
}

}  // namespace

int32_t separatorPosition(const String& path) {
    // Without a semicolon this is the length, so the whole text is searched. In C:\a;D:\b the
    // semicolon at 4 limits the search to the first entry, which gives 2. An empty text or a
    // leading semicolon goes on to the colon search.
    const int32_t semicolon = path.find(';', 0, String::FindSkipQuoted | String::FindLengthIfNone);
    if (semicolon > 0) {
        const int32_t slash = path.findLast('\\', semicolon - 1);
        if (slash >= 0) return slash;
    }
    return path.find(':');
}

String directoryPart(const String& path) {
    const int32_t separator = separatorPosition(path);
    if (separator < 0) return String();
    if (path[separator] == ':' || (separator > 0 && path[separator - 1] == ':'))
        return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

String fileNamePart(const String& path) {
    int32_t separator = path.findLast('\\');
    if (separator < 0) separator = path.find(':');
    return separator < 0 ? path : path.substr(separator + 1);
}

String extension(const String& path) {
    const int32_t point = path.findLast('.');
    // A point left of the last backslash belongs to a folder name: a.b\c has no extension.
    if (point < 0 || point < path.findLast('\\')) return String();
    return path.substr(point + 1);
}

String drivePart(const String& path) {
    if (!startsWithDrive(path)) return String();
    return path.substr(0, path[2] == '\\' ? 3 : 2);
}

char driveLetter(const String& path) {
    return startsWithDrive(path) ? asciiUpper(path[0]) : '\0';
}

String join(const String& folder, const String& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    String joined = folder;
    if (name[0] == '\\') joined.removeTrailing('\\');
    const char last = lastChar(joined.c_str());
    if (last != '\\' && last != ':' && name[0] != '\\') joined.appendChar('\\');
    joined.append(name);
    return joined;
}

String join3(const String& a, const String& b, const String& c) {
    return join(a, join(b, c));
}

String changeExtension(const String& path, const String& ext) {
    String changed = path;
    const int32_t point = changed.findLast('.');
    // Only a point in the last component is cut: a.b\c with txt becomes a.b\c.txt.
    if (point >= 0 && point > changed.findLast('\\')) changed.truncateAt(point);
    if (ext.empty()) return changed;
    if (ext[0] != '.') changed.appendChar('.');
    changed.append(ext);
    return changed;
}

String addExtension(const String& path, const String& ext) {
    // A name ending in a bare point counts as having no extension, and changeExtension cuts that
    // point first: "name." with txt gives name.txt.
    return extension(path).empty() ? changeExtension(path, ext) : path;
}

bool hasExtension(const String& path, const char* ext) {
    // A null, empty or lone-point ext matches a path that has no extension.
    if (!ext) ext = "";
    if (*ext == '.') ++ext;
    return extension(path).compareNoCase(ext) == 0;
}

void splitExtension(const String& path, String& base, String& ext) {
    const int32_t point = path.findLast('.');
    if (point < 0) {
        base = path;
        ext = String();
        return;
    }
    // ext is read before base is written, so path and base may be the same object.
    ext = path.substr(point + 1);
    base = path.substr(0, point);
}

// False only for an empty path; a trailing backslash gives an empty last. parent is written before
// last is read from path, so it must not be the same object as path.
bool splitLastComponent(const String& path, String& parent, String& last) {
    int32_t separator = path.findLast('\\');
    if (separator >= 0) {
        parent = path.substr(0, separator);
        last = path.substr(separator + 1);
        return true;
    }
    if (startsWithDrive(path)) {
        parent = path.substr(0, 2);
        last = path.substr(2);
        return true;
    }
    parent = String();
    last = path;
    return !path.empty();
}

bool parentFolder(String& path) {
    const int32_t root = rootLength(path);
    String p = path;
    if (p.length() > root) p.removeTrailing('\\');
    if (p.length() <= root) return false;
    const int32_t slash = p.findLast('\\');
    if (slash < 0) {
        if (root == 0) return false;
        p.truncateAt(root);
    } else {
        // A backslash inside the root must stay: in C:\a it stands at 2, below the root length 3,
        // so the cut is made at 3 and leaves C:\.
        p.truncateAt(slash < root ? root : slash);
    }
    path = p;
    return true;
}

String withoutLastComponent(const String& path) {
    const int32_t slash = path.findLast('\\');
    return slash < 0 ? String() : path.substr(0, slash);
}

bool isAbsolutePath(const String& path) {
    int32_t i = 0;
    while (isAsciiSpace(path[i])) ++i;
    if (path[i] == '\\' && path[i + 1] == '\\') return true;
    return isLetter(path[i]) && path[i + 1] == ':' && path[i + 2] == '\\';
}

bool isValidPath(const String& path, uint32_t mode) {
    String p = path;
    if (mode & PathTrimFirst) p.trim();
    if (p.empty()) return false;
    p.removeSubstring("\"", String::kToEnd, true);
    if (p[1] == ':') {
        if (!isLetter(p[0])) return false;
        // With the drive's colon gone, any colon left is invalid: C:\a:b is checked as C\a:b and
        // refused.
        p.removeRange(1, 1);
    }
    const char* invalid = "/\"<>|*?:;";
    if (mode & PathAllowWildcards)
        invalid = "/\"<>|:;";
    else if (mode & PathAllowStar)
        invalid = "/\"<>|?:;";
    if (p.findAny(invalid) >= 0) return false;
    // Starting at 1 lets the leading pair of a UNC path pass, while a doubled backslash further on
    // is refused.
    return p.findText("\\\\", 1) < 0;
}

bool samePath(const String& a, const String& b) {
    String x = a;
    String y = b;
    x.removeTrailingRun('\\');
    y.removeTrailingRun('\\');
    return x.compareNoCase(y.c_str()) == 0;
}

bool makeRelative(String& path, const String& base) {
    if (base.empty() || !path.startsWithNoCase(base.c_str(), base.length())) return false;
    if (base.endsWith("\\")) {
        path.removeFirst(base.length());
        return true;
    }
    // The prefix must end at a whole component: base C:\a does not cover C:\ab. A path equal to
    // such a base also fails here, since the index past its end reads 0.
    if (path[base.length()] != '\\') return false;
    path.removeFirst(base.length() + 1);
    return true;
}

bool resolveRelative(String& path, const String& base) {
    if (isUnc(path)) return false;
    if (!isAbsolutePath(base) && base[0] != '\\') return false;
    const String original = path;
    String folder = base;
    while (path.startsWith("..\\")) {
        if (!parentFolder(folder)) break;
        path.removeFirst(3);
    }
    if (path[0] == '\\') {
        if (startsWithDrive(folder))
            path.insert(0, folder.data(), 2);
        else if (isUnc(folder))
            path.insert(0, folder.data(), rootLength(folder));
    } else if (startsWithDrive(path)) {
        if (path[2] != '\\') {
            String rest = startsWithDrive(folder) ? folder.substr(2) : folder;
            rest.removeTrailing('\\');
            if (rest.empty() || rest[0] != '\\') rest.prependChar('\\');
            rest.appendChar('\\');
            path.insert(2, rest.data(), rest.length());
        }
    } else {
        path = join(folder, path);
    }
    // False means a refused base or path as well as one that came out unchanged.
    return !(path == original);
}

}  // namespace halvorn
