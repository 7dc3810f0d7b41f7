// The stub's entry: harden DLL loading before anything else can load one, then run the installer.
#include "platform/library.h"
#include "platform/process.h"
#include "stub/installer_main.h"

int main() {
    halvorn::platform::hardenDllSearch();
    const halvorn::String tail = halvorn::platform::commandLineTail();
    halvorn::InstallerMain(halvorn::platform::moduleInstance(), tail.c_str());
}
