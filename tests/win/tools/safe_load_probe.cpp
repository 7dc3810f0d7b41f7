// Loads version.dll the way the stub loads every non-imported system DLL ("safe"), or by bare name
// as careless programs do ("unsafe"), so that a test can show which one a planted copy catches.
#include <cstring>

#include "platform/library.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    const bool safe = argc > 1 && std::strcmp(argv[1], "safe") == 0;
    if (safe) {
        halvorn::platform::hardenDllSearch();
        return halvorn::platform::systemFunction("version.dll", "GetFileVersionInfoSizeA") ? 0 : 2;
    }
    return halvorn::platform::loadLibraryByBareName("version.dll") ? 0 : 2;
}
