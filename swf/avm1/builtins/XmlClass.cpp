// XML: a document node that parses and loads text; its nodes are XMLNodes.

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/LoadRequests.h"
#include "swf/avm1/builtins/XmlNode.h"

namespace swf::avm1 {

namespace {

// Makes one node without children. `n.text` is the element name for elements and the content for
// text nodes; it stays rooted while newXmlNode allocates. Attributes go in with flags 0, and a
// name already present is overwritten.
Object* buildNode(Vm& vm, const XmlParsedNode& n) {
    Value text = Value::string(vm.newString(n.text));
    Vm::TempRoot keep(vm, text);
    Object* node = newXmlNode(vm, n.element ? XmlElement : XmlText, text);
    if (n.element && !n.attributes.empty()) {
        Object* attrs = attributesOf(vm, xmlPart(Value::object(node)));
        for (const auto& [name, value] : n.attributes) {
            String* key = vm.atom(name);
            Value v = Value::string(vm.newString(value));
            if (Property* p = attrs->props.find(key)) p->value = v;
            else attrs->props.add(key, v, 0);
        }
    }
    return node;
}

}  // namespace

void parseXmlInto(Vm& vm, Object* doc, std::u16string_view text) {
    XmlNodePart* dp = xmlPart(Value::object(doc));
    if (!dp) return;
    // The old children get their parent cleared before the list is emptied, so nodes a script
    // still holds no longer report this document as parent.
    Vm::TempRoot keepDoc(vm, Value::object(doc));
    for (Object* c : dp->children)
        if (XmlNodePart* cp = xmlPart(Value::object(c))) cp->parent = nullptr;
    dp->children.clear();
    // Read through the member lookup, so a document without its own ignoreWhite uses the
    // prototype's false.
    bool ignoreWhite = vm.toBoolean(vm.getMember(Value::object(doc), vm.atom("ignoreWhite")));
    XmlParseResult r = parseXml(text, ignoreWhite);
    // Each UTF-16 unit is counted as two bytes.
    vm.noteBytes(text.size() * 2);
    // Build the objects breadth by breadth, without recursion.
    std::vector<std::pair<const XmlParsedNode*, Object*>> work;
    for (const XmlParsedNode& n : r.nodes) {
        Object* o = buildNode(vm, n);
        dp->children.push_back(o);
        xmlPart(Value::object(o))->parent = doc;
        // Each pair points into `r.nodes`, which is not changed again, so the pointers stay valid
        // while the work list is drained last-in first-out.
        work.emplace_back(&n, o);
    }
    while (!work.empty()) {
        auto [n, o] = work.back();
        work.pop_back();
        XmlNodePart* op = xmlPart(Value::object(o));
        for (const XmlParsedNode& c : n->children) {
            Object* co = buildNode(vm, c);
            op->children.push_back(co);
            xmlPart(Value::object(co))->parent = o;
            work.emplace_back(&c, co);
        }
    }
    // A declaration the text did not contain becomes undefined rather than an empty string.
    auto decl = [&](bool has, const std::u16string& s) { return has ? Value::string(vm.newString(s)) : Value(); };
    vm.setMember(Value::object(doc), vm.atom("xmlDecl"), decl(r.hasXmlDecl, r.xmlDecl));
    vm.setMember(Value::object(doc), vm.atom("docTypeDecl"), decl(r.hasDocType, r.docTypeDecl));
    vm.setMember(Value::object(doc), vm.atom("status"), Value::number(r.status));
}

namespace {

Value xmlCtor(Vm& vm, Value self, std::span<const Value> args) {
    // Does nothing unless `self` inherits from XML; the document is an element with a null name.
    if (!self.isObject() || !inheritsFrom(vm, self, "XML")) return Value();
    initXmlNode(vm, self.asObject(), XmlElement, Value::null());
    vm.setMember(self, vm.atom("status"), Value::number(0));
    Value source = arg(args, 0);
    // A null or undefined source leaves an empty document with status 0.
    if (!source.isNullish()) parseXmlInto(vm, self.asObject(), vm.toText(source));
    return Value();
}

Value parseXmlFn(Vm& vm, Value self, std::span<const Value> args) {
    if (xmlPart(self)) parseXmlInto(vm, self.asObject(), vm.toText(arg(args, 0)));
    return Value();
}

Value createElement(Vm& vm, Value, std::span<const Value> args) {
    Value name = arg(args, 0);
    // A null or undefined name is passed through unchanged, so the node gets a null name; anything
    // else is converted to a string. `self` is not used.
    return Value::object(newXmlNode(vm, XmlElement, name.isNullish() ? name : Value::string(vm.toString(name))));
}

Value createTextNode(Vm& vm, Value, std::span<const Value> args) {
    Value text = arg(args, 0);
    return Value::object(newXmlNode(vm, XmlText, text.isNullish() ? text : Value::string(vm.toString(text))));
}

// The default onData: parse what arrived and tell onLoad.
Value onData(Vm& vm, Value self, std::span<const Value> args) {
    Value data = arg(args, 0);
    // Undefined data marks a failed load. Then nothing is parsed, loaded is set to false, and
    // onLoad receives false.
    bool ok = !data.isUndefined();
    if (ok && xmlPart(self)) parseXmlInto(vm, self.asObject(), vm.toText(data));
    vm.setMember(self, vm.atom("loaded"), Value::boolean(ok));
    Value a[1] = {Value::boolean(ok)};
    vm.callMethod(self, vm.atom("onLoad"), a);
    return Value();
}


}  // namespace

void registerXmlClass(Vm& vm) {
    Value nodeCtor = vm.getMember(Value::object(vm.global), vm.atom("XMLNode"));
    Value nodeProto = nodeCtor.isObject() ? vm.getMember(nodeCtor, vm.names().prototype) : Value();
    // The prototype chains to XMLNode's prototype if that exists when this runs, so XMLNode must
    // be registered first; otherwise it falls back to Object's prototype.
    Object* p = vm.newObject(nodeProto.isObject() ? nodeProto.asObject() : vm.objectProto);
    FunctionObject* ctor = vm.newNative(xmlCtor, p);
    vm.defineNative(p, "parseXML", parseXmlFn);
    vm.defineNative(p, "createElement", createElement);
    vm.defineNative(p, "createTextNode", createTextNode);
    vm.defineNative(p, "onData", onData);
    defineLoadRequestMethods(vm, p);
    vm.define(p, "ignoreWhite", Value::boolean(false));
    vm.define(vm.global, "XML", Value::object(ctor));
}

}  // namespace swf::avm1
