// Shared by the tests that build whole installers: a stub image laid out like the real one, and a
// project folder in the temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/project.h"
#include "format/pe_image.h"

namespace halvorn::builder {

constexpr uint32_t kPe = 0x80;
constexpr uint32_t kTable = kPe + 0x18 + 0xF0;

// A PE32+ program laid out the way the linker lays out the stub: 0x400 bytes of headers, then
// `sections` sections of 0x200 bytes each, file alignment 0x200, section alignment 0x1000.
inline std::vector<uint8_t> makeStub(uint16_t sections = 4) {
    std::vector<uint8_t> b(0x400 + 0x200 * sections, 0);
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, pe::kPeOffsetField, kPe);
    putU32(b, kPe, 0x00004550);
    putU16(b, kPe + pe::kMachine, 0x8664);
    putU16(b, kPe + pe::kSectionCount, sections);
    putU16(b, kPe + pe::kOptionalHeaderSize, 0xF0);
    putU16(b, kPe + pe::kMagic, pe::kMagicPe32Plus);
    putU32(b, kPe + pe::kSizeOfInitializedData, 0x200 * sections);
    putU32(b, kPe + pe::kSectionAlignment, 0x1000);
    putU32(b, kPe + pe::kFileAlignment, 0x200);
    putU32(b, kPe + pe::kSizeOfImage, 0x1000 * (sections + 1));
    putU32(b, kPe + pe::kSizeOfHeaders, 0x400);
    putU32(b, kPe + pe::kDataDirectoriesPe32Plus - 4, 16);
    for (uint32_t i = 0; i < sections; ++i) {
        const uint32_t e = kTable + i * pe::kSectionEntrySize;
        b[e] = '.';
        b[e + 1] = static_cast<uint8_t>('a' + i);
        putU32(b, e + pe::kSectionVirtualSize, 0x180);
        putU32(b, e + pe::kSectionVirtualAddress, 0x1000 * (i + 1));
        putU32(b, e + pe::kSectionRawSize, 0x200);
        putU32(b, e + pe::kSectionRawOffset, 0x400 + 0x200 * i);
        for (uint32_t k = 0; k < 0x200; ++k) b[0x400 + 0x200 * i + k] = static_cast<uint8_t>(i * 31 + k);
    }
    return b;
}

// A project folder in the temporary folder, removed again by the fixture.
class InstallerProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("halvorn-" + std::string(test->test_suite_name()) + "-" + test->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "files");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    Project project(const std::string& toml) {
        write("project.toml", toml);
        return loadProject(dir_ / "project.toml");
    }
    std::filesystem::path dir_;
};

}  // namespace halvorn::builder
