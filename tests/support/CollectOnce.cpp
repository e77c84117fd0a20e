// kronodex_collect_once HOST PORT FILE KIND: one collection by the clock library
// beside it, its answer as the exit status. A process of its own, so that a
// test can trace what the library does on disk and on the line.

#include "dll1510/Kronodex.h"

int main(int argc, char **argv)
{
    if (argc != 5)
        return 255;
    return coletaMarcacao(argv[1], argv[2], argv[3], argv[4]);
}
