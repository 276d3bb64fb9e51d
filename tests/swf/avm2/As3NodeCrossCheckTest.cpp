// Number conversions the language shares with JavaScript, checked against
// node on many values when node is installed (skipped otherwise): number to
// text, and the int and uint wraps.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "swf/avm2/Conversions.h"

namespace {

// Runs `node -e 0` through the shell with all output discarded. Only a zero exit status counts as
// available, so a missing node or a failing shell both make the tests skip rather than fail.
bool nodeAvailable() { return std::system("node -e 0 >/dev/null 2>&1") == 0; }

// Doubles of every exponent range: random bit patterns, integers, short
// decimals and values near the edges of the int and uint ranges.
std::vector<double> crossCheckNumbers() {
    // The fixed seed gives the same number list on every run, so a mismatch seen once can be
    // reproduced.
    std::mt19937_64 random(12345);
    std::vector<double> out;
    for (int i = 0; i < 1500; ++i) {
        // Reading 64 random bits as a double covers every exponent, subnormals included, and some
        // patterns come out as infinities or NaN.
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out.push_back(d);
    }
    // `random() % 20000000000` gives 0 to 19999999999, so these integers span about -1e10 to 1e10,
    // far past both 32-bit ranges. For example, -1e10 wraps to uint 2884901888 and int
    // -1410065408.
    for (int i = 0; i < 300; ++i) out.push_back(double(int64_t(random() % 20000000000ull) - 10000000000ll));
    // These are decimals in [-1000, 1000] with up to three fraction digits, such as (1000001 -
    // 1000000) / 1000 = 0.001. Such values are not exact in binary, so they test the shortest form
    // that reads back.
    for (int i = 0; i < 300; ++i) out.push_back(double(int64_t(random() % 2000001) - 1000000) / 1000.0);
    // The int and uint limits and one past each, a fraction beyond 2^32, and 1e21 and 1e-7, where
    // printing switches to exponent form. The literal 9007199254740993 rounds to 2^53. The value
    // -0 prints as "0".
    for (double edge : {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0, 4294967296.0,
                        4294967297.5, -0.5, 1e21, 1e-7, 9007199254740993.0, -0.0})
        out.push_back(edge);
    return out;
}

}  // namespace

TEST(As3NodeCrossCheck, NumberTextAndIntegerWrapsMatchJavaScript) {
    if (!nodeAvailable()) GTEST_SKIP() << "node is not installed";
    const std::vector<double> numbers = crossCheckNumbers();
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running in parallel from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("quorvi-node-check-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // Each double is written as its 16 hex digits, most significant first, which is the order
        // `readDoubleBE` reads. Node therefore gets exactly the same bits, NaN patterns and -0
        // included. Closing both streams at the end of this block flushes them before node runs.
        std::ofstream in(dir / "numbers.txt");
        for (double d : numbers) {
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            // Sixteen hex digits plus the terminating NUL.
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
            in << hex << '\n';
        }
        // Node prints `String(x)`, `x | 0` and `x >>> 0` separated by spaces, the same layout
        // built on our side below.
        std::ofstream script(dir / "check.js");
        script << "const lines = require('fs').readFileSync(process.argv[2], 'utf8').trim().split('\\n');\n"
                  "for (const h of lines) {\n"
                  "  const x = Buffer.from(h, 'hex').readDoubleBE(0);\n"
                  "  console.log(String(x) + ' ' + (x | 0) + ' ' + (x >>> 0));\n"
                  "}\n";
    }
    const std::string command = "node " + (dir / "check.js").string() + " " + (dir / "numbers.txt").string() + " > " +
                                (dir / "out.txt").string();
    // ASSERT stops the test here if node fails, so an empty or partial output file is never
    // compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    std::string line;
    size_t i = 0, mismatches = 0;
    // Lines are read in step with the numbers. The bound on `i` keeps extra output lines from
    // indexing past the vector.
    while (std::getline(out, line) && i < numbers.size()) {
        const double d = numbers[i++];
        std::ostringstream ours;
        ours << swf::avm2::numberToString(d) << ' ' << swf::avm2::doubleToInt32(d) << ' '
             << swf::avm2::doubleToUInt32(d);
        // Every mismatch is counted, but only the first ten are reported in full.
        if (ours.str() != line && ++mismatches <= 10) ADD_FAILURE() << "node: " << line << "\nours: " << ours.str();
    }
    // If `i` falls short of the size, node's output ended early.
    EXPECT_EQ(i, numbers.size());
    EXPECT_EQ(mismatches, 0u);
    fs::remove_all(dir);
}

TEST(As3NodeCrossCheck, TextReadsAsTheSameNumberAsInJavaScript) {
    if (!nodeAvailable()) GTEST_SKIP() << "node is not installed";
    // Strings built from the pieces of numeric literals (ASCII white space
    // only, and no 0b/0o prefixes: those are later additions to JavaScript).
    const char* const pieces[] = {" ", "\t", "\n", "+", "-", "0", "1", "7", "9", ".", "e", "E", "x", "X",
                                  "f", "A", "Infinity", "00", "e+", "e-", "0x", "5", "12345678901234567890"};
    // The fixed seed gives the same texts on every run.
    std::mt19937 random(777);
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        // Zero to five pieces are drawn, so some texts are empty. An empty text must read as 0 on
        // both sides.
        const int count = int(random() % 6);
        // Pieces are joined at random, for example "0x" + "f" + "A" makes "0xfA", which reads as
        // 250.
        for (int k = 0; k < count; ++k) s += pieces[random() % std::size(pieces)];
        texts.push_back(s);
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quorvi-node-text-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // Each text is written as hex of its bytes, so spaces, tabs and newlines inside a text
        // cannot break the one-text-per-line format.
        std::ofstream in(dir / "texts.txt");
        for (const std::string& s : texts) {
            for (unsigned char c : s) {
                // Two hex digits plus the terminating NUL.
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", c);
                in << hex;
            }
            in << "-\n";  // a marker, so an empty text still makes a line
        }
        std::ofstream script(dir / "check.js");
        // Splitting on newlines leaves a trailing empty string, and the `endsWith('-')` check
        // drops it. The `latin1` decoding turns each byte into one character, matching the bytes
        // written here.
        script << "const lines = require('fs').readFileSync(process.argv[2], 'utf8').split('\\n');\n"
                  "for (const h of lines) {\n"
                  "  if (!h.endsWith('-')) continue;\n"
                  "  console.log(String(Number(Buffer.from(h.slice(0, -1), 'hex').toString('latin1'))));\n"
                  "}\n";
    }
    const std::string command = "node " + (dir / "check.js").string() + " " + (dir / "texts.txt").string() + " > " +
                                (dir / "out.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    std::string line;
    size_t i = 0, mismatches = 0;
    while (std::getline(out, line) && i < texts.size()) {
        const std::string& text = texts[i++];
        // The two sides are compared as printed text, not as doubles, so NaN matches NaN through
        // its "NaN" text.
        const std::string ours = swf::avm2::numberToString(swf::avm2::stringToNumber(text));
        if (ours != line && ++mismatches <= 10) ADD_FAILURE() << "text [" << text << "] node: " << line << " ours: " << ours;
    }
    EXPECT_EQ(i, texts.size());
    EXPECT_EQ(mismatches, 0u);
    fs::remove_all(dir);
}
