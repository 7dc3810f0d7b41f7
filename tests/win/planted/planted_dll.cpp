// A DLL planted beside a program under a system DLL's name: when it is loaded it leaves a marker
// file (named by HALVORN_PLANTED_MARKER), which the safe-loading tests look for.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((dllexport)) int __stdcall DllMain(void*, unsigned long reason, void*) {
    if (reason == 1) {  // process attach
        if (const char* marker = std::getenv("HALVORN_PLANTED_MARKER")) {
            if (std::FILE* f = std::fopen(marker, "wb")) {
                std::fputs("planted DLL loaded\n", f);
                std::fclose(f);
            }
        }
    }
    return 1;
}

// The names a program might look up in the real DLL.
extern "C" __attribute__((dllexport)) unsigned long __stdcall GetFileVersionInfoSizeA(const char*, unsigned long*) {
    return 0;
}
