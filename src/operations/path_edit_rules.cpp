/*
 * Works out drive, file name, line and changed text for the PATH entry purely from strings,
 * leaving reading and writing to the caller. Adding and removing search for the same line, so its
 * format must stay stable between installation and removal.
 */
#include "operations/path_edit_rules.h"

namespace halvorn {

char bootDriveLetter(const String& bootDir) {
    // "d:\windows" gives 'D', while "\\host\win" has no colon in second place and gives 'C'.
    const char letter = asciiUpper(bootDir[0]);
    return bootDir[1] == ':' && letter >= 'A' && letter <= 'Z' ? letter : 'C';
}

String startupBatchPath(char driveLetter) {
    return String::formatted("%c:\\autoexec.bat", driveLetter);
}

String pathLine(const String& directory) {
    return String::formatted("PATH=%%PATH%%;%s\r\n", directory.c_str());
}

String pathAddition(const String& text, const String& line) {
    if (text.findText(line.c_str(), 0, String::TextNoCase) >= 0) return String();
    String added;
    // An empty text does not end with a line break either, so it gets one before the line.
    if (!text.endsWith("\n")) added.append("\r\n");
    return added.append(line);
}

bool removePathLine(String& text, const String& line) {
    int32_t at = text.findText(line.c_str(), 0, String::TextNoCase);
    int32_t length = line.length();
    if (at < 0) {
        // The file's last line may have lost its line break.
        String bare = line;
        bare.removeSuffix("\r\n");
        at = text.findText(bare.c_str(), 0, String::TextNoCase);
        // The length must follow the shorter form, or the removal would reach past the match.
        length = bare.length();
    }
    if (at < 0) return false;
    text.removeRange(at, length);
    return true;
}

String pathEditReport(const String& batchPath, PathEditDirection direction, const String& directory) {
    const bool add = direction == PathEditDirection::Add;
    return String::formatted(
        "Unable to modify %s.  You will need to manually %s %s %s the PATH environment variable.\r\n\r\n",
        batchPath.c_str(), add ? "add" : "remove", directory.c_str(), add ? "to" : "from");
}

}  // namespace halvorn
