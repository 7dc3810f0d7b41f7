// The vocabularies of the formats: every name table reads back both ways, bit sets print by name,
// and every string id the program names has its text in the English table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "builder/language_table.h"
#include "format/archive.h"
#include "format/language_strings.h"
#include "format/script_records.h"
#include "format/vocabulary.h"

namespace halvorn {
namespace {

// Name -> value -> name for every entry; names and values each appear once.
template <class E, size_t N>
void expectRoundTrip(const Named<E> (&table)[N], const char* what) {
    std::set<std::string> names;
    std::set<int64_t> values;
    for (const Named<E>& n : table) {
        const std::optional<E> value = valueNamed(table, n.name);
        ASSERT_TRUE(value.has_value()) << what << " " << n.name;
        EXPECT_STREQ(nameOf(table, *value), n.name) << what;
        EXPECT_TRUE(names.insert(n.name).second) << what << ": " << n.name << " twice";
        const auto v = static_cast<int64_t>(storedValue(n.value));
        EXPECT_TRUE(values.insert(v).second) << what << ": value " << v << " twice";
    }
    EXPECT_FALSE(valueNamed(table, "no_such_name").has_value()) << what;
}

// A bit table holds single bits.
template <class E, size_t N>
void expectSingleBits(const Named<E> (&table)[N], const char* what) {
    for (const Named<E>& n : table) {
        const auto bit = static_cast<uint32_t>(storedValue(n.value));
        EXPECT_TRUE(bit != 0 && (bit & (bit - 1)) == 0) << what << ": " << n.name;
    }
}

TEST(VocabularyTest, EveryNameTableReadsBackBothWays) {
    expectRoundTrip(kDestinationKindNames, "destination kinds");
    expectRoundTrip(kEntryFlagNames, "entry flags");
    expectRoundTrip(kEntryReplaceModeNames, "replace modes");
    expectRoundTrip(kFileAttributeNames, "attributes");
    expectRoundTrip(kFileDeletionConditionNames, "deletion conditions");
    expectRoundTrip(kFileDeletionFlagNames, "deletion flags");
    expectRoundTrip(kAssociationFlagNames, "association flags");
    expectRoundTrip(kUninstallValueTypeNames, "uninstall value types");
    expectRoundTrip(kWindowCloseTimeNames, "window closing times");
    expectSingleBits(kEntryFlagNames, "entry flags");
    expectSingleBits(kFileAttributeNames, "attributes");
    expectSingleBits(kFileDeletionFlagNames, "deletion flags");
    expectSingleBits(kAssociationFlagNames, "association flags");
    expectSingleBits(kWindowCloseTimeNames, "window closing times");
    // The replace mode lies in bits the other entry flags leave free.
    for (const Named<EntryFlag>& f : kEntryFlagNames) EXPECT_EQ(storedValue(f.value) & 0x1C, 0) << f.name;
    for (const Named<EntryReplaceMode>& m : kEntryReplaceModeNames)
        EXPECT_EQ(entryReplaceMode(withReplaceMode(0x63, m.value)), m.value) << m.name;
}

TEST(VocabularyTest, BitSetsPrintByNameWithUnnamedBitsInHex) {
    EXPECT_EQ(bitNames(kFileAttributeNames, 0x3).std(), "readonly|hidden");
    EXPECT_EQ(bitNames(kFileAttributeNames, 0x1021).std(), "readonly|archive|offline");
    EXPECT_EQ(bitNames(kWindowCloseTimeNames, 0x85).std(), "before_install|0x84");
    EXPECT_EQ(bitNames(kAssociationFlagNames, 0).std(), "none");
    EXPECT_EQ(namesOf(kUninstallValueTypeNames).std(), "string, expand_string, dword");
}

TEST(VocabularyTest, EveryStringIdIsNamedAndHasAnEnglishText) {
    const builder::LanguageTexts english = builder::builtinLanguage("English");
    // The language's own licence and readme texts are empty in English: a product brings its own.
    const std::set<StringId> mayBeEmpty = {StringId::LanguageLicense, StringId::LanguageReadme};
    int named = 0;
    for (int id = 0; id <= static_cast<int>(kLastStringId) + 1; ++id) {
        const char* name = stringIdName(static_cast<StringId>(id));
        if (name == nullptr) continue;
        ++named;
        EXPECT_EQ(stringIdNamed(name), static_cast<StringId>(id)) << name;
        const auto text = english.strings.find(id);
        ASSERT_NE(text, english.strings.end()) << id << " " << name << " has no English text";
        if (!mayBeEmpty.count(static_cast<StringId>(id))) {
            EXPECT_FALSE(text->second.empty()) << name;
        }
    }
    EXPECT_EQ(named, 91) << "ids 0 to 91 without the unused 60";
    EXPECT_EQ(stringIdName(static_cast<StringId>(60)), nullptr);
    EXPECT_FALSE(stringIdNamed("NoSuchText").has_value());
}

}  // namespace
}  // namespace halvorn
