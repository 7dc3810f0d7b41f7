// Generating docs/project-file.md and docs/halvorn-project.schema.json from the key table, the
// option names and the language string ids.
#include <string>
#include <string_view>

#include "builder/project_keys.h"
#include "format/language_strings.h"
#include "format/script_settings.h"

namespace halvorn::builder {
namespace {

// Builds two reference texts as strings, a Markdown page and a JSON schema, by walking the key
// table from projectKeys() in order. Both builders take the part of a path before its first dot as
// the table a key belongs to, so a table's own row must stand directly before its keys. Small
// helpers turn a key's type into words or schema text and escape text for the format it goes into.
// The option texts feed both outputs, while the variable examples and string ids go only into the
// Markdown.
struct OptionText {
    // Copied unescaped into a Markdown code span and a JSON string, so it must hold no quote,
    // backslash or pipe.
    const char* name;
    // Used in the Markdown only, where cell() escapes it; the schema lists option names without
    // their effects.
    const char* effect;
};

// The order here is the order of the Markdown rows and of the schema's enum. An option missing
// from this list is absent from the page, and an editor that checks against the schema marks it as
// wrong.
constexpr OptionText kOptionTexts[] = {
    {"RequireMinimumPreviousVersion", "Upgrading is allowed only from product.minimum_upgrade_version on."},
    {"UninstallerShortcut", "A shortcut to the uninstaller in the product's start-menu folder."},
    {"UninstallSupport",
     "The product can be uninstalled: the uninstaller, its data and the uninstall entry."},
    {"ConfirmFontRemoval", "The uninstaller asks before removing each font."},
    {"CompressedArchive", "Set by the builder from archive.compression."},
    {"AlwaysWriteLog", "Install.LOG is written even when nothing went wrong."},
    {"AskInstallDir", "The wizard asks for the installation folder."},
    {"Automatic", "Always run unattended, as with /a."},
    {"QuietUninstall", "The uninstaller runs unattended."},
    {"RemoveInstallDirTree", "The uninstaller deletes the installation folder with everything in it."},
    {"ReplaceNewFilesAtRestart", "Files in use are replaced at the next restart even when they are new."},
    {"EditPath", "The installation folder is added to the search path (and removed again)."},
    {"RestartNeeded", "The computer restarts at the end."},
    {"KeepBackgroundBitmap", "The uninstaller's background window shows the background picture too."},
    {"RequireMasterProduct", "An add-on: product.master_product must be installed."},
    {"ConfirmSharedRemoval", "The uninstaller asks before deleting a shared file nothing else uses."},
    {"VerifyWrites", "Every written file is read back and compared."},
    {"ClearAttributesOnRetry", "Read-only, hidden and system attributes are cleared before a retried write."},
    {"DetailedLog", "One log line per file and shortcut."},
    {"NoCancel", "The progress dialog cannot be cancelled."},
    {"NoCompletionMessage", "No message or summary at the end."},
    {"HidePreInstallBatch", "batches.pre_install runs hidden."},
    {"HidePostInstallBatch", "batches.post_install runs hidden."},
    {"HideExitBatch", "batches.exit runs hidden."},
    {"HideUninstallBatch1", "batches.uninstall1 runs hidden."},
    {"HideUninstallBatch2", "batches.uninstall2 runs hidden."},
    {"NoReinstallQuestion", "Installs over a previous installation without asking."},
    {"NoBackgroundWindow", "No background window."},
    {"ConfirmInstallDir", "The user confirms the chosen installation folder."},
    {"VerifyChecksums", "The installer tests its own checksums before installing."},
    {"UninstallerDesktopShortcut", "A desktop shortcut to the uninstaller."},
    {"AskStartMenuFolder", "The wizard asks for the start-menu folder."},
    {"ShowErrorsWhenAutomatic", "Errors are shown also when running unattended."},
    {"CompareVersions",
     "The reinstall question says whether the installed version is older, the same or newer."},
    {"NoNetworkInstallDir", "The installation folder may not be on the network."},
    {"UninstallerShortcutInDataFolder", "A shortcut to the uninstaller beside it in the data folder."},
    {"StrongChecksums", "Set by the builder: CRC-32C checksums of every part."},
    {"ZstdChunks", "Set by the builder when `archive.codec` is \"zstd\": compressed chunks are zstd frames."},
    {"FullScreenBackground", "The background window covers the whole screen."},
    {"AskRestartWhenAutomatic", "Asks before restarting also when running unattended."},
    {"FixedTitle", "Changing the language keeps the title."},
    {"NoGreeting", "No greeting dialog."},
    {"WarnOldPreviousVersion", "Warns when the installed version is older than product.warn_below_version."},
    {"RestartAfterUninstall", "The uninstaller restarts the computer at its end."},
    {"WriteReadmeFiles", "The readme texts are also written as files into the installation folder."},
    {"WriteLicenseFiles", "The licence texts are also written as files into the installation folder."},
    {"Install64Bit", "A 64-bit installation: the 64-bit system folders, no redirection."},
    {"HideFileNames", "The progress shows a general text instead of file names."},
    {"GrantInstallDirRights", "Every user gets access rights on the installation folder."},
    {"ShowProgressDialog", "Shows the progress dialog."},
    {"LicenseDialog2", "The second layout of the licence dialog."},
    {"ReadmeDialog2", "The second layout of the readme dialog."},
    {"KeepLogAtUninstall", "The uninstaller leaves Install.LOG."},
    {"NoRemovableInstallDir", "The installation folder may not be on a removable or optical drive."},
    {"NoUninstallOnRemovable", "On a removable drive the product is installed without uninstall support."},
    {"OfferViewLog", "The summary offers to show the installation log."},
    {"BindExecutables", "Installed programs are bound to the system's DLLs."},
    {"LogShortcut", "A shortcut to the installation log."},
    {"HideUpgradeBatch", "batches.upgrade runs hidden."},
    {"HideReinstallBatch", "batches.reinstall runs hidden."},
    {"OpenSharedDirRights", "Every user gets access rights on the shared folder."},
};

// Written by hand: the engine's variables live in the installer, not in the builder.
constexpr const char* kVariables[][2] = {
    {"%InstallDir%", "C:\\Program Files\\Northwind Viewer"},
    {"%UninstallDir%", "C:\\Program Files\\Northwind Viewer\\Uninstall"},
    {"%SharedDir%", "C:\\Program Files\\Common Files\\Northwind"},
    {"%Version%", "4.2.1 (product.version)"},
    {"%ProgramsDir%", "C:\\Program Files"},
    {"%CommonDir%", "C:\\Program Files\\Common Files"},
    {"%SystemDir%", "C:\\Windows\\System32"},
    {"%FontDir%", "C:\\Windows\\Fonts"},
    {"%Temp%", "C:\\Users\\Ann\\AppData\\Local\\Temp\\"},
    {"%BootDrive%", "C:"},
    {"%InstallDrive%", "C:"},
    {"%InstallerDir%", "D:\\Downloads"},
    {"%InstallerDrive%", "D"},
    {"%InstallerFilename%", "setup.exe"},
    {"%InstallerFilepath%", "D:\\Downloads\\setup.exe"},
    {"%AppDataDir%", "C:\\Users\\Ann\\AppData\\Roaming"},
    {"%AppDataAllDir%", "C:\\ProgramData"},
    {"%DesktopDir%", "C:\\Users\\Ann\\Desktop"},
    {"%DesktopAllDir%", "C:\\Users\\Public\\Desktop"},
    {"%DocumentDir%", "C:\\Users\\Ann\\Documents"},
    {"%DocumentAllDir%", "C:\\Users\\Public\\Documents"},
    {"%FavoritesDir%", "C:\\Users\\Ann\\Favorites"},
    {"%FavoritesAllDir%", "the common favorites folder"},
    {"%StartMenuDir%", "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {"%StartMenuAllDir%", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
    {"%SMProgramsDir%", "...\\Start Menu\\Programs of the user"},
    {"%SMProgramsAllDir%", "...\\Start Menu\\Programs of all users"},
    {"%StartupDir%", "...\\Start Menu\\Programs\\Startup of the user"},
    {"%StartupAllDir%", "...\\Start Menu\\Programs\\Startup of all users"},
    {"%MediaDir%", "C:\\Windows\\Media"},
    {"%DeviceDir%", "C:\\Windows\\INF"},
    {"%Inetpub%", "C:\\Inetpub (the web server's folder)"},
};

// Words for the type column of the key tables. They go into the row without passing through
// cell(), so no text here may contain a pipe.
const char* typeName(KeyType t) {
    switch (t) {
        case KeyType::Table:
            return "table";
        case KeyType::TableList:
            return "list of tables";
        case KeyType::Text:
            return "text";
        case KeyType::TextList:
            return "list of texts";
        case KeyType::Integer:
            return "integer";
        case KeyType::Number:
            return "number";
        case KeyType::Boolean:
            return "true/false";
        case KeyType::Colour:
            return "\"#RRGGBB\" or integer";
        case KeyType::Stamp:
            return "date-time, date or false";
        case KeyType::NameOrNumber:
            return "name or integer";
        case KeyType::Options:
            return "list of option names";
        case KeyType::Attributes:
            return "integer, name or list of names";
    }
    // Reached only by a value outside the cases above. As the switch has no default label, a
    // compiler can warn when a new KeyType lacks a case.
    return "";
}

// "product.version" gives "product", and a path without a dot gives itself, so a table's own row
// compares equal to the table of its keys. The result is a view into `path` and is valid only as
// long as the text behind it.
std::string_view tableOf(std::string_view path) {
    const size_t dot = path.find('.');
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// A bare quote would end a JSON string and a bare backslash would start an escape, so both get a
// backslash in front: C:\x becomes C:\\x. Other characters are copied as they are, so the texts
// passed in must be free of line breaks and control characters.
std::string escapedJson(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A bare pipe ends a cell of a Markdown table, even inside a code span, so "a|b" is written as
// "a\|b".
std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// Gives the schema members that describe a value's type, without surrounding braces, so that the
// caller can put a description beside them. `indent` matters only for Options, whose text runs
// over two lines.
std::string jsonType(KeyType t, const std::string& indent) {
    switch (t) {
        case KeyType::Text:
            return "\"type\": \"string\"";
        case KeyType::TextList:
            return "\"type\": \"array\", \"items\": {\"type\": \"string\"}";
        case KeyType::Integer:
            return "\"type\": \"integer\"";
        case KeyType::Number:
            return "\"type\": \"number\"";
        case KeyType::Boolean:
            return "\"type\": \"boolean\"";
        // The schema checks only the kind of value here: a text that is no colour or no known name
        // still passes it.
        case KeyType::Colour:
        case KeyType::NameOrNumber:
            return "\"type\": [\"string\", \"integer\"]";
        // JSON has no date type, so a date is described as text. The boolean is there for false,
        // though the schema lets true pass too.
        case KeyType::Stamp:
            return "\"type\": [\"string\", \"boolean\"]";
        case KeyType::Attributes:
            return "\"type\": [\"string\", \"integer\", \"array\"]";
        case KeyType::Options: {
            std::string names;
            for (const OptionText& o : kOptionTexts) {
                // `names` is empty only before the first option, so the separator comes between
                // names and never at the end.
                if (!names.empty()) names += ", ";
                names += '"';
                names += o.name;
                names += '"';
            }
            return "\"type\": \"array\",\n" + indent + "\"items\": {\"enum\": [" + names + "]}";
        }
        // Tables hold keys of their own, so projectSchemaJson writes their text itself. It must
        // not rely on this function for them: an empty text after the description's comma would
        // not be valid JSON.
        case KeyType::Table:
        case KeyType::TableList:
            break;
    }
    return "";
}

}  // namespace

// Sections follow the order of the key table, then come the options, the variables and the
// language strings. The text depends only on the tables, so the same tables give the same page and
// a stored copy can be compared with it.
std::string projectReferenceMarkdown() {
    std::string md =
        "# The project file\n\n"
        "<!-- Generated by `halvorn-reference docs` from the builder's own tables; a test compares. -->\n\n"
        "A project file is TOML. Paths are relative to the project file's folder; either slash separates\n"
        "folders. In a text in double quotes a backslash starts an escape: write Windows paths as\n"
        "`'C:\\Program Files'` (single quotes) or `\"C:\\\\Program Files\"`. Unknown keys are errors, and\n"
        "every error names the file, the line and the key.\n\n"
        "Editors that read JSON Schema complete and check keys with `docs/halvorn-project.schema.json`\n"
        "(see the README).\n";
    // Starts empty, so the first key opens a section.
    std::string_view table;
    for (const ProjectKey& k : projectKeys()) {
        // A new first path component opens a new section. The keys of one table must therefore
        // stand together; split by another table's keys, they would get a second heading.
        if (tableOf(k.path) != table) {
            table = tableOf(k.path);
            const bool list = k.type == KeyType::TableList;
            // The options key is a plain list and not a table, so its heading has no brackets. A
            // list of tables is headed as in TOML, like [[files]], and a single table like
            // [product].
            md += "\n## " +
                  std::string(k.type == KeyType::Options
                                  ? "options"
                                  : (list ? "[[" : "[") + std::string(table) + (list ? "]]" : "]")) +
                  "\n\n";
            // A table's own row supplies the paragraph under the heading and is no key of the
            // table, so it skips the row code below.
            if (k.type == KeyType::Table || k.type == KeyType::TableList) {
                // This is running text and not a table cell, so pipes need no escaping. An empty
                // default adds nothing.
                md += std::string(k.effect) +
                      (*k.byDefault ? std::string(" Default: ") + k.byDefault + "." : "") + "\n\n";
                md += "| key | type | default | effect |\n|---|---|---|---|\n";
                continue;
            }
            // A section that starts with an ordinary key, as options does, gets its column heads
            // here and goes on to write that key's row.
            md += "| key | type | default | effect |\n|---|---|---|---|\n";
        }
        // Drops the table's name, which the heading already shows: "languages.strings" is listed
        // as "strings". A path without a dot is shown whole.
        const std::string_view path = k.path;
        const std::string_view key =
            path.find('.') == std::string_view::npos ? path : path.substr(path.find('.') + 1);
        md += "| `" + std::string(key) + "` | " + typeName(k.type) + " | " + cell(k.byDefault) + " | " +
              cell(k.effect) + " |\n";
    }

    md += "\n## Options\n\nNames for the top-level `options` list.\n\n| option | effect |\n|---|---|\n";
    for (const OptionText& o : kOptionTexts)
        md += "| `" + std::string(o.name) + "` | " + cell(o.effect) + " |\n";

    md +=
        "\n## Installer variables\n\nWritten in paths, commands and registry values; the installer replaces "
        "each when it uses the text. Examples as on an English Windows for the user Ann.\n\n"
        "| variable | example |\n|---|---|\n";
    // The space before the closing pipe is needed: the example for %Temp% ends in a backslash,
    // which would otherwise escape the pipe and join the cells.
    for (const auto& v : kVariables) md += "| `" + std::string(v[0]) + "` | " + cell(v[1]) + " |\n";

    md +=
        "\n## Language strings\n\nIds a `[languages.strings]` table may override, with the text's purpose "
        "named by its id.\n\n| id | name |\n|---|---|\n";
    // The last id is included. Ids for which stringIdName gives null are left out, so the numbers
    // in the table may have gaps.
    for (int id = 0; id <= static_cast<int>(kLastStringId); ++id)
        if (const char* name = stringIdName(static_cast<StringId>(id)))
            md += "| " + std::to_string(id) + " | " + name + " |\n";
    return md;
}

// Writes the JSON by hand, with one property for each top-level entry of the key table.
// "additionalProperties": false, here and in the tables, makes an editor flag unknown keys, as the
// builder treats them as errors.
std::string projectSchemaJson() {
    std::string json =
        "{\n"
        "  \"$schema\": \"http://json-schema.org/draft-07/schema#\",\n"
        "  \"title\": \"Halvorn Setup project file\",\n"
        "  \"description\": \"Generated by halvorn-reference from the builder's own tables.\",\n"
        "  \"type\": \"object\",\n"
        "  \"additionalProperties\": false,\n"
        "  \"required\": [\"product\"],\n"
        "  \"properties\": {\n";
    const std::span<const ProjectKey> keys = projectKeys();
    // `i` is moved on by the inner loop too, which consumes a table's keys, so each pass of this
    // loop starts at a top-level entry.
    for (size_t i = 0; i < keys.size(); ++i) {
        const ProjectKey& t = keys[i];
        const std::string description = "\"description\": \"" + escapedJson(t.effect) + "\"";
        json += "    \"" + std::string(t.path) + "\": {\n      " + description;
        if (t.type == KeyType::Options) {
            json += ",\n      " + jsonType(t.type, "      ") + "\n    }";
        } else {
            const bool list = t.type == KeyType::TableList;
            // The object of a list of tables sits inside "items", one level deeper than that of a
            // single table.
            const std::string in = list ? "        " : "      ";
            json += list
                        ? ",\n      \"type\": \"array\",\n      \"items\": {\n        \"type\": \"object\",\n"
                        : ",\n      \"type\": \"object\",\n";
            json += in + "\"additionalProperties\": false,\n" + in + "\"properties\": {\n";
            bool first = true;
            // Looks one key ahead, so `i` stops on the table's last key and the outer loop's
            // increment reaches the next table. With a table at 0 and its keys at 1 and 2, the
            // loop ends with `i` at 2 and the next pass starts at 3. A table without keys leaves
            // `i` unchanged.
            for (; i + 1 < keys.size() && tableOf(keys[i + 1].path) == t.path; ++i) {
                const ProjectKey& k = keys[i + 1];
                const std::string_view path = k.path;
                const std::string key(path.substr(path.find('.') + 1));
                // JSON allows no trailing comma, so the comma is written before each key but the
                // first.
                json += (first ? "" : ",\n") + in + "  \"" + key + "\": {\"description\": \"" +
                        escapedJson(k.effect) + "\", ";
                // A table inside a table, such as [languages.strings], has names that the key
                // table does not list, so any name is accepted as long as its value is a text.
                json += k.type == KeyType::Table
                            ? "\"type\": \"object\", \"additionalProperties\": {\"type\": \"string\"}"
                            : jsonType(k.type, in + "    ");
                json += "}";
                first = false;
            }
            // The last key ends without a line break, so one comes first. A list has one more
            // brace to close, that of "items".
            json += "\n" + in + "}\n" + (list ? "      }\n" : "") + "    }";
        }
        // Must come after the inner loop: only then does `i` stand on the last key consumed, and
        // the comma is left out exactly when no entry follows.
        json += i + 1 < keys.size() ? ",\n" : "\n";
    }
    json += "  }\n}\n";
    return json;
}

}  // namespace halvorn::builder
