// Crashes on purpose with the crash handler installed; the handler writes its report to the file
// named by the first argument. The second argument picks the crash: "write0" writes to address 0,
// "breakpoint" raises a breakpoint exception, "deep" writes to address 0 from 200 nested calls.
#include <cstring>

#include "core/memory_stream.h"
#include "platform/crash_handler.h"
#include "platform/process.h"

namespace {

const char* g_reportPath = "";

long writeReport(const halvorn::CrashRecord& record, void*) {
    halvorn::MemoryWriteStream out;
    halvorn::platform::writeCrashReport(record, out);
    halvorn::platform::appendToFile(g_reportPath, out.text().data(), out.text().length());
    halvorn::platform::exitProcess(3);
}

volatile int* volatile g_null = nullptr;

int nested(int depth);
// Called through a volatile pointer so that the compiler keeps every level as a real frame.
int (*volatile g_nested)(int) = nested;

int nested(int depth) {
    volatile char frame[32];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) {
        *g_null = 1;
        return frame[0];
    }
    return g_nested(depth - 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_reportPath = argv[1];
    halvorn::platform::installCrashHandler(&writeReport);
    if (std::strcmp(argv[2], "breakpoint") == 0) asm volatile("int3");
    if (std::strcmp(argv[2], "deep") == 0) return nested(200);
    *g_null = 1;
    return 0;
}
