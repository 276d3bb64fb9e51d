// Writes test inputs into the fuzz seed folder (see FuzzSeedSink.h).
#include "tests/support/FuzzSeedSink.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace swftest {

void keepFuzzSeed(std::string_view kind, std::span<const uint8_t> bytes) {
    static const char* const folder = std::getenv("QUORVI_FUZZ_SEED_DIR");
    if (!folder || !*folder || bytes.empty() || bytes.size() > kMaxFuzzSeedBytes) return;
    // FNV-1a names equal inputs alike, so each is kept once however many tests build it.
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::path(folder) / kind;
    const fs::path file = dir / name;
    if (fs::exists(file, ec)) return;
    fs::create_directories(dir, ec);
    // Tests run in parallel processes: each writes a file of its own and renames
    // it into place, so a reader never sees half an input.
    const fs::path temp = dir / (std::string(name) + ".tmp" + std::to_string(getpid()));
    {
        std::ofstream out(temp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
}

}  // namespace swftest
