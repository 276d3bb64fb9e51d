// XML and XMLNode: parsing with status codes, the tree, edits, serialisation,
// loading, and hostile documents.

#include "swf/avm1/builtins/XmlParser.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class XmlTest : public ClassTest {
protected:
    // ignoreWhite is set before parseXML so that it applies while parsing.
    Value parse(const std::string& source, bool ignoreWhite = false) {
        Value x = make("XML");
        set(x, "ignoreWhite", Value::boolean(ignoreWhite));
        call(x, "parseXML", {str(source)});
        return x;
    }
    std::string serialized(Value node) { return text(call(node, "toString")); }
};

// On output, empty elements are written as "<d />", attributes take double quotes with their inner
// quotes escaped, and entities are decoded on read and escaped again on write. Comments are
// dropped, CDATA becomes escaped text, unknown entities and a lone & stay as text, and a repeated
// attribute keeps its first value.
TEST_F(XmlTest, ParseAndSerialise) {
    struct Case { const char* source; bool ignoreWhite; const char* expected; };
    const Case cases[] = {
        {"<a><b c=\"1\">x</b><d/></a>", false, "<a><b c=\"1\">x</b><d /></a>"},
        {"<a>&lt;&amp;&gt;&quot;&apos;</a>", false, "<a>&lt;&amp;&gt;&quot;&apos;</a>"},
        {"<a t='say \"hi\" &amp; go'/>", false, "<a t=\"say &quot;hi&quot; &amp; go\" />"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", false, "<?xml version=\"1.0\"?><!DOCTYPE a><a />"},
        {"<a> <b/> </a>", false, "<a> <b /> </a>"},
        {"<a> <b/> \n</a>", true, "<a><b /></a>"},
        {"<a> x </a>", true, "<a> x </a>"},  // text with more than white space stays whole
        {"<a><!-- note --><b/></a>", false, "<a><b /></a>"},
        {"<a><![CDATA[<x>&]]></a>", false, "<a>&lt;x&gt;&amp;</a>"},
        {"<a>&#65;&#x42;&#x1F600;</a>", false, "<a>AB\xF0\x9F\x98\x80</a>"},
        {"<a>&unknown; & done</a>", false, "<a>&amp;unknown; &amp; done</a>"},
        {"<a b=\"1\" b=\"2\" c = \"3\"/>", false, "<a b=\"1\" c=\"3\" />"},
        {"text<a/>more", false, "text<a />more"},
        {"<ns:a xmlns:ns=\"u\"/>", false, "<ns:a xmlns:ns=\"u\" />"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        Value x = parse(c.source, c.ignoreWhite);
        EXPECT_EQ(text(get(x, "status")), "0") << c.source;
        EXPECT_EQ(serialized(x), c.expected) << c.source;
        // What was written reads back to the same text.
        EXPECT_EQ(serialized(parse(serialized(x), c.ignoreWhite)), c.expected) << c.source;
    }
}

// Each broken input sets its own negative status; a space before the closing ">" of an end tag is
// still accepted, with status 0.
TEST_F(XmlTest, StatusCodesOfBrokenDocuments) {
    const std::pair<const char*, int> cases[] = {
        {"<a>", -9},          {"<a><b></a>", -10},    {"</a>", -10},
        {"<a><!-- x", -5},    {"<![CDATA[x", -2},     {"<?xml version", -3},
        {"<!DOCTYPE a", -4},  {"<a b=\"x>", -8},      {"<a b=x>", -6},
        {"<a", -6},           {"< a/>", -6},          {"<a></a >", 0},
    };
    for (const auto& [source, status] : cases) EXPECT_EQ(vm.toNumber(get(parse(source), "status")), status) << source;
    // What was read before the error stays.
    Value x = parse("<a><b/><c>");
    EXPECT_EQ(text(get(get(get(x, "firstChild"), "firstChild"), "nodeName")), "b");
}

// Element nodes have type 1 and text nodes type 3 with a null nodeName. The text between elements
// counts as a child (3 in total). The root element's parent is the document, whose own parent is
// null; localName and prefix split the name at the colon.
TEST_F(XmlTest, TreeNavigation) {
    Value x = parse("<root id=\"7\"><one/>text<two k=\"v\"><deep/></two></root>");
    Value root = get(x, "firstChild");
    EXPECT_EQ(text(get(root, "nodeName")), "root");
    EXPECT_EQ(vm.toNumber(get(root, "nodeType")), 1);
    EXPECT_EQ(text(get(get(root, "attributes"), "id")), "7");
    Value one = get(root, "firstChild");
    Value txt = get(one, "nextSibling");
    Value two = get(root, "lastChild");
    EXPECT_EQ(text(get(one, "nodeName")), "one");
    EXPECT_EQ(vm.toNumber(get(txt, "nodeType")), 3);
    EXPECT_EQ(text(get(txt, "nodeValue")), "text");
    EXPECT_TRUE(get(txt, "nodeName").isNull());
    EXPECT_TRUE(vm.strictEquals(get(txt, "nextSibling"), two));
    EXPECT_TRUE(vm.strictEquals(get(two, "previousSibling"), txt));
    EXPECT_TRUE(get(one, "previousSibling").isNull());
    EXPECT_TRUE(get(two, "nextSibling").isNull());
    EXPECT_TRUE(vm.strictEquals(get(get(two, "firstChild"), "parentNode"), two));
    EXPECT_TRUE(vm.strictEquals(get(root, "parentNode"), x));
    EXPECT_TRUE(get(x, "parentNode").isNull());
    EXPECT_EQ(vm.toNumber(get(get(root, "childNodes"), "length")), 3);
    EXPECT_TRUE(vm.toBoolean(call(root, "hasChildNodes")));
    EXPECT_FALSE(vm.toBoolean(call(one, "hasChildNodes")));
    EXPECT_EQ(text(get(get(x, "firstChild"), "localName")), "root");
    EXPECT_EQ(text(get(get(parse("<p:q/>"), "firstChild"), "prefix")), "p");
    // XML nodes are XMLNodes.
    EXPECT_TRUE(vm.instanceOf(x, global("XMLNode")));
    EXPECT_TRUE(vm.instanceOf(root, global("XMLNode")));
}

// Elements and text are created from the document and placed with appendChild and insertBefore.
// The number 1 set as an attribute is written as "1", and the text "b<" is escaped on output.
TEST_F(XmlTest, EditingTheTree) {
    Value x = make("XML");
    Value list = call(x, "createElement", {str("list")});
    call(x, "appendChild", {list});
    Value a = call(x, "createElement", {str("a")});
    Value c = call(x, "createElement", {str("c")});
    call(list, "appendChild", {a});
    call(list, "appendChild", {c});
    Value b = call(x, "createTextNode", {str("b<")});
    call(list, "insertBefore", {b, c});
    set(get(a, "attributes"), "n", num(1));
    EXPECT_EQ(serialized(x), "<list><a n=\"1\" />b&lt;<c /></list>");
    // Appending a node moves it.
    call(list, "appendChild", {a});
    EXPECT_EQ(serialized(list), "<list>b&lt;<c /><a n=\"1\" /></list>");
    call(c, "removeNode");
    EXPECT_EQ(serialized(list), "<list>b&lt;<a n=\"1\" /></list>");
    EXPECT_TRUE(get(c, "parentNode").isNull());
    // Cycles are refused.
    call(a, "appendChild", {list});
    call(list, "appendChild", {list});
    EXPECT_EQ(serialized(x), "<list>b&lt;<a n=\"1\" /></list>");
    // Renaming and new values show in the output.
    set(a, "nodeName", str("z"));
    set(b, "nodeValue", str("&"));
    EXPECT_EQ(serialized(x), "<list>&amp;<z n=\"1\" /></list>");
    // XMLNode's own constructor.
    Value node = make("XMLNode", {num(1), str("e")});
    Value textNode = make("XMLNode", {num(3), str("t")});
    call(node, "appendChild", {textNode});
    EXPECT_EQ(serialized(node), "<e>t</e>");
}

// A deep clone copies attributes and all descendants, while a shallow one copies only the
// attributes. The clone has no parent, and editing it leaves the original unchanged.
TEST_F(XmlTest, CloneNode) {
    Value x = parse("<a k=\"v\"><b><c/></b>t</a>");
    Value a = get(x, "firstChild");
    Value deep = call(a, "cloneNode", {Value::boolean(true)});
    Value shallow = call(a, "cloneNode", {Value::boolean(false)});
    EXPECT_EQ(serialized(deep), "<a k=\"v\"><b><c /></b>t</a>");
    EXPECT_EQ(serialized(shallow), "<a k=\"v\" />");
    EXPECT_TRUE(get(deep, "parentNode").isNull());
    // The copy is independent of the original.
    set(get(deep, "attributes"), "k", str("changed"));
    call(get(deep, "firstChild"), "removeNode");
    EXPECT_EQ(serialized(a), "<a k=\"v\"><b><c /></b>t</a>");
}

// The constructor parses its argument; xmlDecl stays undefined when the source has none, and the
// default contentType is the form-encoded type.
TEST_F(XmlTest, ConstructorParsesItsSource) {
    Value x = make("XML", {str("<a>1</a>")});
    EXPECT_EQ(serialized(x), "<a>1</a>");
    EXPECT_EQ(vm.toNumber(get(x, "status")), 0);
    EXPECT_TRUE(get(x, "xmlDecl").isUndefined());
    // parseXML replaces the old children.
    call(x, "parseXML", {str("<b/>")});
    EXPECT_EQ(serialized(x), "<b />");
    EXPECT_EQ(text(get(x, "contentType")), "application/x-www-form-urlencoded");
}

// load returns true at once, but loaded stays false and onLoad waits for the tick. Both byte
// counts are 31, the length of the file's text.
TEST_F(XmlTest, LoadCallsOnLoadOnTheNextTick) {
    host.files["menu.xml"] = "<menu><item>Start</item></menu>";
    Value x = make("XML");
    handle(x, "onLoad", "loaded");
    EXPECT_TRUE(vm.toBoolean(call(x, "load", {str("menu.xml")})));
    EXPECT_FALSE(vm.toBoolean(get(x, "loaded")));
    EXPECT_TRUE(host.traces.empty());
    tick();
    EXPECT_EQ(host.traces, Lines{"loaded:true"});
    EXPECT_TRUE(vm.toBoolean(get(x, "loaded")));
    EXPECT_EQ(serialized(x), "<menu><item>Start</item></menu>");
    EXPECT_EQ(vm.toNumber(call(x, "getBytesLoaded")), 31);
    EXPECT_EQ(vm.toNumber(call(x, "getBytesTotal")), 31);

    // A file that cannot be read, and a request to a server, both end in onLoad(false).
    host.traces.clear();
    Value missing = make("XML");
    handle(missing, "onLoad", "missing");
    // The URL is not among host.files, so it fails like a missing file.
    call(missing, "load", {str("http://example.org/feed.xml")});
    Value remote = make("XML");
    handle(remote, "onLoad", "remote");
    // sendAndLoad records the request URL in host.urls, and the target object, not x, receives
    // onLoad(false).
    call(x, "sendAndLoad", {str("http://example.org/post"), remote});
    tick();
    EXPECT_EQ(host.traces, (Lines{"missing:false", "remote:false"}));
    EXPECT_EQ(host.urls, Lines{"http://example.org/post"});
}

// A script onData receives the raw text in place of the default one, so nothing is parsed and x
// stays empty.
TEST_F(XmlTest, OnDataSeesTheRawText) {
    host.files["raw.xml"] = "<a/>";
    Value x = make("XML");
    handle(x, "onData", "data");
    call(x, "load", {str("raw.xml")});
    tick();
    EXPECT_EQ(host.traces, Lines{"data:<a/>"});
    EXPECT_EQ(serialized(x), "");  // the default onData, which parses, was replaced
}

TEST_F(XmlTest, HostileDocumentsStayBounded) {
    // Deep nesting stops at the depth limit with the out-of-memory status.
    std::string deep;
    // 100000 nested open tags exceed the depth limit, and 110000 siblings below exceed the node
    // limit; both give status −7.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_EQ(vm.toNumber(get(parse(deep), "status")), -7);
    // Too many nodes, likewise.
    std::string wide;
    for (int i = 0; i < 110000; ++i) wide += "<b/>";
    EXPECT_EQ(vm.toNumber(get(parse(wide), "status")), -7);
    // Unterminated constructs at the end of a large input.
    EXPECT_EQ(vm.toNumber(get(parse(std::string(200000, 'x') + "<![CDATA["), "status")), -2);
    EXPECT_EQ(vm.toNumber(get(parse("<a b=\"" + std::string(200000, 'x')), "status")), -8);
    // A deep tree built by script serialises without recursion and refuses to grow past the limit.
    Value x = make("XML");
    Value node = x;
    // The loop stops once appendChild is refused, which shows up as the child having no parent.
    for (int i = 0; i < 1000; ++i) {
        Value child = call(x, "createElement", {str("n")});
        call(node, "appendChild", {child});
        if (!vm.strictEquals(get(child, "parentNode"), node)) break;
        node = child;
    }
    std::string out = serialized(x);
    // Each level adds at most seven characters, "<n>" plus "</n>", so 1000 levels stay under 8000.
    EXPECT_LT(out.size(), 1000u * 8);
    EXPECT_EQ(out.substr(0, 6), "<n><n>");
}

TEST(XmlParserTest, EntitiesAndEscapes) {
    using swf::avm1::decodeXmlEntities;
    using swf::avm1::escapeXml;
    // Decimal and hex references are decoded, with x in either case, alongside named ones.
    EXPECT_EQ(decodeXmlEntities(u"&lt;&#60;&#x3C;&#X3c;"), u"<<<<");
    // References to 0 and to a lone surrogate are dropped; a number out of range is kept as
    // written.
    EXPECT_EQ(decodeXmlEntities(u"&#0;&#xD800;&#99999999999;"), u"&#99999999999;");  // no NUL, no lone surrogates
    // A lone & and an entity with no semicolon pass through unchanged.
    EXPECT_EQ(decodeXmlEntities(u"a & b &amp"), u"a & b &amp");
    // All five special characters are escaped, the apostrophe as &apos;.
    EXPECT_EQ(escapeXml(u"<'\"&>"), u"&lt;&apos;&quot;&amp;&gt;");
}

}  // namespace
}  // namespace swftest
