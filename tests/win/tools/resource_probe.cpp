// Prints the size of a bitmap resource of a program file as the system loads it, for end-to-end
// tests of the installers the builder writes:
//
//   resource_probe.exe FILE ID      ->  bitmap=WIDTHxHEIGHT
//
// Exit code 1 when the file cannot be mapped or has no such bitmap, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>

#include "platform/module_resources.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: resource_probe FILE BITMAP_ID\n", stderr);
        return 2;
    }
    halvorn::platform::BitmapShape shape;
    if (!halvorn::platform::bitmapResourceShape(argv[1], std::atoi(argv[2]), shape)) return 1;
    std::printf("bitmap=%dx%d\n", shape.width, shape.height);
    return 0;
}
