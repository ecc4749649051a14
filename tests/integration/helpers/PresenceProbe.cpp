// Prints "running 1" when IsProcessRunning(argv[1]) is true, else "running 0".
#include "Helpers.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("running %d\n", IsProcessRunning(argv[1]) ? 1 : 0);
    return 0;
}
