// The installer's identity: the version resource from [product] and the project's icon in place of
// icon group 1, both in the installer and in the uninstaller made from it, and shown by inspect.
#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/installer_identity.h"
#include "builder/installer_writer.h"
#include "builder/version_resource.h"
#include "format/icon_file.h"
#include "format/payload_header.h"
#include "format/pe_resources.h"
#include "format/version_info.h"
#include "resource_fixture.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// An icon file of two images, 16 and 32 pixels, whose bytes are their sizes repeated.
Bytes iconFile() {
    // The two sizes differ, so an image can be recognised later by its length alone, both in the
    // resources and in the text of inspect.
    const uint32_t sizes[] = {40, 72};
    // A 6-byte header, two directory entries of 16 bytes and the images: 6 + 32 + 40 + 72 = 150
    // bytes. Type 1 at byte 2 means an icon, and byte 4 holds the image count.
    Bytes f(6 + 2 * 16 + sizes[0] + sizes[1], 0);
    f[2] = 1;
    f[4] = 2;
    uint32_t offset = 6 + 2 * 16;
    for (size_t i = 0; i < 2; ++i) {
        const size_t e = 6 + 16 * i;
        // Width and height take one byte each: 16 << 0 is 16 and 16 << 1 is 32.
        f[e] = f[e + 1] = static_cast<uint8_t>(16 << i);
        f[e + 4] = 1;
        f[e + 6] = 32;
        // Size and offset are 4-byte fields, but only their low byte is written. That is enough
        // while the values stay below 256: the images start at 38 and 78. Larger images would need
        // the other bytes too.
        f[e + 8] = static_cast<uint8_t>(sizes[i]);
        f[e + 12] = static_cast<uint8_t>(offset);
        std::fill(f.begin() + offset, f.begin() + offset + sizes[i], static_cast<uint8_t>(sizes[i]));
        offset += sizes[i];
    }
    return f;
}

TEST(VersionInfo, LaysOutAndReadsBackNumbersAndTexts) {
    VersionInfo info;
    // Reading stops at the text after the third number, and the missing fourth number becomes 0.
    // In the product version below, the fifth number is dropped.
    parseVersionNumbers("2.10.3 beta", info.fileVersion);
    EXPECT_EQ(std::vector<uint16_t>(info.fileVersion, info.fileVersion + 4),
              (std::vector<uint16_t>{2, 10, 3, 0}));
    parseVersionNumbers("1.2.3.4.5", info.productVersion);
    // Bytes above 0x7F have to survive the way through UTF-16, and texts of different lengths
    // exercise the padding to 4-byte boundaries between the entries.
    info.texts = {{"ProductName", "Caf\xE9 \x80"}, {"Comments", ""}, {"CompanyName", "Odd length"}};
    const Bytes bytes = layOutVersionInfo(info);
    EXPECT_EQ(bytes.size() % 4, 0u);
    // A version resource opens with its own total length as a little-endian 16-bit number.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, static_cast<int>(bytes.size()));
    const std::optional<VersionInfo> back = readVersionInfo(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::vector<uint16_t>(back->productVersion, back->productVersion + 4),
              (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(back->texts, info.texts);
    // The cut copy still announces the full length in its first two bytes, so the reader must
    // compare that with what it was given.
    Bytes cut(bytes.begin(), bytes.begin() + 60);
    EXPECT_FALSE(readVersionInfo(cut));
}

class BuilderIdentity : public InstallerProjectTest {};

TEST_F(BuilderIdentity, InstallerAndUninstallerCarryTheVersionAndTheIcon) {
    const Bytes icon = iconFile();
    write("app.ico", std::string(icon.begin(), icon.end()));
    const Project p = project(R"([product]
name = "Viewer"
version = "3.1.4"
publisher = "Northwind"
copyright = "(c) 2026 Northwind"
icon = "app.ico"
)");
    const BuiltInstaller built = buildInstaller(p, makeStubWithResources(), BuildOptions{});
    PeLayout layout;
    PeSection setup;
    ASSERT_EQ(findSection(built.image.data(), built.image.size(), kPayloadSectionName, layout, setup),
              kSectionFound);
    // The checksum covers everything before the payload section, so it has to be taken after the
    // icon and version have been written into the image.
    EXPECT_EQ(built.header.stubChecksum, stubChecksum(built.image.data(), setup.rawOffset));
    // The uninstaller is made here in two steps: keep the bytes in front of the payload section,
    // then take that section's entry out of the table. Its resources must still be readable
    // afterwards.
    Bytes uninstaller(built.image.begin(), built.image.begin() + setup.rawOffset);
    removeSectionEntry(uninstaller, layout, setup);

    std::string problem;
    const std::vector<IconImage> images = readIconFile(icon, problem);
    ASSERT_EQ(images.size(), 2u) << problem;
    // The built image is const and the uninstaller is not, so the cast gives both pointers the one
    // type the list needs.
    for (const Bytes* file : {&built.image, static_cast<const Bytes*>(&uninstaller)}) {
        // The numeric version has four parts, so "3.1.4" gains a zero here, while the texts below
        // keep what the project wrote.
        EXPECT_EQ(peFileVersion(*file), "3.1.4.0");
        ResourceTable t;
        ASSERT_TRUE(readImageResources(*file, t).ok());
        const Resource* version =
            t.find(ResourceName::number(ResourceType::Version), ResourceName::number(1), kVersionLanguage);
        ASSERT_NE(version, nullptr);
        const std::optional<VersionInfo> info = readVersionInfo(version->data);
        ASSERT_TRUE(info);
        // FileDescription is derived from the product name, and the texts come in alphabetical
        // order of their names.
        EXPECT_EQ(info->texts,
                  (std::vector<std::pair<std::string, std::string>>{{"CompanyName", "Northwind"},
                                                                    {"FileDescription", "Viewer Setup"},
                                                                    {"FileVersion", "3.1.4"},
                                                                    {"LegalCopyright", "(c) 2026 Northwind"},
                                                                    {"ProductName", "Viewer"},
                                                                    {"ProductVersion", "3.1.4"}}));
        const Resource* group =
            t.find(ResourceName::number(ResourceType::GroupIcon), ResourceName::number(1), kNeutralLanguage);
        ASSERT_NE(group, nullptr);
        const std::vector<uint16_t> ids = iconGroupIds(group->data);
        ASSERT_EQ(ids.size(), 2u);
        // The group's identifiers follow the order of the images in the icon file, so position i
        // is compared with position i.
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(t.find(ResourceName::number(ResourceType::Icon), ResourceName::number(ids[i]),
                             kNeutralLanguage)
                          ->data,
                      images[i].data);
        // A resource that has nothing to do with icon or version must come through the rewriting.
        EXPECT_NE(t.find(ResourceName::named(u"MYDATA"), ResourceName::number(7), 0x409), nullptr);
    }

    std::ostringstream out;
    inspectInstaller(built.image, out, {});
    EXPECT_NE(out.str().find("Product version          3.1.4.0"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("LegalCopyright           \"(c) 2026 Northwind\""), std::string::npos);
    EXPECT_NE(out.str().find("Icon                     group 1: #1 40 bytes, #2 72 bytes"),
              std::string::npos);
}

TEST_F(BuilderIdentity, ANewIconReplacesTheOldGroupAndItsImages) {
    Bytes stub = makeStubWithResources();
    ResourceTable t;
    ASSERT_TRUE(readImageResources(stub, t).ok());
    const ResourceName icon = ResourceName::number(ResourceType::Icon);
    // Three old images of 8 bytes, each filled with its own number. They are stored under language
    // 0x409, not the neutral one, so the test also covers a stub whose icon has a language.
    for (uint16_t id : {1, 2, 3})
        t.set(icon, ResourceName::number(id), 0x409, Bytes(8, static_cast<uint8_t>(id)));
    IconImage old;
    t.set(ResourceName::number(ResourceType::GroupIcon), ResourceName::number(1), 0x409,
          layOutIconGroup({old, old}, {1, 2}));
    // Image 3 belongs to another group and stays.
    t.set(ResourceName::number(ResourceType::GroupIcon), ResourceName::number(9), 0x409,
          layOutIconGroup({old}, {3}));
    ASSERT_TRUE(writeImageResources(stub, t).ok());

    const Bytes file = iconFile();
    write("app.ico", std::string(file.begin(), file.end()));
    const BuiltInstaller built =
        buildInstaller(project("[product]\nname = \"A\"\nicon = \"app.ico\"\n"), stub, BuildOptions{});
    ResourceTable out;
    ASSERT_TRUE(readImageResources(built.image, out).ok());
    // The new group is found under 0x409, the language of the group it replaces.
    const Resource* group =
        out.find(ResourceName::number(ResourceType::GroupIcon), ResourceName::number(1), 0x409);
    ASSERT_NE(group, nullptr);
    // Images 1 and 2 belonged only to the replaced group, so their numbers are free and are used
    // again. Number 3 is still taken by group 9.
    EXPECT_EQ(iconGroupIds(group->data), (std::vector<uint16_t>{1, 2}));
    // The new image 1 has 40 bytes where the old one had 8, which shows that the data was replaced
    // and not just the group.
    EXPECT_EQ(out.find(icon, ResourceName::number(1), 0x409)->data.size(), 40u);
    EXPECT_EQ(out.find(icon, ResourceName::number(3), 0x409)->data, Bytes(8, 3));
}

TEST_F(BuilderIdentity, ABadIconNamesFileLineAndKey) {
    Bytes icon = iconFile();
    // The offset changes from 38 to 240, beyond the file's 150 bytes.
    icon[6 + 12] = 0xF0;  // the first image's offset points past the end
    write("bad.ico", std::string(icon.begin(), icon.end()));
    write("text.ico", "not an icon");
    const std::pair<const char*, const char*> cases[] = {
        {"bad.ico", "project.toml:3: product.icon: \"bad.ico\" is an icon file whose image 1 lies outside"},
        {"text.ico", "project.toml:3: product.icon: \"text.ico\" is not an icon file"},
        {"gone.ico", "project.toml:3: product.icon: cannot read"},
    };
    for (const auto& [name, expected] : cases) {
        std::string message = "no error";
        try {
            project(std::string("[product]\nname = \"A\"\nicon = \"") + name + "\"\n");
        } catch (const BuildError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    // A stub without resources cannot take the icon.
    const Bytes good = iconFile();
    write("app.ico", std::string(good.begin(), good.end()));
    // The same project text builds in the test before this one, so the error comes from the stub
    // and not from the project.
    EXPECT_THROW(
        buildInstaller(project("[product]\nname = \"A\"\nicon = \"app.ico\"\n"), makeStub(), BuildOptions{}),
        BuildError);
}

}  // namespace
}  // namespace halvorn::builder
