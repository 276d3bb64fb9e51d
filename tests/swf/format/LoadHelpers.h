#pragma once
// Small helpers shared by the format tests.

#include <gtest/gtest.h>

#include "swf/format/MovieLoader.h"
#include "tests/support/SwfBuilder.h"

namespace formattest {

inline swf::LoadResult load(const swftest::Bytes& bytes, const swf::LoadOptions& o = {}) {
    return swf::loadMovie(bytes, o);
}

// Builds a one-frame movie around `tags` and loads it; fails the test if it does not load.
inline std::shared_ptr<const swf::Movie> loadTags(const std::vector<swftest::Tag>& tags, uint8_t version = 10) {
    swftest::MovieBuilder mb;
    mb.version(version).add(tags).add(swftest::showFrame());
    auto r = swf::loadMovie(mb.build());
    EXPECT_TRUE(r.ok()) << r.detail;
    return r.movie;
}

inline bool hasDiagnosticFor(const swf::Movie& m, uint16_t code) {
    for (const auto& d : m.diagnostics)
        if (d.tagCode == code) return true;
    return false;
}

}  // namespace formattest
