// Command-line parsing of the installer; portable so every rule is tested natively.
#include "startup/command_line.h"

namespace halvorn {
namespace {

// Only when the text both begins and ends with a double quote are both removed.
void removeSurroundingQuotes(String& text) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.length() >= 2 && text[0] == '"' && text[text.length() - 1] == '"') {
        text.removeFirst(1);
        text.removeLast(1);
    }
}

// The values of /r: and /b?: end with the closing quote of their argument; back-quotes stand for
// double quotes so that a value can itself hold quoted arguments.
String quotedSwitchValue(String value) {
    // The closing quote has to go before back-quotes are converted, or a quote made from a final
    // back-quote could be taken for it. The text x.exe `a b`" becomes x.exe "a b".
    value.removeTrailing('"');
    value.replaceChar('`', '"');
    return value;
}

}  // namespace

// Copies characters up to the first space outside quotes, so /d:"C:\My Dir" stays one atom. The
// atom is empty only when nothing but blanks was left, which the parser takes as the end.
String NextCommandLineAtom(String& remaining) {
    remaining.trimLeft();
    String atom;
    int32_t pos = 0;
    const int32_t n = remaining.length();
    while (pos < n) {
        char c = remaining[pos];
        if (c == '"') {
            String run;
            ++pos;
            while (pos < n) {
                if (remaining[pos] == '"') {
                    // A doubled quote adds one quote and the run goes on: "a""b" yields "a"b". A
                    // run with no closing quote reaches the end of the line and still gets one in
                    // the atom.
                    if (pos + 1 < n && remaining[pos + 1] == '"') {
                        run.appendChar('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;  // the closing quote
                    break;
                }
                run.appendChar(remaining[pos++]);
            }
            atom.appendChar('"').append(run).appendChar('"');
            continue;
        }
        // The position moves on before the space test, so the separating space is removed from
        // `remaining` along with the atom.
        ++pos;
        if (isAsciiSpace(c)) break;
        atom.appendChar(c);
    }
    remaining.removeFirst(pos);
    return atom;
}

CommandLineResult parseCommandLine(const String& tail) {
    CommandLineResult result;
    CommandLineOptions& o = result.options;
    String remaining = tail;
    for (int i = 0; i < kMaxCommandLineAtoms && !remaining.empty(); ++i) {
        String atom = NextCommandLineAtom(remaining);
        if (atom.empty()) break;
        if (atom[0] != '/' && atom[0] != '-') {
            result.ok = false;
            result.usageMessage = String("Unexpected command line parameter:\n") + atom;
            return result;
        }
        // `rest` loses its prefix as the tests below match, while `atom` stays whole for the error
        // message. /a and /e must match entirely; the others match by prefix.
        String rest = atom.substr(1);
        if (rest.compareNoCase("A") == 0) {
            o.automaticMode = true;
        } else if (rest.compareNoCase("E") == 0) {
            o.exitCodes = ExitCodes::Detailed;
        } else if (rest.removePrefixNoCase("D:")) {
            removeSurroundingQuotes(rest);
            o.installDir = rest;
        } else if (rest.removePrefixNoCase("N:")) {
            removeSurroundingQuotes(rest);
            o.productName = rest;
        } else if (rest.removePrefixNoCase("U")) {
            o.uninstallMode = true;
            // A plain /u turns on uninstall mode and leaves the name as it was.
            if (rest.removePrefix(":")) {
                removeSurroundingQuotes(rest);
                o.uninstallName = rest;
            }
        } else if (rest.removePrefixNoCase("R:\"")) {
            // The matched prefix includes the opening quote, so only the closing one is left to
            // remove. An unquoted /r:program does not match and ends as an illegal atom.
            o.launchProgram = quotedSwitchValue(rest);
        } else if (rest.startsWithNoCase("B") && rest.length() >= 4 && rest[1] >= '1' && rest[1] <= '3' &&
                   rest[2] == ':' && rest[3] == '"') {
            // The digit picks the array index, '1' to '3' giving 0 to 2. Thus /b2:"echo a~~echo b"
            // stores two lines in batchAdditions[1]. The length test above comes first so that the
            // fourth character can be read.
            const int which = rest[1] - '1';
            rest.removeFirst(4);
            String value = quotedSwitchValue(rest);
            value.replaceText("~~", "\r\n");
            o.batchAdditions[which] = value;
        } else if (!rest.empty()) {
            // A lone slash or dash leaves `rest` empty and is passed over. On an error, options
            // set by earlier atoms remain in the result, so callers must look at `ok` first.
            result.ok = false;
            result.usageMessage = String("Illegal command line atom:\n") + atom;
            return result;
        }
    }
    return result;
}

String usageText(const char* message, const char* programFileName) {
    // The message is an argument and not part of the format, so percent signs in it are printed as
    // they are.
    return String::formatted(
        "%s\r\n\r\nUsage:\r\n%s [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] [/d:\"dir\"] "
        "[/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
        "/a                  \tAutomatic mode.\r\n"
        "/d:\"dir\"        \tOverride installation directory.\r\n"
        "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
        "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
        "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
        "/n:\"name\"\tOverride product name.\r\n"
        "/u:\"name\"\tUninstall product by name.\r\n"
        "/r:\"program\"\tRun the specified program after a successful installation.",
        message, programFileName);
}

String ownFileFromCommandLine(const String& fullCommandLine) {
    String line = fullCommandLine;
    line.trimLeft();
    if (line.empty()) return String();
    String path;
    if (line[0] == '"') {
        path = line.takeQuotedAtom('"', 0);
    } else {
        const int32_t space = line.find(' ');
        path = space < 0 ? line : line.substr(0, space);
    }
    const int32_t lastSlash = path.findLast('\\');
    // The dot is looked for only after the last backslash, so one in a folder name does not count:
    // C:\v1.2\setup becomes C:\v1.2\setup.EXE.
    if (path.find('.', lastSlash + 1) < 0) path.append(".EXE");
    return path;
}

}  // namespace halvorn
