// File header, compression variants, frame counting and load errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using formattest::load;
using swf::Compression;
using swf::LoadErrorKind;

namespace {

// Builds a movie with two ShowFrame tags and a label on the second frame. The stage is 320 by 240
// pixels, the rate 29.97 and the background a fixed colour, so every header field has a known
// value to check.
MovieBuilder twoFrameMovie(uint8_t version) {
    MovieBuilder mb;
    mb.version(version).stageSizePixels(320, 240).frameRate(29.97).background({10, 20, 30, 255});
    mb.add(showFrame()).add(frameLabel("second")).add(showFrame());
    return mb;
}

}  // namespace

// The parameter pairs a compression mode with a version byte, so each header field is checked for
// each combination.
class EveryVersionAndCompression : public ::testing::TestWithParam<std::tuple<Compression, int>> {};

TEST_P(EveryVersionAndCompression, HeaderFieldsAndFrames) {
    const auto [compression, version] = GetParam();
    const Bytes file = twoFrameMovie(static_cast<uint8_t>(version)).build(compression);
    // `load` calls `swf::loadMovie` with default options.
    auto r = load(file);
    ASSERT_TRUE(r.ok()) << r.detail;
    const auto& h = r.movie->header;
    EXPECT_EQ(h.compression, compression);
    EXPECT_EQ(h.version, version);
    // The stage size is stored in twips, 20 per pixel, in the order xMin, xMax, yMin, yMax. So 320
    // pixels becomes 6400 and 240 becomes 4800.
    EXPECT_EQ(h.frameSize, (swf::Rect{0, 320 * 20, 0, 240 * 20}));
    // The SWF frame rate is an 8.8 fixed-point value, so 29.97 can only be held to within 1/256.
    EXPECT_NEAR(h.frameRate, 29.97, 1.0 / 256);
    EXPECT_EQ(h.headerFrameCount, 2);
    EXPECT_EQ(r.movie->timeline.frames.size(), 2u);
    EXPECT_EQ(r.movie->timeline.frames[1].label, "second");
    EXPECT_TRUE(r.movie->hasBackgroundColor);
    EXPECT_EQ(r.movie->backgroundColor, (swf::Rgba{10, 20, 30, 255}));
    EXPECT_FALSE(r.movie->truncated);
    EXPECT_TRUE(r.movie->diagnostics.empty());
}

// Range(0, 256) covers every version byte from 0 to 255. With three compressions that makes 768
// instances, so no version value may be rejected or mistaken for another.
INSTANTIATE_TEST_SUITE_P(AllVersionBytes, EveryVersionAndCompression,
                         ::testing::Combine(::testing::Values(Compression::None, Compression::Zlib, Compression::Lzma),
                                            ::testing::Range(0, 256)));

TEST(MovieHeader, SignatureIsKept) {
    // Zlib output must keep its "CWS" signature in the header rather than being reported under
    // another one.
    auto r = load(twoFrameMovie(6).build(Compression::Zlib));
    ASSERT_TRUE(r.ok());
    EXPECT_STREQ(r.movie->header.signature, "CWS");
}

TEST(MovieHeader, FramesComeFromShowFrameNotTheHeaderCount) {
    // The declared count is stored as written, even 0 or 65535. The frame list is still built only
    // from the two ShowFrame tags.
    for (uint16_t declared : {0, 1, 7, 65535}) {
        auto r = load(twoFrameMovie(8).headerFrameCount(declared).build());
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.movie->header.headerFrameCount, declared);
        EXPECT_EQ(r.movie->timeline.frames.size(), 2u) << declared;
    }
}

// Tags after the final ShowFrame still form a frame, so one ShowFrame plus a trailing command
// gives two frames.
TEST(MovieHeader, LastFrameWithoutShowFrameStillCounts) {
    MovieBuilder mb;
    mb.add(showFrame()).add(removeObject2(1));  // commands after the last ShowFrame
    auto r = load(mb.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 2u);
}

// A body with no tags at all still gives one empty frame, and the movie is not marked truncated.
TEST(MovieHeader, MovieWithoutTagsHasOneEmptyFrame) {
    auto r = load(MovieBuilder().build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 1u);
    EXPECT_FALSE(r.movie->truncated);
}

// A rate of zero is stored unchanged rather than being replaced by a default.
TEST(MovieHeader, ZeroFrameRateIsKept) {
    auto r = load(MovieBuilder().frameRate(0).build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->header.frameRate, 0.0);
}

// Declared lengths of 0, 9 and 100000000 do not match the real size. For every compression the
// loader still reads the real body and finds both frames.
TEST(MovieHeader, WrongDeclaredLengthIsTolerated) {
    for (Compression c : {Compression::None, Compression::Zlib, Compression::Lzma})
        for (uint32_t declared : {0u, 9u, 100000000u}) {
            auto r = load(twoFrameMovie(9).declaredLength(declared).build(c));
            ASSERT_TRUE(r.ok()) << r.detail;
            EXPECT_EQ(r.movie->timeline.frames.size(), 2u);
        }
}

// One row of the error table: a label for failure messages, the input bytes and the error kind
// expected.
struct ErrorCase {
    const char* name;
    Bytes bytes;
    LoadErrorKind expected;
};

static Bytes corruptZlib() {
    Bytes b = twoFrameMovie(8).build(Compression::Zlib);
    // The first 8 bytes (signature, version and declared length) stay intact. Every byte of the
    // compressed stream after them is overwritten, so zlib decoding must fail.
    for (size_t i = 8; i < b.size(); ++i) b[i] = 0xA5;
    return b;
}

static Bytes corruptLzma() {
    Bytes b = twoFrameMovie(13).build(Compression::Lzma);
    // Index 12 follows the 8-byte header and the 4-byte compressed length of an LZMA SWF.
    b[12] = 0xFF;  // properties byte out of range
    return b;
}

TEST(LoadErrors, Table) {
    const Bytes good = twoFrameMovie(8).build();
    // Inputs too short to hold a signature, or with an unknown signature (including lowercase),
    // give NotSwf. Once the signature is recognised, missing or damaged data gives Corrupt
    // instead, as in "header only" and the cuts at 8 and 10 bytes.
    const ErrorCase cases[] = {
        {"empty", {}, LoadErrorKind::NotSwf},
        {"two bytes", {'F', 'W'}, LoadErrorKind::NotSwf},
        {"png signature", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0}, LoadErrorKind::NotSwf},
        {"lowercase", {'f', 'w', 's', 8, 20, 0, 0, 0}, LoadErrorKind::NotSwf},
        {"header only", {'F', 'W', 'S', 8}, LoadErrorKind::Corrupt},
        {"no movie header", truncated(good, 8), LoadErrorKind::Corrupt},
        {"cut inside rect", truncated(good, 10), LoadErrorKind::Corrupt},
        {"corrupt zlib", corruptZlib(), LoadErrorKind::Corrupt},
        {"zlib with no data", {'C', 'W', 'S', 8, 100, 0, 0, 0}, LoadErrorKind::Corrupt},
        {"corrupt lzma", corruptLzma(), LoadErrorKind::Corrupt},
        {"lzma without properties", {'Z', 'W', 'S', 13, 100, 0, 0, 0, 5, 0, 0, 0}, LoadErrorKind::Corrupt},
    };
    // Every case must fail with exactly the expected kind and a non-empty detail text.
    for (const auto& c : cases) {
        auto r = load(c.bytes);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error, c.expected) << c.name;
        EXPECT_FALSE(r.detail.empty()) << c.name;
    }
}

// The 5000-byte tag alone exceeds the 1000-byte cap, and the cap is enforced even for uncompressed
// files. The 100000-byte cap then shows the same movie loads when allowed.
TEST(LoadErrors, SizeCapAppliesToEveryCompression) {
    MovieBuilder mb;
    mb.add(rawTag(200, Bytes(5000, 0x11))).add(showFrame());
    swf::LoadOptions small;
    small.maxDecompressedBytes = 1000;
    for (Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        auto r = load(mb.build(c), small);
        EXPECT_EQ(r.error, LoadErrorKind::TooLarge) << static_cast<int>(c);
        swf::LoadOptions big;
        big.maxDecompressedBytes = 100000;
        EXPECT_TRUE(load(mb.build(c), big).ok());
    }
}

// `body()` gives the decompressed size of the movie.
TEST(LoadErrors, ExactlyAtTheCapLoads) {
    const Bytes file = twoFrameMovie(8).build(Compression::Zlib);
    const uint64_t body = twoFrameMovie(8).body().size();
    swf::LoadOptions o;
    // The cap is inclusive: a body exactly as large as the cap loads, and one byte less gives
    // TooLarge.
    o.maxDecompressedBytes = body;
    EXPECT_TRUE(load(file, o).ok());
    o.maxDecompressedBytes = body - 1;
    EXPECT_EQ(load(file, o).error, LoadErrorKind::TooLarge);
}

// Fifty frames, each holding a 300-byte tag, make a long compressed stream. Cutting the file in
// half must keep the frames decoded so far, mark the movie truncated, and yield more than one but
// fewer than 50 frames.
TEST(LoadErrors, CompressedStreamCutShortKeepsWhatItHas) {
    MovieBuilder mb;
    for (int i = 0; i < 50; ++i) mb.add(rawTag(200, Bytes(300, static_cast<uint8_t>(i)))).add(showFrame());
    for (Compression c : {Compression::Zlib, Compression::Lzma}) {
        const Bytes full = mb.build(c);
        auto r = load(truncated(full, full.size() / 2));
        ASSERT_TRUE(r.ok()) << r.detail;
        EXPECT_TRUE(r.movie->truncated);
        EXPECT_GT(r.movie->timeline.frames.size(), 1u);
        EXPECT_LT(r.movie->timeline.frames.size(), 50u);
    }
}

// Each test process gets its own temporary directory named after its process id. SetUp creates it
// and TearDown removes it with everything inside.
class LoadFile : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quorvi-format-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(LoadFile, ReadsFromDisk) {
    const auto path = dir / "movie.swf";
    const Bytes file = twoFrameMovie(10).build(Compression::Zlib);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    auto r = swf::loadMovieFile(path.string());
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(r.movie->timeline.frames.size(), 2u);
}

TEST_F(LoadFile, Errors) {
    // An empty path and a missing file both give FileNotFound. A directory gives Unreadable. Text
    // and a zero-length file are read but give NotSwf, matching the in-memory empty case.
    EXPECT_EQ(swf::loadMovieFile("").error, LoadErrorKind::FileNotFound);
    EXPECT_EQ(swf::loadMovieFile((dir / "missing.swf").string()).error, LoadErrorKind::FileNotFound);
    EXPECT_EQ(swf::loadMovieFile(dir.string()).error, LoadErrorKind::Unreadable);
    const auto text = dir / "notes.swf";
    std::ofstream(text) << "hello";
    EXPECT_EQ(swf::loadMovieFile(text.string()).error, LoadErrorKind::NotSwf);
    const auto empty = dir / "empty.swf";
    // Constructing and at once destroying the stream leaves a zero-length file.
    std::ofstream{empty};
    EXPECT_EQ(swf::loadMovieFile(empty.string()).error, LoadErrorKind::NotSwf);
}
