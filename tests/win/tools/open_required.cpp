// Opens a file that must exist with the Required flag; used to watch the fatal path end the process.
//   open_required FILE STDERR_FILE
// Standard error goes to STDERR_FILE so the test can read what the fatal path wrote.
#include <cstdio>

#include "system/file.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (!std::freopen(argv[2], "wb", stderr)) return 3;
    halvorn::File file;
    file.open(argv[1], halvorn::File::OpenExisting | halvorn::File::Required);
    return 0;
}
