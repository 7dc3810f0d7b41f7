// Holds a file open without sharing so that tests can see how others are locked out.
//   hold_file FILE MARKER MAX_MS
// Creates MARKER once FILE is held, and lets go when MARKER is deleted or after MAX_MS.
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "system/file.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    halvorn::File held;
    if (held.open(argv[1], halvorn::File::OpenOrCreate) != halvorn::FileErrorCode::Success) return 3;
    halvorn::File marker;
    if (marker.open(argv[2], halvorn::File::CreateAlways | halvorn::File::CloseAfterOpen) !=
        halvorn::FileErrorCode::Success)
        return 4;
    const int maxMs = std::atoi(argv[3]);
    for (int waited = 0; waited < maxMs && halvorn::fileExists(argv[2]); waited += 20)
        halvorn::platform::sleepMs(20);
    return 0;
}
