// Small helpers shared by the Windows tests: programs built beside the test program, scratch
// folders, and running a program to its exit code.
#pragma once

#include <gtest/gtest.h>
#include <process.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/string.h"
#include "platform/process.h"
#include "platform/system_paths.h"

namespace halvorn::test {

// A program or file built beside this test program.
inline String besideTestProgram(const char* name) {
    String self;
    EXPECT_TRUE(platform::programPath(self));
    return self.substr(0, self.findLast('\\') + 1) + name;
}

// A fresh folder in the temporary folder, removed again at the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = platform::tempDirectory() + "\\hvs-" + tag + "-" + String::fromInt(_getpid()) + "-" +
                info->name();
        std::filesystem::remove_all(path_.c_str());
        std::filesystem::create_directories(path_.c_str());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_.c_str(), ignored);
    }
    const String& path() const { return path_; }
    String operator/(const char* name) const { return path_ + "\\" + name; }

private:
    String path_;
};

inline std::string readWholeFile(const String& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const String& path) { return std::filesystem::exists(path.c_str()); }

// Runs a program with its arguments (each quoted) and returns its exit code; -1 when it cannot start.
inline int64_t runProgram(const String& program, std::initializer_list<String> arguments) {
    String line = String("\"") + program + "\"";
    for (const String& a : arguments) line.append(" \"").append(a).append("\"");
    uint32_t code = 0;
    if (!platform::runAndWait(program.c_str(), line.c_str(), code)) return -1;
    return code;
}

// Sets an environment variable for the test's duration (children inherit it).
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        had_ = platform::environmentVariable(name, old_);
        platform::setEnvironmentVariable(name, value);
    }
    ~ScopedEnvironment() { platform::setEnvironmentVariable(name_, had_ ? old_.c_str() : nullptr); }

private:
    const char* name_;
    bool had_ = false;
    String old_;
};

// Another process (tools/hold_file) holds a file open without sharing until this is destroyed.
class HeldFile {
public:
    HeldFile(const String& file, const String& marker) : marker_(marker) {
        const String tool = besideTestProgram("hold_file.exe");
        const String fileArgument = String("\"") + file + "\"";
        const String markerArgument = String("\"") + marker + "\"";
        process_ = _spawnl(_P_NOWAIT, tool.c_str(), tool.c_str(), fileArgument.c_str(),
                           markerArgument.c_str(), "20000", nullptr);
        EXPECT_NE(process_, -1) << tool.c_str();
        for (int waited = 0; process_ != -1 && waited < 20000 && !exists(marker_); waited += 10)
            platform::sleepMs(10);
        EXPECT_TRUE(exists(marker_)) << "the holder did not start";
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void release() {
        std::error_code ignored;
        std::filesystem::remove(marker_.c_str(), ignored);
        int status = 0;
        if (process_ != -1) _cwait(&status, process_, 0);
        process_ = -1;
    }

private:
    String marker_;
    intptr_t process_ = -1;
};

}  // namespace halvorn::test
