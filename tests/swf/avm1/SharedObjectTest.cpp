// SharedObject with a store on disk: data set in one session and flushed is
// what the next session's getLocal finds (every kind of value, arrays with
// holes, dates, shared objects and cycles); the limit, clear, local paths,
// names and damaged files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "swf/avm1/builtins/SharedObjectClass.h"
#include "swf/storage/SharedObjectStore.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

using swf::storage::SharedObjectStore;

// The movie path every session and the store share; the local-path test checks its folders "/" and
// "/games" against unrelated and partial prefixes.
constexpr const char* kSoMoviePath = "/games/cave.swf";

// One run of a movie: its own VM over the shared store.
struct SoSession {
    // Members are built in declaration order: host, then engine (given that host), then vm bound
    // to the engine's VM. The store is attached to the host before the first frame starts.
    explicit SoSession(SharedObjectStore& store) : engine(10, host), vm(engine.vm()) {
        host.sharedObjects = &store;
        engine.beginFrame();
    }
    // Member names are looked up by interned atom, so each name is converted to UTF-16 and
    // interned before use.
    String* key(std::string_view utf8) { return vm.atom(std::u16string_view(fromUtf8(utf8))); }
    Value str(std::string_view utf8) { return Value::string(vm.newString(fromUtf8(utf8))); }
    Value get(Value o, const char* n) { return vm.getMember(o, key(n)); }
    void set(Value o, const char* n, Value v) { vm.setMember(o, key(n), v); }
    Value call(Value o, const char* method, std::vector<Value> args = {}) { return vm.callMethod(o, key(method), args); }
    // Pushing onto extraRoots keeps the value alive through collections while the test holds it;
    // SoSession never removes these roots.
    Value kept(Value v) {
        vm.extraRoots.push_back(v);
        return v;
    }
    Value make(const char* className, std::vector<Value> args = {}) {
        return kept(vm.construct(vm.getMember(Value::object(vm.global), key(className)), args));
    }
    Value object() { return kept(Value::object(vm.newObject())); }
    // Calls SharedObject.getLocal on the global class with the name and, if given, a local path;
    // refused names or paths come back as null, which the tests check.
    Value getLocal(const char* name, std::optional<Value> path = std::nullopt) {
        std::vector<Value> args{str(name)};
        if (path) args.push_back(*path);
        return kept(call(vm.getMember(Value::object(vm.global), key("SharedObject")), "getLocal", args));
    }
    // Goes through getLocal again each time, for steps that need only the data and not the shared
    // object.
    Value data(const char* name) { return get(getLocal(name), "data"); }
    // Uses hasOwnProperty, so a member stored as undefined still counts as present.
    bool has(Value o, const char* n) { return vm.toBoolean(call(o, "hasOwnProperty", {str(n)})); }
    std::string text(Value v) { return vm.toUtf8(v); }

    BuiltinsTestHost host;
    ScriptEngine engine;
    Vm& vm;
};

// Members initialise in order: the temporary directory exists before root is built from its path,
// and the store is created last over that root.
class SharedObjectScript : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/objects";
    SharedObjectStore store{root, kSoMoviePath};
};

// fill writes into the first session's data before a flush; check reads the second session's data
// from the same store.
struct SoRoundTrip {
    const char* name;
    std::function<void(SoSession&, Value data)> fill;
    std::function<void(SoSession&, Value data)> check;
};

std::vector<SoRoundTrip> soRoundTrips() {
    return {
        {"primitives",
         [](SoSession& s, Value d) {
             s.set(d, "n", Value::number(7.5));
             // The check uses isnan because NaN never equals itself.
             s.set(d, "nan", Value::number(NAN));
             // Text with two- and four-byte UTF-8 sequences, so the conversion to UTF-16 and back
             // must survive a surrogate pair.
             s.set(d, "s", s.str("caf\xC3\xA9 \xF0\x9F\x8E\xAE"));
             s.set(d, "t", Value::boolean(true));
             s.set(d, "nil", Value::null());
             // Value() is undefined; the check expects the member to be present with that value,
             // not dropped.
             s.set(d, "u", Value());
         },
         [](SoSession& s, Value d) {
             EXPECT_EQ(s.vm.toNumber(s.get(d, "n")), 7.5);
             EXPECT_TRUE(std::isnan(s.get(d, "nan").asNumber()));
             EXPECT_EQ(s.text(s.get(d, "s")), "caf\xC3\xA9 \xF0\x9F\x8E\xAE");
             EXPECT_TRUE(s.get(d, "t").isBoolean() && s.get(d, "t").asBoolean());
             EXPECT_TRUE(s.get(d, "nil").isNull());
             EXPECT_TRUE(s.has(d, "u"));
             EXPECT_TRUE(s.get(d, "u").isUndefined());
         }},
        {"nested objects",
         [](SoSession& s, Value d) {
             Value player = s.object(), stats = s.object();
             s.set(stats, "hp", Value::number(3));
             s.set(player, "name", s.str("Ada"));
             s.set(player, "stats", stats);
             s.set(d, "player", player);
         },
         [](SoSession& s, Value d) {
             EXPECT_EQ(s.text(s.get(s.get(d, "player"), "name")), "Ada");
             EXPECT_EQ(s.vm.toNumber(s.get(s.get(s.get(d, "player"), "stats"), "hp")), 3);
         }},
        {"array with holes and a named member",
         [](SoSession& s, Value d) {
             // Elements at 0 and 3 leave holes at 1 and 2, "label" is a non-index member, and
             // length 6 reaches past the last element; all of these must come back.
             Value a = s.make("Array");
             s.set(a, "0", Value::number(1));
             s.set(a, "3", s.str("x"));
             s.set(a, "label", s.str("n"));
             s.set(a, "length", Value::number(6));
             s.set(d, "a", a);
         },
         [](SoSession& s, Value d) {
             Value a = s.get(d, "a");
             // Stops this case if the value comes back as a plain object, since the later array
             // reads would then mean nothing.
             ASSERT_TRUE(asArray(a));
             EXPECT_EQ(s.vm.toNumber(s.get(a, "length")), 6);
             EXPECT_EQ(s.vm.toNumber(s.get(a, "0")), 1);
             EXPECT_TRUE(s.get(a, "1").isUndefined());
             EXPECT_EQ(s.text(s.get(a, "3")), "x");
             EXPECT_EQ(s.text(s.get(a, "label")), "n");
         }},
        {"date",
         [](SoSession& s, Value d) { s.set(d, "when", s.make("Date", {Value::number(1234567890123)})); },
         [](SoSession& s, Value d) {
             Value when = s.get(d, "when");
             // The stored millisecond value must come back exactly, and the instanceOf check shows
             // it is rebuilt as a Date rather than a bare number.
             EXPECT_EQ(s.vm.toNumber(s.call(when, "getTime")), 1234567890123);
             EXPECT_TRUE(s.vm.instanceOf(when, s.vm.getMember(Value::object(s.vm.global), s.key("Date"))));
         }},
        {"cycle",
         [](SoSession& s, Value d) {
             Value o = s.object();
             // The object refers to itself; the check expects the same identity after reading, not
             // an endless copy.
             s.set(o, "self", o);
             s.set(d, "o", o);
         },
         [](SoSession& s, Value d) {
             Value o = s.get(d, "o");
             EXPECT_TRUE(o.isObject());
             EXPECT_TRUE(s.vm.strictEquals(s.get(o, "self"), o));
         }},
        {"one object held twice",
         [](SoSession& s, Value d) {
             Value shared = s.object();
             s.set(shared, "v", Value::number(1));
             // Both members hold one object; after reading, strictEquals shows they still share
             // one object and not two copies.
             s.set(d, "a", shared);
             s.set(d, "b", shared);
         },
         [](SoSession& s, Value d) {
             EXPECT_TRUE(s.get(d, "a").isObject());
             EXPECT_TRUE(s.vm.strictEquals(s.get(d, "a"), s.get(d, "b")));
         }},
        {"functions and clips are left out",
         [](SoSession& s, Value d) {
             // Neither a native function nor a clip object is stored, while the plain member k
             // next to them is kept.
             s.set(d, "f", Value::object(s.vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); })));
             s.set(d, "clip", Value::object(s.vm.clipObject(s.host.rootHandle())));
             s.set(d, "k", Value::number(1));
         },
         [](SoSession& s, Value d) {
             EXPECT_FALSE(s.has(d, "f"));
             EXPECT_FALSE(s.has(d, "clip"));
             EXPECT_EQ(s.vm.toNumber(s.get(d, "k")), 1);
         }},
        {"long string",
         [](SoSession& s, Value d) { s.set(d, "long", s.str(std::string(70000, 'x'))); },
         [](SoSession& s, Value d) { EXPECT_EQ(s.text(s.get(d, "long")), std::string(70000, 'x')); }},
        {"boxed primitives as their values",
         [](SoSession& s, Value d) { s.set(d, "boxed", s.make("Number", {Value::number(5)})); },
         [](SoSession& s, Value d) {
             // A Number object comes back as the primitive number 5.
             EXPECT_TRUE(s.get(d, "boxed").isNumber());
             EXPECT_EQ(s.vm.toNumber(s.get(d, "boxed")), 5);
         }},
    };
}

}  // namespace

// Every case reuses the name "roundTrip"; the clear at the end of each pass keeps members of one
// case out of the next.
TEST_F(SharedObjectScript, WhatOneSessionFlushesTheNextReads) {
    for (const SoRoundTrip& c : soRoundTrips()) {
        SCOPED_TRACE(c.name);
        {
            SoSession first(store);
            Value so = first.getLocal("roundTrip");
            c.fill(first, first.get(so, "data"));
            EXPECT_TRUE(first.vm.toBoolean(first.call(so, "flush")));
        }
        SoSession second(store);
        Value so = second.getLocal("roundTrip");
        c.check(second, second.get(so, "data"));
        second.call(so, "clear");
    }
}

// "progress" is never flushed, yet saveSharedObjects writes it. "gone" is flushed, then emptied,
// and saving removes its file.
TEST_F(SharedObjectScript, UnloadingWritesWhatWasNeverFlushed) {
    {
        SoSession first(store);
        first.set(first.data("progress"), "level", Value::number(4));
        first.set(first.data("gone"), "x", Value::number(1));
        ASSERT_TRUE(first.vm.toBoolean(first.call(first.getLocal("gone"), "flush")));
        first.vm.deleteMember(first.data("gone"), first.key("x"));  // emptied: its file goes
        swf::avm1::saveSharedObjects(first.vm);
    }
    SoSession second(store);
    EXPECT_EQ(second.vm.toNumber(second.get(second.data("progress"), "level")), 4);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(store.filePath(kSoMoviePath, "gone"))));
}

// 110 × 1024 = 112640 characters puts getSize above 100 × 1024 = 102400, so this flush and the
// later save both leave no stored data.
TEST_F(SharedObjectScript, AFlushPastTheLimitIsRefusedAndWritesNothing) {
    SoSession s(store);
    Value so = s.getLocal("big");
    s.set(s.get(so, "data"), "text", s.str(std::string(110 * 1024, 'x')));
    EXPECT_GT(s.vm.toNumber(s.call(so, "getSize")), 100 * 1024);
    EXPECT_FALSE(s.vm.toBoolean(s.call(so, "flush")));
    EXPECT_FALSE(store.read(kSoMoviePath, "big"));
    swf::avm1::saveSharedObjects(s.vm);  // unloading is refused alike
    EXPECT_FALSE(store.read(kSoMoviePath, "big"));
    // Asking for more room than the limit is refused too, even for small data.
    s.set(s.get(so, "data"), "text", s.str("small"));
    // A requested minimum of 204800 bytes is above the limit, so the flush fails even with five
    // characters of data; asking for 1000 then succeeds.
    EXPECT_FALSE(s.vm.toBoolean(s.call(so, "flush", {Value::number(200 * 1024)})));
    EXPECT_FALSE(store.read(kSoMoviePath, "big"));
    EXPECT_TRUE(s.vm.toBoolean(s.call(so, "flush", {Value::number(1000)})));
}

// getSize is 0 for new, empty data, and after a flush it matches the byte size of the file on
// disk.
TEST_F(SharedObjectScript, GetSizeIsTheSizeOfTheFile) {
    SoSession s(store);
    Value so = s.getLocal("sized");
    EXPECT_EQ(s.vm.toNumber(s.call(so, "getSize")), 0);
    s.set(s.get(so, "data"), "score", Value::number(12));
    ASSERT_TRUE(s.vm.toBoolean(s.call(so, "flush")));
    const QFileInfo file(QString::fromStdString(store.filePath(kSoMoviePath, "sized")));
    EXPECT_EQ(s.vm.toNumber(s.call(so, "getSize")), static_cast<double>(file.size()));
}

// clear removes both the file and the in-memory members, and a new session then finds no data.
TEST_F(SharedObjectScript, ClearDeletesTheFile) {
    {
        SoSession s(store);
        Value so = s.getLocal("cleared");
        s.set(s.get(so, "data"), "x", Value::number(1));
        ASSERT_TRUE(s.vm.toBoolean(s.call(so, "flush")));
        ASSERT_TRUE(store.read(kSoMoviePath, "cleared"));
        s.call(so, "clear");
        EXPECT_FALSE(store.read(kSoMoviePath, "cleared"));
        EXPECT_FALSE(s.has(s.get(so, "data"), "x"));
    }
    SoSession next(store);
    EXPECT_FALSE(next.has(next.data("cleared"), "x"));
}

// "/gam" is a string prefix of the movie path but not one of its folders, so it is refused like an
// unrelated path. "/" and "/games" each give a distinct object; a trailing slash and the movie's
// full path map to the existing objects.
TEST_F(SharedObjectScript, OnlyRootAndFoldersOnTheMoviesPathAreLocalPaths) {
    SoSession s(store);
    EXPECT_TRUE(s.getLocal("p", s.str("/elsewhere")).isNull());
    EXPECT_TRUE(s.getLocal("p", s.str("/gam")).isNull());
    Value atRoot = s.getLocal("p", s.str("/"));
    Value inFolder = s.getLocal("p", s.str("/games"));
    Value own = s.getLocal("p");
    ASSERT_TRUE(atRoot.isObject() && inFolder.isObject() && own.isObject());
    EXPECT_FALSE(s.vm.strictEquals(atRoot, inFolder));
    EXPECT_FALSE(s.vm.strictEquals(own, inFolder));
    EXPECT_TRUE(s.vm.strictEquals(own, s.getLocal("p", s.str(kSoMoviePath))));
    EXPECT_TRUE(s.vm.strictEquals(inFolder, s.getLocal("p", s.str("/games/"))));
}

// Empty names, names with a space, ~, %, or ;, and a 2000-character name all give null.
TEST_F(SharedObjectScript, BadNamesGiveNullAndOddOnesStayInsideTheRoot) {
    SoSession s(store);
    for (const std::string& bad : {std::string(""), std::string("a b"), std::string("x~y"), std::string("p%q"),
                                   std::string("semi;colon"), std::string(2000, 'n')})
        EXPECT_TRUE(s.getLocal(bad.c_str()).isNull()) << bad;
    // A name with a NUL inside, which a C string would cut.
    Value nulName = s.kept(s.call(s.vm.getMember(Value::object(s.vm.global), s.key("SharedObject")), "getLocal",
                                  {Value::string(s.vm.newString(std::u16string(u"nul\0x", 5)))}));
    EXPECT_TRUE(nulName.isNull());
    // Names with dots and slashes are accepted, but the cleaned file path must stay under root and
    // the file must exist there.
    for (const char* odd : {"../../escape", "/etc/passwd", "a/b"}) {
        Value so = s.getLocal(odd);
        ASSERT_TRUE(so.isObject()) << odd;
        s.set(s.get(so, "data"), "x", Value::number(1));
        ASSERT_TRUE(s.vm.toBoolean(s.call(so, "flush"))) << odd;
        const QString file = QDir::cleanPath(QString::fromStdString(store.filePath(kSoMoviePath, odd)));
        EXPECT_TRUE(file.startsWith(QString::fromStdString(root) + "/")) << odd;
        EXPECT_TRUE(QFile::exists(file)) << odd;
    }
    // Only the "objects" folder exists in the temporary directory, so no name wrote anywhere
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"objects"});
}

TEST_F(SharedObjectScript, ADamagedFileReadsAsEmptyData) {
    std::vector<uint8_t> good;
    {
        SoSession s(store);
        Value so = s.getLocal("good");
        s.set(s.get(so, "data"), "x", Value::number(1));
        ASSERT_TRUE(s.vm.toBoolean(s.call(so, "flush")));
        // The bytes of a file just written by a flush serve as the base for the damaged cases.
        good = *store.read(kSoMoviePath, "good");
    }
    std::vector<uint8_t> badReference = good;
    badReference.resize(badReference.size() - 10);  // drop the number and its zero byte...
    badReference.insert(badReference.end(), {0x07, 0x00, 0x03, 0x00});  // ...for a reference to nothing
    // Byte 5 is rewritten to the count of bytes after it, so that field matches the new length,
    // which is six bytes shorter than good.
    badReference[5] = static_cast<uint8_t>(badReference.size() - 6);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"garbage", std::vector<uint8_t>(64, 0xAB)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"reference to nothing", badReference},
    };
    for (const auto& [name, bytes] : cases) {
        // Written straight through the store, skipping the script side; a new session then reads
        // the file.
        ASSERT_TRUE(store.write(kSoMoviePath, "damaged", bytes)) << name;
        SoSession s(store);
        Value data = s.data("damaged");
        ASSERT_TRUE(data.isObject()) << name;
        std::vector<String*> members;
        // An empty member list means a damaged file gives empty data, not partly read members.
        s.vm.enumerate(data, members);
        EXPECT_TRUE(members.empty()) << name;
    }
}

}  // namespace swftest
