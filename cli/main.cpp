// trelvox: frame-by-frame analysis of DV transfers.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc <= 1) {
        std::fputs("Usage: \"trelvox [-Options...] FileName1 [Filename2...]\"\n"
                   "\"trelvox --Help\" for displaying more information\n",
                   stdout);
        return 0;
    }
    return 0;
}
