// Hostile and damaged input: no crash, no wild allocation, sane results.
#include <gtest/gtest.h>

#include <random>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using formattest::load;

// Each body claims very large style, glyph or offset counts but ends after a few bytes. The
// decoder must stop at the end of the body instead of reading or allocating for the claimed
// counts.
TEST(HostileInput, HugeStyleCountsWithTinyBodies) {
    const Bytes rect = encodeRect({0, 10, 0, 10});
    const std::vector<Tag> tags{
        rawTag(tagcode::DefineShape3, ByteWriter().u16(1).raw(rect).u8(0xFF).u16(0xFFFF).u8(0).take()),
        rawTag(tagcode::DefineShape3, ByteWriter().u16(2).raw(rect).u8(0).u8(0xFF).u16(0xFFFF).take()),
        rawTag(tagcode::DefineMorphShape, ByteWriter().u16(3).raw(rect).raw(rect).u32(0).u8(0xFF).u16(0xFFFF).take()),
        rawTag(tagcode::DefineFont, ByteWriter().u16(4).u16(0xFFFE).take()),
        rawTag(tagcode::DefineFont3, ByteWriter().u16(5).u8(0x0C).u8(0).u8(255).take()),
    };
    // `loadTags` adds a ShowFrame and fails the test itself if the movie does not load.
    auto m = formattest::loadTags(tags);
    ASSERT_TRUE(m);
    // Only the three shapes are checked for absence; the two font tags just must not crash the
    // loader.
    EXPECT_EQ(m->find(1), nullptr);
    EXPECT_EQ(m->find(2), nullptr);
    EXPECT_EQ(m->find(3), nullptr);
    EXPECT_FALSE(m->diagnostics.empty());
}

// Text records whose glyph entries take zero bits would expand a small file
// into billions of entries; the item budget stops decoding instead.
TEST(HostileInput, ZeroBitGlyphEntriesHitTheBudget) {
    // The body holds an id, an empty rect and matrix, and two zero bytes. Then 40000 repeated
    // two-byte records follow, ending with a zero byte.
    ByteWriter w;
    w.u16(1).raw(encodeRect({})).raw(encodeMatrix({})).u8(0).u8(0);
    for (int i = 0; i < 40000; ++i) w.u8(0x80).u8(255);
    w.u8(0);
    MovieBuilder mb;
    mb.add(rawTag(tagcode::DefineText, w.take())).add(showFrame()).add(showFrame());
    // Zlib keeps the file small while the decoded work stays large.
    auto r = load(mb.build(swf::Compression::Zlib));
    ASSERT_TRUE(r.ok());
    // Hitting the item budget marks the movie truncated and adds a diagnostic containing "too
    // complex". At least one frame remains.
    EXPECT_TRUE(r.movie->truncated);
    bool budgetMessage = false;
    for (const auto& d : r.movie->diagnostics) budgetMessage |= d.message.find("too complex") != std::string::npos;
    EXPECT_TRUE(budgetMessage);
    EXPECT_GE(r.movie->timeline.frames.size(), 1u);
}

// All 5000 tags are malformed, yet at most 501 diagnostics may be recorded.
TEST(HostileInput, ManyBadTagsKeepTheDiagnosticListShort) {
    MovieBuilder mb;
    for (int i = 0; i < 5000; ++i) mb.add(rawTag(tagcode::PlaceObject2, {0x02}));
    auto r = load(mb.build());
    ASSERT_TRUE(r.ok());
    EXPECT_LE(r.movie->diagnostics.size(), 501u);
}

TEST(HostileInput, LzmaDictionaryTooLargeIsCorrupt) {
    Bytes file = MovieBuilder().add(showFrame()).build(swf::Compression::Lzma);
    // Bytes 13 to 16 follow the properties byte and hold the dictionary size.
    file[13] = file[14] = file[15] = file[16] = 0xFF;  // 4 GiB dictionary
    EXPECT_EQ(load(file).error, swf::LoadErrorKind::Corrupt);
}

TEST(HostileInput, HugeDeclaredLengthDoesNotAllocateIt) {
    // A length of 0xFFFFFFFF must not be used to size a buffer. The one-frame movie loads from its
    // real data.
    const Bytes file = MovieBuilder().add(showFrame()).declaredLength(0xFFFFFFFF).build(swf::Compression::Zlib);
    auto r = load(file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.movie->timeline.frames.size(), 1u);
}

TEST(HostileInput, ZlibBombStopsAtTheCap) {
    MovieBuilder mb;
    // 64 tags of 1 MiB of zeros decompress to 64 MiB but compress to very little. Decoding must
    // stop with TooLarge at the 4 MiB cap.
    for (int i = 0; i < 64; ++i) mb.add(rawTag(300, Bytes(1 << 20, 0)));
    swf::LoadOptions o;
    o.maxDecompressedBytes = 4 << 20;
    EXPECT_EQ(load(mb.build(swf::Compression::Zlib), o).error, swf::LoadErrorKind::TooLarge);
}

// Random bodies for every tag the decoder reads, at a range of sizes, both
// alone and inside a sprite. Catches reads past the end (under sanitizers)
// and crashes on malformed records.
TEST(HostileInput, RandomTagBodies) {
    const uint16_t codes[] = {2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 18, 19, 20, 21, 22, 26, 28, 32,
                              33, 34, 35, 36, 37, 39, 43, 45, 46, 48, 59, 62, 69, 70, 72, 75, 82, 83, 84, 90};
    // The fixed seed makes every run use the same bodies, so failures can be repeated.
    std::mt19937 rng(12345);
    for (uint16_t code : codes) {
        for (size_t len : {0, 1, 2, 3, 5, 8, 13, 21, 40, 100, 300}) {
            for (int rep = 0; rep < 4; ++rep) {
                Bytes body(len);
                for (auto& b : body) b = static_cast<uint8_t>(rng());
                // On odd repetitions, zeroing the second byte keeps a leading 16-bit little-endian
                // id below 256.
                if (len >= 2 && rep % 2) body[1] = 0;  // small ids too
                MovieBuilder mb;
                mb.add(rawTag(code, body)).add(showFrame());
                // The same body is also placed inside sprite 900, so the nested tag path is tested
                // too.
                mb.add(defineSprite(900, {rawTag(code, body), showFrame()}));
                auto r = load(mb.build());
                // Random bodies must never make the whole load fail, only be skipped or reported.
                ASSERT_TRUE(r.ok()) << code;
                EXPECT_GE(r.movie->timeline.frames.size(), 1u);
            }
        }
    }
}

// The movie mixes a font, a shape with a curve, a text, a sprite and a named placement.
TEST(HostileInput, EveryPrefixOfARichMovieLoadsOrFailsCleanly) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({1, 2, 3, 255})), 0).rect(0, 0, 100, 100).curveTo(50, 50, 0, 0);
    FontDesc f;
    f.glyphs.push_back(GlyphDesc{sb, 'a', 100, {}});
    f.hasLayout = true;
    TextRecordDesc tr;
    tr.fontId = 1;
    tr.glyphs = {{0, 100}};
    Place p;
    p.characterId = 2;
    p.name = "x";
    MovieBuilder mb;
    mb.add(defineFont2(f)).add(defineShape(2, 4, {0, 100, 0, 100}, sb)).add(defineText(3, 2, {}, {}, {tr}));
    mb.add(defineSprite(4, {placeObject3(p), showFrame()})).add(placeObject2(p)).add(showFrame());
    for (swf::Compression c : {swf::Compression::None, swf::Compression::Zlib, swf::Compression::Lzma}) {
        const Bytes full = mb.build(c);
        // Every prefix length from 0 to one byte short of the full file is loaded, in all three
        // compressions. A load may fail, but if it succeeds it must have at least one frame.
        for (size_t n = 0; n < full.size(); ++n) {
            auto r = load(truncated(full, n));
            if (r.ok()) {
                EXPECT_GE(r.movie->timeline.frames.size(), 1u);
            }
        }
    }
}
