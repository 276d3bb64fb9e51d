// ExportAssets read from bytes written by hand: names become the movie's exports.

#include <gtest/gtest.h>

#include "swf/format/MovieLoader.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;

TEST(ExportAssets, NamesMapToCharacterIds) {
    // count 2: id 7 "Ball", id 9 "Box"; then a cut-short third entry in a second tag.
    const Bytes body = {2, 0, 7, 0, 'B', 'a', 'l', 'l', 0, 9, 0, 'B', 'o', 'x', 0};
    const Bytes cut = {2, 0, 3, 0, 'Z', 0, 4};
    MovieBuilder m;
    m.add(rawTag(56, body)).add(rawTag(56, cut)).add(showFrame());
    const swf::LoadResult result = swf::loadMovie(m.build());
    ASSERT_TRUE(result.ok());
    const auto& exports = result.movie->exports;
    EXPECT_EQ(exports.size(), 3u);
    EXPECT_EQ(exports.at("Ball"), 7);
    EXPECT_EQ(exports.at("Box"), 9);
    EXPECT_EQ(exports.at("Z"), 3);
    EXPECT_FALSE(result.movie->diagnostics.empty());  // the cut-short entry is reported
}

}  // namespace
