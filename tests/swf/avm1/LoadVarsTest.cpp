// LoadVars: decoding, url-encoding, loading a local file, failing remote requests.

#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class LoadVarsTest : public ClassTest {};

TEST_F(LoadVarsTest, DecodeReadsUrlEncodedPairs) {
    struct Case { const char* source; const char* name; const char* expected; };
    // Pairs split on & and =, + reads as a space, and %XX escapes decode as UTF-8 bytes; an entry
    // with an empty name is dropped, and a repeated name keeps its last value.
    const Case cases[] = {
        {"a=1&b=two", "b", "two"},
        {"msg=hello+world%21", "msg", "hello world!"},
        {"caf%C3%A9=%E2%82%AC", "caf\xC3\xA9", "\xE2\x82\xAC"},  // UTF-8 escapes
        {"empty=&x=1", "empty", ""},
        {"flag&x=1", "flag", ""},                                 // a name alone has an empty value
        {"=skipped&k=v", "k", "v"},
        {"a=1&a=2", "a", "2"},                                    // the last one wins
        {"&&&k=%zz", "k", "%zz"},                                 // bad escapes stay as they are
    };
    for (const Case& c : cases) {
        // A fresh LoadVars per case keeps names decoded by earlier cases out of the lookup.
        Value lv = make("LoadVars");
        call(lv, "decode", {str(c.source)});
        EXPECT_EQ(text(get(lv, c.name)), c.expected) << c.source;
    }
}

TEST_F(LoadVarsTest, ToStringEncodesEveryVariable) {
    Value lv = make("LoadVars");
    set(lv, "name", str("J\xC3\xBCrgen & co"));
    set(lv, "score", num(12.5));
    std::string out = text(call(lv, "toString"));
    // Enumeration order is the VM's; check both pairs and the separator.
    EXPECT_NE(out.find("name=J%C3%BCrgen%20%26%20co"), std::string::npos) << out;
    // The dot in 12.5 is escaped as %2E, just as the space and the & in the name are.
    EXPECT_NE(out.find("score=12%2E5"), std::string::npos) << out;
    EXPECT_NE(out.find('&'), std::string::npos);
    // What toString writes, decode reads back.
    Value copy = make("LoadVars");
    // Decoding the toString output gives back the original values, with 12.5 coming back as the
    // string "12.5".
    call(copy, "decode", {str(out)});
    EXPECT_EQ(text(get(copy, "name")), "J\xC3\xBCrgen & co");
    EXPECT_EQ(text(get(copy, "score")), "12.5");
}

TEST_F(LoadVarsTest, LoadDecodesThenCallsOnLoad) {
    // The 18 bytes of this text are what getBytesTotal reports once the file is loaded.
    host.files["vars.txt"] = "level=3&title=Cave";
    Value lv = make("LoadVars");
    handle(lv, "onLoad", "lv");
    // load answers true at once but decodes nothing until tick, so loaded is still false and level
    // is undefined.
    EXPECT_TRUE(vm.toBoolean(call(lv, "load", {str("vars.txt")})));
    EXPECT_FALSE(vm.toBoolean(get(lv, "loaded")));
    EXPECT_TRUE(get(lv, "level").isUndefined());
    tick();
    EXPECT_EQ(host.traces, Lines{"lv:true"});
    EXPECT_EQ(text(get(lv, "level")), "3");
    EXPECT_EQ(text(get(lv, "title")), "Cave");
    EXPECT_TRUE(vm.toBoolean(get(lv, "loaded")));
    EXPECT_EQ(vm.toNumber(call(lv, "getBytesTotal")), 18);
}

TEST_F(LoadVarsTest, UnreachableAndRemoteLoadsFail) {
    Value missing = make("LoadVars");
    handle(missing, "onLoad", "missing");
    // A path that climbs above the movie with .. is not read, and onLoad gets false.
    call(missing, "load", {str("../outside.txt")});
    Value reply = make("LoadVars");
    handle(reply, "onLoad", "reply");
    Value request = make("LoadVars");
    set(request, "q", str("1"));
    // Remote requests are not made: the host records each URL, with send adding "-> window", and
    // reply's onLoad gets false.
    call(request, "sendAndLoad", {str("http://example.org/form"), reply});
    call(request, "send", {str("http://example.org/form"), str("_blank"), str("GET")});
    tick();
    EXPECT_EQ(host.traces, (Lines{"missing:false", "reply:false"}));
    EXPECT_EQ(host.urls, (Lines{"http://example.org/form", "http://example.org/form -> _blank"}));
    EXPECT_FALSE(vm.toBoolean(get(reply, "loaded")));
}

TEST_F(LoadVarsTest, OnDataCanTakeOverDecoding) {
    host.files["raw.txt"] = "a=1";
    Value lv = make("LoadVars");
    // The onData handler receives the raw text "a=1" in place of decoding, so a stays undefined.
    handle(lv, "onData", "raw");
    call(lv, "load", {str("raw.txt")});
    tick();
    EXPECT_EQ(host.traces, Lines{"raw:a=1"});
    EXPECT_TRUE(get(lv, "a").isUndefined());
}

TEST_F(LoadVarsTest, SharedObjectKeepsDataForTheMovie) {
    Value so = global("SharedObject");
    Value first = call(so, "getLocal", {str("prefs")});
    ASSERT_TRUE(first.isObject());
    set(get(first, "data"), "volume", num(7));
    EXPECT_TRUE(vm.toBoolean(call(first, "flush")));
    // The same name gives the same object and data; another path is another object.
    Value again = call(so, "getLocal", {str("prefs")});
    // strictEquals confirms that the second getLocal returns the same object and not a copy.
    EXPECT_TRUE(vm.strictEquals(first, again));
    EXPECT_EQ(vm.toNumber(get(get(again, "data"), "volume")), 7);
    Value other = call(so, "getLocal", {str("prefs"), str("/")});
    EXPECT_TRUE(get(get(other, "data"), "volume").isUndefined());
    // getSize is positive while data holds volume and drops to 0 once clear has emptied it.
    EXPECT_GT(vm.toNumber(call(first, "getSize")), 0);
    call(first, "clear");
    EXPECT_TRUE(get(get(first, "data"), "volume").isUndefined());
    EXPECT_EQ(vm.toNumber(call(first, "getSize")), 0);
    // Names with characters the player refuses give null.
    for (const char* bad : {"", "a b", "x~y", "p%q", "semi;colon"})
        EXPECT_TRUE(call(so, "getLocal", {str(bad)}).isNull()) << bad;
}

}  // namespace
}  // namespace swftest
