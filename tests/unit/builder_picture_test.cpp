// The project's `[wizard] picture`: bitmap resource 2 of the stub replaced before the payload goes
// in, so the stub checksum, the PE checksum and the uninstaller image all carry the new picture.
#include <gtest/gtest.h>

#include "bitmap_fixture.h"
#include "builder/build_error.h"
#include "builder/installer_writer.h"
#include "format/payload_header.h"
#include "format/pe_resources.h"
#include "resource_fixture.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Dib;

class BuilderWizardPicture : public InstallerProjectTest {};

// Follows one picture through a whole build: project text to parsed picture, to rewritten stub
// resource, to both checksums and the uninstaller image.
TEST_F(BuilderWizardPicture, ThePictureReplacesBitmapTwoBeforeThePayload) {
    const Dib side(33, 65, 24);
    // The file has to be on disk before project() runs, because the parsed project already holds
    // the picture's bytes, not its path.
    write("side.bmp", side.fileString().std());
    const Project p = project("[product]\nname = \"A\"\n[wizard]\npicture = \"side.bmp\"\n");
    EXPECT_EQ(p.wizardPicture, side.string()) << "the file header is dropped";
    const BuiltInstaller built = buildInstaller(p, makeStubWithResources(), BuildOptions{});
    const Bytes& image = built.image;

    PeLayout layout;
    PeSection setup;
    ASSERT_EQ(findSection(image.data(), image.size(), kPayloadSectionName, layout, setup), kSectionFound);
    // The stub checksum covers the bytes from 0 up to the payload section's raw offset. It matches
    // only if it was taken after the picture went in.
    EXPECT_EQ(built.header.stubChecksum, stubChecksum(image.data(), setup.rawOffset));
    EXPECT_EQ(getU32(image, kPe + pe::kCheckSum),
              peChecksum(image.data(), image.size(), kPe + pe::kCheckSum));

    // Both languages the stub carries the picture in, and nothing else changed; the uninstaller
    // (the installer without its payload) shows the same picture.
    Bytes uninstaller(image.begin(), image.begin() + setup.rawOffset);
    // Cutting the image at rawOffset drops the payload bytes but leaves their section in the
    // header. The entry has to go too, or the header would describe data past the end of the file.
    removeSectionEntry(uninstaller, layout, setup);
    // A braced list in a range-for needs one element type. &image is already const Bytes*, so
    // &uninstaller is cast to match.
    for (const Bytes* file : {&image, static_cast<const Bytes*>(&uninstaller)}) {
        ResourceTable t;
        ASSERT_TRUE(readImageResources(*file, t).ok());
        ASSERT_EQ(t.resources().size(), 4u) << "the stub's three and the version resource";
        for (uint16_t language : {0x407, 0x409})
            EXPECT_EQ(
                t.find(ResourceName::number(ResourceType::Bitmap), ResourceName::number(2), language)->data,
                side.bytes());
        // This resource has nothing to do with the picture, so its unchanged bytes show that the
        // rewrite keeps what it does not replace.
        EXPECT_EQ(t.find(ResourceName::named(u"MYDATA"), ResourceName::number(7), 0x409)->data,
                  Bytes({'h', 'e', 'l', 'l', 'o'}));
    }
}

TEST_F(BuilderWizardPicture, AStubWithoutThePictureGetsOneForEveryLanguage) {
    const Dib side(4, 4, 8);
    write("side.bmp", side.fileString().std());
    Bytes stub = makeStubWithResources();
    ResourceTable t;
    ASSERT_TRUE(readImageResources(stub, t).ok());
    // Both language entries go, so the builder finds no bitmap 2 whose languages it could take
    // over.
    t.remove(ResourceName::number(ResourceType::Bitmap), ResourceName::number(2), 0x407);
    t.remove(ResourceName::number(ResourceType::Bitmap), ResourceName::number(2), 0x409);
    ASSERT_TRUE(writeImageResources(stub, t).ok());
    const BuiltInstaller built = buildInstaller(
        project("[product]\nname = \"A\"\n[wizard]\npicture = \"side.bmp\"\n"), stub, BuildOptions{});
    ResourceTable out;
    ASSERT_TRUE(readImageResources(built.image, out).ok());
    // Comparing the whole list shows that one neutral entry is added and that neither 0x407 nor
    // 0x409 comes back.
    EXPECT_EQ(out.languagesOf(ResourceName::number(ResourceType::Bitmap), ResourceName::number(2)),
              std::vector<uint16_t>{kNeutralLanguage});
}

TEST_F(BuilderWizardPicture, ProblemsNameFileLineAndKey) {
    write("side.bmp", Dib(4, 4, 24).fileString().std());
    // The length is given explicitly: the eight bytes of the PNG signature plus four dots. There
    // is no real picture behind the signature, so the refusal rests on the first bytes.
    write("side.png", std::string("\x89PNG\r\n\x1a\n....", 12));
    const std::string head = "[product]\nname = \"A\"\n[wizard]\n";
    Bytes signedStub = makeStubWithResources();
    // Data directory entries are eight bytes each, so 4 * 8 reaches entry 4, the certificate
    // table. A nonzero address there is enough for the stub to count as signed; no certificate is
    // added.
    putU32(signedStub, kDirectory + 4 * 8, 0x1000);
    struct Case {
        std::string keys;
        Bytes stub;
        std::string expected;
    };
    const Case cases[] = {
        {"picture = \"side.png\"", makeStubWithResources(),
         "project.toml:4: wizard.picture: \"side.png\" is a PNG picture"},
        {"picture = \"gone.bmp\"", makeStubWithResources(), "project.toml:4: wizard.picture: cannot read"},
        {"picture = \"side.bmp\"", makeStub(),
         "project.toml:4: wizard.picture: the stub's resources cannot be rewritten: it has no resource "
         "section"},
        {"picture = \"side.bmp\"", signedStub,
         "project.toml:4: wizard.picture: the stub's resources cannot be rewritten: it is signed"},
    };
    for (const Case& c : cases) {
        // Stays as it is when nothing is thrown, so a missing refusal fails the search below and
        // shows up in the output.
        std::string message = "no error";
        try {
            // Parsing and building share the try block, so a case passes whichever of the two
            // steps raises the error.
            buildInstaller(project(head + c.keys + "\n"), c.stub, BuildOptions{});
        } catch (const BuildError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace halvorn::builder
