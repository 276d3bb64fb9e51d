// Writes the button movie of tests/support/ButtonMovie.h to the given path,
// for the end-to-end check of the real program.
#include <cstdio>
#include <fstream>

#include "tests/support/ButtonMovie.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.swf\n", argv[0]);
        return 2;
    }
    const swftest::Bytes bytes = swftest::buttonMovie();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
