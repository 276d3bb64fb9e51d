// The recogniser of names known only by their hash.

#include <gtest/gtest.h>

#include "swf/core/ReservedNames.h"

TEST(ReservedNames, Fnv1a64MatchesTheDefinition) {
    constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
    // One byte by the definition: xor into the offset basis, multiply by the prime (mod 2^64).
    EXPECT_EQ(swf::fnv1a64("a"), (kOffsetBasis ^ 0x61u) * kPrime);
    EXPECT_EQ(swf::fnv1a64("ab"), (((kOffsetBasis ^ 0x61u) * kPrime) ^ 0x62u) * kPrime);
    // Published reference values.
    struct Case {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) EXPECT_EQ(swf::fnv1a64(c.text), c.hash) << c.text;
    // Bytes above 0x7F count as unsigned (UTF-8 of "é").
    EXPECT_EQ(swf::fnv1a64("\xC3\xA9"), (((kOffsetBasis ^ 0xC3u) * kPrime) ^ 0xA9u) * kPrime);
}

TEST(ReservedNames, ExtraNamesAreAcceptedOnlyWhereAdded) {
    swf::PackageRootNames plain;
    swf::PackageRootNames withLib;
    withLib.alsoAccept("lib");
    for (const char* name : {"lib", "Lib", "", "filters", "_global"}) EXPECT_FALSE(plain.accepts(name)) << name;
    EXPECT_TRUE(withLib.accepts("lib"));
    EXPECT_FALSE(withLib.accepts("Lib"));  // matching is exact; callers fold case where the language does
    EXPECT_FALSE(withLib.accepts("libs"));
    EXPECT_FALSE(swf::isBuiltinPackageRoot("lib"));
}

TEST(ReservedNames, EachMatcherTakesOnlyItsOwnNames) {
    using swf::ReservedName;
    struct Case {
        ReservedName which;
        const char* testName;  // what a test adds to stand for the real name
    };
    const Case cases[] = {
        {ReservedName::BuiltinPackageRoot, "lib"},
        {ReservedName::LanguageNamespace, "urn:lang"},
        {ReservedName::ProxyNamespace, "urn:proxy"},
    };
    for (const Case& c : cases) {
        swf::ReservedNameMatcher plain(c.which);
        swf::ReservedNameMatcher withTestName(c.which);
        withTestName.alsoAccept(c.testName);
        EXPECT_FALSE(plain.accepts(c.testName)) << c.testName;
        EXPECT_FALSE(swf::isReservedName(c.which, c.testName)) << c.testName;
        EXPECT_TRUE(withTestName.accepts(c.testName)) << c.testName;
        EXPECT_FALSE(withTestName.accepts("")) << c.testName;
        // A name added for one kind is not taken by the others.
        for (const Case& other : cases) {
            if (other.which == c.which) continue;
            swf::ReservedNameMatcher otherMatcher(other.which);
            otherMatcher.alsoAccept(other.testName);
            EXPECT_FALSE(otherMatcher.accepts(c.testName)) << c.testName;
        }
    }
}
