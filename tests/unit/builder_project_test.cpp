// Project files and language tables: what the keys mean, and errors that name file, line and key.
#include <gtest/gtest.h>

#include "builder/build_error.h"
#include "builder/installer_writer.h"
#include "builder/language_table.h"
#include "builder/project.h"
#include "project_errors.h"

namespace halvorn::builder {
namespace {

namespace fs = std::filesystem;

TEST(BuilderProject, ErrorsNameTheFileTheLineAndTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"[product]\nname = \"A\"\nnmae = \"B\"\n", "dir/hello.toml:3: product.nmae: unknown key"},
        {"[product]\nname = 5\n", "dir/hello.toml:2: product.name: expected a text in quotes"},
        {"options = [\"UninstallSupport\",\n  \"Uninstallsupport\"]\n[product]\nname = \"A\"\n",
         "dir/hello.toml:2: options: unknown option \"Uninstallsupport\""},
        {"[product]\nname = \"A\"\n[wizard]\nminimum_step_time = 10000\n",
         "dir/hello.toml:4: wizard.minimum_step_time: the value 10000 lies outside 0 to 9999"},
        {"[product]\nname = \"A\"\n[background]\ntop_color = \"blue\"\n",
         "dir/hello.toml:4: background.top_color: expected a colour"},
        {"[product]\nname = \"A\"\n[[files]]\nsource = \"a\"\n[[files]]\nsource = \"b\"\nkind = \"Shared\"\n",
         "dir/hello.toml:7: files[1].kind: expected one of InstallDirFile"},
        {"[product]\nname = \"A\"\n[[files]]\nname = \"x\"\n", "files[0].source: every file needs a source"},
        {"[product]\nname = \"A\"\n[[files]]\nsource = \"a\"\nicon = \"a.ico\"\n",
         "dir/hello.toml:5: files[0].icon: an icon is only kept"},
        {"[product]\nname = \"A\"\n[[deletions]]\nfile_spec = \"~~THE END~~\"\n",
         "dir/hello.toml:4: deletions[0].file_spec: this text ends the list"},
        {"[product]\nname = \"A\"\n[[languages]]\nname = \"Klingon\"\n",
         "dir/hello.toml:4: languages[0].name: no built-in language table named \"Klingon\""},
        {"[product]\nname = \"A\"\n[[languages]]\nname = \"English\"\n[languages.strings]\nforty = \"x\"\n",
         "dir/hello.toml:6: languages[0].strings.forty: a string id is a number"},
        {"[product]\nname = \"A\"\n[wizard]\nlicense_files = [\"missing.txt\"]\n",
         "dir/hello.toml:4: wizard.license_files: cannot read"},
        {"[product]\nname = \"A\"\n[uninstaller]\nstamp = 2024-01-01T00:00:00Z\n",
         "dir/hello.toml:4: uninstaller.stamp: expected a local date"},
        {"[product]\nname = \"A\"\nversion = \"1.0\n", "dir/hello.toml:3: "},
        {"[product]\npublisher = \"P\"\n", "product: the project needs [product] with a name"},
        {"[archive]\ncompression = \"zip\"\n[product]\nname = \"A\"\n",
         "dir/hello.toml:2: archive.compression: expected \"best\""},
        {"[product]\nname = \"A\"\ninstall_dir_value = 'HKEY_LOCAL_MACHINE\\Software\\Dir'\n",
         "dir/hello.toml:3: product.install_dir_value: expected a registry value as \\HKLM\\Key\\Value"},
    };
    for (const auto& [toml, expected] : cases) {
        const std::string message = projectTextError(toml);
        // A search for a part, not a comparison, lets a case leave out the path or the end of the
        // message. The unclosed string, for one, checks only the place.
        EXPECT_NE(message.find(expected), std::string::npos) << "for:\n" << toml << "\ngot: " << message;
    }
}

TEST(BuilderProject, InstallDirValueIsStoredInTheFormTheInstallerWrites) {
    // The root key comes without a leading backslash here. The TOML text uses single quotes, so
    // its backslashes are literal and only C++ doubles them.
    const Project p = parseProject("[product]\nname = \"A\"\ninstall_dir_value = 'HKCU\\Software\\A\\Dir'\n",
                                   "dir/hello.toml");
    // The missing leading backslash is added, so HKCU\Software\A\Dir and the form with the
    // backslash end up alike in the script.
    EXPECT_EQ(p.settings.installDirValue, "\\HKCU\\Software\\A\\Dir");
}

TEST(BuilderProject, OptionsFlagsAndColoursBecomeTheScriptsValues) {
    // The project path "sub/p.toml" matters: file sources are resolved against its folder. Keys
    // left out here, such as kind and attributes, show their defaults below.
    const Project p = parseProject(R"(
options = ["UninstallSupport", "NoBackgroundWindow", "OpenSharedDirRights"]
[product]
name = "Hello"
[background]
title_color = "#FF8000"
top_color = -1
[[files]]
source = "a.txt"
replace_mode = 4
[[files]]
source = "docs\\b.txt"
name = "docs/b.txt"
[[files]]
source = "docs/c.txt"
[[deletions]]
file_spec = "x"
delete_at_restart = true
[[close_windows]]
class_name = "W"
before_uninstall = true
[[associations]]
default_verb = true
)",
                                   "sub/p.toml");
    EXPECT_EQ(p.settings.productFlags, flagBit(ProductFlag::UninstallSupport) |
                                           flagBit(ProductFlag::NoBackgroundWindow) |
                                           flagBit(ProductFlag::OpenSharedDirRights));
    // "#FF8000" is red FF, green 80, blue 00. Red goes to the lowest byte and blue to the highest,
    // which gives 0x0080FF.
    EXPECT_EQ(p.settings.titleColor, 0x0080FF);  // 0x00BBGGRR
    // A colour key also takes a plain number, and -1 passes through unchanged.
    EXPECT_EQ(p.settings.topColor, -1);
    ASSERT_EQ(p.files.size(), 3u);
    // The replace mode sits above the two lowest flag bits: 4 << 2 is 0x10.
    EXPECT_EQ(p.files[0].entry.flags, 0x10);
    EXPECT_EQ(p.files[0].entry.kind, 0);
    // Without the key the attributes are -1, which differs from an empty list: that gives 0.
    EXPECT_EQ(p.files[0].entry.attributes, -1);
    EXPECT_EQ(p.files[0].entry.name, "a.txt");
    // The installed name is stored with backslashes whichever slash the project uses, while the
    // source path below takes the opposite way, from docs\b.txt to docs/b.txt under the project's
    // folder.
    EXPECT_EQ(p.files[1].entry.name, "docs\\b.txt");
    EXPECT_EQ(p.files[1].source, fs::path("sub/docs/b.txt"));
    // Without a name the last part of the source is used, so docs/c.txt installs as c.txt and the
    // docs folder is lost unless a name spells it out.
    EXPECT_EQ(p.files[2].entry.name, "c.txt");
    // Each boolean key becomes a bit of its record: delete_at_restart sets 0x2 in the flags,
    // before_uninstall sets 0x2 in when, and default_verb sets 0x1.
    EXPECT_EQ(p.records.deletions.at(0).flags, 0x2);
    EXPECT_EQ(p.records.windows.at(0).when, 0x2);
    EXPECT_EQ(p.records.associations.at(0).flags, 0x1);
}

TEST(BuilderProject, NamedValuesMeanTheirNumbers) {
    // The order of the tables matters: the checks below go by index, so a new entry in the middle
    // shifts the expected values after it.
    const Project p = parseProject(R"(
[product]
name = "Named"
[archive]
volume_size = 1000
[[files]]
source = "a"
replace_mode = "by_kind"
attributes = []
[[files]]
source = "b"
replace_mode = "never"
attributes = "hidden"
[[files]]
source = "c"
replace_mode = "only_if_present"
attributes = ["readonly", "hidden", "system", "archive", "temporary", "offline"]
[[files]]
source = "d"
replace_mode = "only_if_absent"
attributes = -1
permanent = true
[[files]]
source = "e"
replace_mode = "unless_existing_newer"
attributes = 128
[[files]]
source = "f"
replace_mode = 2
to_uninstall_dir = true
[[deletions]]
file_spec = "a"
condition = "always"
[[deletions]]
file_spec = "b"
condition = "date_equals"
[[deletions]]
file_spec = "c"
condition = "date_on_or_after"
[[deletions]]
file_spec = "d"
condition = "date_on_or_before"
[[deletions]]
file_spec = "e"
condition = "size_equals"
[[deletions]]
file_spec = "f"
condition = "size_at_least"
[[deletions]]
file_spec = "g"
condition = "size_at_most"
delete_at_restart = true
[[deletions]]
file_spec = "h"
condition = 7
[[uninstall_values]]
name = "A"
type = "string"
[[uninstall_values]]
name = "B"
type = "expand_string"
[[uninstall_values]]
name = "C"
type = "dword"
[[uninstall_values]]
name = "D"
type = 3
)",
                                   "p.toml");
    EXPECT_EQ(p.volumeSize, 1000);
    // Flags and attributes of files a to f. The mode is shifted by two, so only_if_absent, mode 3,
    // gives 0x0C; permanent adds 0x20 and to_uninstall_dir adds 0x40. The six attribute names of
    // file c add up as 0x1 + 0x2 + 0x4 + 0x20 + 0x100 + 0x1000 = 0x1127. File f has no attributes
    // key and gets -1, the same as the explicit -1 of file d.
    const std::pair<int32_t, int32_t> files[] = {{0x00, 0},         {0x04, 0x2},  {0x08, 0x1127},
                                                 {0x0C | 0x20, -1}, {0x10, 0x80}, {0x08 | 0x40, -1}};
    // An ASSERT, since the loop indexes both arrays and would run past the end of the shorter one.
    ASSERT_EQ(p.files.size(), std::size(files));
    for (size_t i = 0; i < p.files.size(); ++i) {
        EXPECT_EQ(p.files[i].entry.flags, files[i].first) << i;
        EXPECT_EQ(p.files[i].entry.attributes, files[i].second) << i;
    }
    ASSERT_EQ(p.records.deletions.size(), 8u);
    // The seven named conditions are listed in the order of their numbers, from always = 0 to
    // size_at_most = 6, so the index is the expected value.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p.records.deletions[i].condition, i);
    // 7 has no name but is accepted as a number. The replace mode is stricter and refuses 5.
    EXPECT_EQ(p.records.deletions[7].condition, 7);
    EXPECT_EQ(p.records.deletions[6].flags, 0x2);
    // The entry just before the one with delete_at_restart keeps 0, so the flag belongs to its own
    // record only.
    EXPECT_EQ(p.records.deletions[5].flags, 0);
    // These are the Windows registry types: REG_SZ is 1, REG_EXPAND_SZ 2 and REG_DWORD 4. The last
    // entry gives 3, REG_BINARY, as a plain number.
    const uint8_t types[] = {1, 2, 4, 3};
    ASSERT_EQ(p.records.uninstallValues.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.records.uninstallValues[i].valueType, types[i]);
}

TEST(BuilderProject, UnknownNamesAreRefusedWithTheChoices) {
    // The lines in the expected texts count within the snippet alone. The loop moves them by the
    // lines it puts in front.
    const std::pair<const char*, const char*> cases[] = {
        {"[[files]]\nsource = \"a\"\nreplace_mode = \"always\"\n",
         "p.toml:3: files[0].replace_mode: expected one of by_kind, never, only_if_present, only_if_absent, "
         "unless_existing_newer or a number"},
        {"[[files]]\nsource = \"a\"\nreplace_mode = 5\n", "p.toml:3: files[0].replace_mode: the value 5"},
        {"[[files]]\nsource = \"a\"\nattributes = [\"hidden\", \"shiny\"]\n",
         "p.toml:3: files[0].attributes: expected a number, or names among readonly"},
        {"[[files]]\nsource = \"a\"\nattributes = true\n",
         "p.toml:3: files[0].attributes: expected a number"},
        {"[[deletions]]\nfile_spec = \"a\"\ncondition = \"newer\"\n",
         "p.toml:3: deletions[0].condition: expected one of always, date_equals"},
        {"[[deletions]]\nfile_spec = \"a\"\nat_restart = true\n",
         "p.toml:3: deletions[0].at_restart: unknown key"},
        {"[[uninstall_values]]\nname = \"a\"\ntype = \"REG_SZ\"\n",
         "p.toml:3: uninstall_values[0].type: expected one of string, expand_string, dword or a number"},
        {"[archive]\nvolume_size = 0\n", "p.toml:2: archive.volume_size: the value 0 lies outside 1 to"},
    };
    for (const auto& [toml, expected] : cases) {
        std::string message = "no error";
        try {
            // A project without a product name is refused, so the name goes in front to let the
            // snippet's own error be the one reported. Each snippet opens its own table, so its
            // keys do not fall into [product].
            parseProject(std::string("[product]\nname = \"A\"\n") + toml, "p.toml");
        } catch (const BuildError& e) {
            message = e.what();
        }
        // Two lines of [product] come first.
        std::string shifted = expected;
        // The first colon ends the file name, so this works only while the name itself has none.
        const size_t colon = shifted.find(':');
        const int line = std::stoi(shifted.substr(colon + 1)) + 2;
        // Puts the text together again from the path, the new line and everything from the second
        // colon on, here "p.toml:5: files[0]".
        shifted = shifted.substr(0, colon + 1) + std::to_string(line) +
                  shifted.substr(shifted.find(':', colon + 1));
        EXPECT_NE(message.find(shifted), std::string::npos) << toml << "\ngot: " << message;
    }
}

TEST(BuilderLanguages, EnglishHasATextForEveryIdTheProgramUses) {
    // The lookup ignores case: "english" finds the table that calls itself "English".
    const LanguageTexts english = builtinLanguage("english");
    EXPECT_EQ(english.name, "English");
    // 60 is unused; 63 and 64 are the product's own licence and readme texts.
    for (int id = 0; id <= 90; ++id) {
        if (id == 60 || id == 63 || id == 64) continue;
        // Stops the test at a missing id, because at() on the next line would throw for it.
        ASSERT_TRUE(english.strings.count(id)) << id;
        EXPECT_FALSE(english.strings.at(id).empty()) << id;
    }
    // Texts the program fills in carry exactly the fields it passes.
    const std::pair<int, const char*> fields[] = {{10, "%s"},   {13, "%d"}, {16, "%c"}, {19, "%s%c%s"},
                                                  {26, "%d%c"}, {38, "%s"}, {40, "%s"}, {56, "%s"},
                                                  {59, "%s"},   {61, "%s"}, {73, "%s"}};
    for (const auto& [id, expected] : fields) {
        std::string found;
        const std::string& text = english.strings.at(id);
        // Collects each percent sign with the character after it, in order, so "%s%c%s" also fixes
        // the sequence of the arguments. The bound i + 1 keeps a lone percent sign at the end out,
        // and the extra step skips the character already taken.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%') found += text.substr(i, 2), ++i;
        EXPECT_EQ(found, expected) << id;
    }
}

TEST(BuilderLanguages, ProjectTablesAndOverridesMakeTheScriptsTable) {
    ProjectLanguage other;
    // Ids may leave gaps: this table has only 5 and 200, and the combined table must fill in the
    // rest.
    other.texts = parseLanguageTable("name = \"Other\"\n[strings]\n5 = \"five\"\n200 = \"two hundred\"\n",
                                     "other.toml");
    ProjectLanguage english;
    english.texts = builtinLanguage("English");
    // Stands for a project's own [languages.strings] entry, which replaces the built-in text of
    // that id.
    english.texts.strings[0] = "Title";
    const LanguageTable table = makeLanguageTable({other, english});
    ASSERT_EQ(table.names.size(), 2u);
    // English is the current language although it comes second in the list.
    EXPECT_EQ(table.current, 1);
    // Sized by the highest id in use, 200, plus one for id 0. The first index is the string id,
    // the second the language.
    EXPECT_EQ(table.strings.size(), 201u);
    EXPECT_EQ(table.strings[5][0], "five");
    EXPECT_EQ(table.strings[0][1], "Title");
    // A text that one language lacks becomes an empty string, not a text borrowed from the other:
    // Other has no 0 and English has no 200.
    EXPECT_EQ(table.strings[0][0], "");
    EXPECT_EQ(table.strings[200][1], "");
    // A project that lists no languages still gets one, the built-in English.
    EXPECT_EQ(makeLanguageTable({}).names, std::vector<String>{"English"});

    // A language table without a name is refused, and so is an id of 10000, while 200 above is
    // fine.
    EXPECT_THROW(parseLanguageTable("[strings]\n1 = \"x\"\n", "t.toml"), BuildError);
    EXPECT_THROW(parseLanguageTable("name = \"X\"\n[strings]\n10000 = \"x\"\n", "t.toml"), BuildError);
}

}  // namespace
}  // namespace halvorn::builder
