// The reserved names found in a file's pool, under names tests may write.

#include <gtest/gtest.h>

#include "swf/avm2/ReservedStrings.h"
#include "tests/support/AbcAssembler.h"

TEST(ReservedStrings, TheFilesOwnStringsAreFoundForEachName) {
    swftest::AbcAssembler a;
    // Three namespaces with distinct URIs and the public name "lib" are placed in the pool, so
    // each reserved name has a string to be found.
    const uint32_t plain = a.ns(0x08, "urn:other");
    const uint32_t lang = a.ns(0x08, "urn:lang");
    const uint32_t proxy = a.ns(0x08, "urn:proxy");
    a.publicName("lib");
    const auto decoded = swf::avm2::decodeAbc(a.bytes());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const swf::avm2::AbcFile& file = *decoded.file;

    // Without test names nothing in this file is reserved.
    const swf::avm2::ReservedStrings none = swf::avm2::findReservedStrings(file, {});
    // With no test names accepted, every field stays 0. At 445, `namespaceHasUri` with index 0
    // reports no match, even for a real namespace.
    EXPECT_EQ(none.packageRoot, 0u);
    EXPECT_EQ(none.languageNamespace, 0u);
    EXPECT_EQ(none.proxyNamespace, 0u);
    EXPECT_FALSE(swf::avm2::namespaceHasUri(file, lang, none.languageNamespace));

    // `alsoAccept` adds the names these tests use. `findReservedStrings` then returns their pool
    // indices, which `file.string` reads back.
    swf::avm2::ReservedNameMatchers matchers;
    matchers.packageRoot.alsoAccept("lib");
    matchers.languageNamespace.alsoAccept("urn:lang");
    matchers.proxyNamespace.alsoAccept("urn:proxy");
    const swf::avm2::ReservedStrings found = swf::avm2::findReservedStrings(file, matchers);
    EXPECT_EQ(file.string(found.packageRoot), "lib");
    EXPECT_EQ(file.string(found.languageNamespace), "urn:lang");
    EXPECT_EQ(file.string(found.proxyNamespace), "urn:proxy");
    EXPECT_TRUE(swf::avm2::namespaceHasUri(file, lang, found.languageNamespace));
    EXPECT_TRUE(swf::avm2::namespaceHasUri(file, proxy, found.proxyNamespace));
    // A namespace matches only the index of its own URI string, so the plain namespace and the
    // other reserved index both give false.
    EXPECT_FALSE(swf::avm2::namespaceHasUri(file, plain, found.languageNamespace));
    EXPECT_FALSE(swf::avm2::namespaceHasUri(file, lang, found.proxyNamespace));
}
