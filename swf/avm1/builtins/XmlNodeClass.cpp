// XMLNode: tree links, attributes, edits and serialisation.

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/XmlNode.h"

namespace swf::avm1 {

XmlNodePart* xmlPart(Value v) { return partOf<XmlNodePart>(v); }

Object* attributesOf(Vm& vm, XmlNodePart* node) {
    // Made on first request and kept after that, so repeated reads return the same object.
    if (!node->attributes) node->attributes = vm.newObject();
    return node->attributes;
}

// An element stores its argument as its name and any other type stores it as its value; null or
// undefined is stored as null either way.
XmlNodePart* initXmlNode(Vm&, Object* self, int type, Value nameOrValue) {
    auto* part = attachPart<XmlNodePart>(Value::object(self));
    part->type = type;
    if (type == XmlElement) part->name = nameOrValue.isNullish() ? Value::null() : nameOrValue;
    else part->value = nameOrValue.isNullish() ? Value::null() : nameOrValue;
    return part;
}

Object* newXmlNode(Vm& vm, int type, Value nameOrValue) {
    Value ctor = vm.getMember(Value::object(vm.global), vm.atom("XMLNode"));
    Value proto = ctor.isObject() ? vm.getMember(ctor, vm.names().prototype) : Value();
    Object* node = vm.newObject(proto.isObject() ? proto.asObject() : vm.objectProto);
    // Rooted while initXmlNode attaches the native part to the new object.
    Vm::TempRoot keep(vm, Value::object(node));
    initXmlNode(vm, node, type, nameOrValue);
    return node;
}

void detachXmlNode(Object* child) {
    XmlNodePart* part = xmlPart(Value::object(child));
    if (!part || !part->parent) return;
    // Removes every occurrence of `child` from the old parent's list. A node with no parent is
    // left as it is.
    if (XmlNodePart* p = xmlPart(Value::object(part->parent))) std::erase(p->children, child);
    part->parent = nullptr;
}

bool insertXmlNode(Object* parent, Object* child, Object* before) {
    XmlNodePart* pp = xmlPart(Value::object(parent));
    XmlNodePart* cp = xmlPart(Value::object(child));
    if (!pp || !cp) return false;
    // Refuse to put a node inside itself or its own subtree, or deeper than the limit.
    size_t depth = 0;
    // Walks up from `parent` through its ancestors. The insert fails if `child` is `parent` or one
    // of its ancestors, since that would make a cycle. It also fails once the depth passes
    // kMaxXmlDepth, so a parent chain of up to 257 nodes is accepted.
    for (Object* a = parent; a; ++depth) {
        if (a == child || depth > kMaxXmlDepth) return false;
        XmlNodePart* ap = xmlPart(Value::object(a));
        a = ap ? ap->parent : nullptr;
    }
    // Checked before detaching, so this refusal leaves `child` where it was.
    if (before == child) return false;
    detachXmlNode(child);
    // A null `before` appends; otherwise `before` must already be a child of `parent`.
    auto at = pp->children.end();
    if (before) {
        at = std::find(pp->children.begin(), pp->children.end(), before);
        if (at == pp->children.end()) return false;
    }
    pp->children.insert(at, child);
    cp->parent = parent;
    return true;
}

std::u16string serializeXml(Vm& vm, Object* root) {
    std::u16string out;
    XmlNodePart* rp = xmlPart(Value::object(root));
    if (!rp) return out;
    // An element with a null name is a document: its stored declarations come first and only its
    // children produce tags.
    if (rp->type == XmlElement && rp->name.isNull()) {
        for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
            Value v = vm.getMember(Value::object(root), vm.atom(decl));
            if (!v.isNullish()) out += vm.toText(v);
        }
    }
    // Text nodes are escaped and emitted. An element with attributes and no children closes
    // itself, so element b with x="1" gives <b x="1" />; with a text child "hi" it gives <b
    // x="1">hi</b>.
    auto open = [&](XmlNodePart* p) {
        if (p->type != XmlElement) {
            if (!p->value.isNullish()) out += escapeXml(vm.toText(p->value));
            return;
        }
        if (p->name.isNull()) return;
        out += u'<';
        out += vm.toText(p->name);
        // A copy: an attribute's toString may run script that edits the attributes.
        std::vector<Property> entries;
        if (p->attributes) entries = p->attributes->props.entries();
        for (const Property& a : entries) {
            // Attributes marked DontEnum are left out, and accessor attributes are read through
            // their getter.
            if (!a.key || (a.flags & DontEnum)) continue;
            out += u' ';
            out += a.key->text;
            out += u"=\"";
            out += escapeXml(vm.toText(a.flags & IsAccessor ? vm.getMember(Value::object(p->attributes), a.key)
                                                             : a.value));
            out += u'"';
        }
        out += p->children.empty() ? u" />" : u">";
    };
    auto close = [&](XmlNodePart* p) {
        if (p->type != XmlElement || p->name.isNull() || p->children.empty()) return;
        out += u"</";
        out += vm.toText(p->name);
        out += u'>';
    };
    // Depth-first without recursion: trees made by scripts can be deep.
    struct Step { XmlNodePart* part; size_t next; };
    // Each step holds a node and the index of its next child. A node is opened when pushed and
    // closed when popped.
    std::vector<Step> stack{{rp, 0}};
    open(rp);
    while (!stack.empty()) {
        // `s` is not used after push_back in the same pass, because push_back may reallocate the
        // vector.
        Step& s = stack.back();
        if (s.next < s.part->children.size()) {
            XmlNodePart* c = xmlPart(Value::object(s.part->children[s.next++]));
            // A child without a node part adds nothing to the output.
            if (!c) continue;
            open(c);
            // The VM is given the output's length after each opened node, while the string grows.
            vm.checkString(out.size());
            stack.push_back({c, 0});
        } else {
            close(s.part);
            stack.pop_back();
        }
    }
    return out;
}

namespace {

XmlNodePart* part(Value self) { return xmlPart(self); }

Value nodeCtor(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject() || !inheritsFrom(vm, self, "XMLNode")) return Value();
    // The type argument defaults to 1, and any type other than 3 makes an element. A non-null
    // value is converted to a string.
    int type = static_cast<int>(argNumber(vm, args, 0, XmlElement));
    Value v = arg(args, 1);
    initXmlNode(vm, self.asObject(), type == XmlText ? XmlText : XmlElement,
                v.isNullish() ? v : Value::string(vm.toString(v)));
    return Value();
}

// Finds `self` in its parent's child list and returns the neighbour on the side given by the sign
// of `step`. It returns null at either end, when there is no parent, or when `self` is not in the
// list.
Value sibling(Value self, int step) {
    XmlNodePart* p = part(self);
    if (!p || !p->parent) return Value::null();
    XmlNodePart* pp = xmlPart(Value::object(p->parent));
    if (!pp) return Value::null();
    auto it = std::find(pp->children.begin(), pp->children.end(), self.asObject());
    if (it == pp->children.end()) return Value::null();
    if (step < 0) return it == pp->children.begin() ? Value::null() : Value::object(*(it - 1));
    return it + 1 == pp->children.end() ? Value::null() : Value::object(*(it + 1));
}

Value firstChild(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p && !p->children.empty() ? Value::object(p->children.front()) : Value::null();
}
Value lastChild(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p && !p->children.empty() ? Value::object(p->children.back()) : Value::null();
}
Value nextSibling(Vm&, Value self, std::span<const Value>) { return sibling(self, 1); }
Value previousSibling(Vm&, Value self, std::span<const Value>) { return sibling(self, -1); }
Value parentNode(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p ? Value::object(p->parent) : Value::null();
}
// A new array is built on each read, so changing it does not change the tree.
Value childNodes(Vm& vm, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    if (!p) return Value();
    ArrayObject* a = vm.newArray();
    for (Object* c : p->children) a->items.push_back(Value::object(c));
    return Value::object(a);
}
Value nodeType(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p ? Value::number(p->type) : Value();
}
Value nodeName(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p ? p->name : Value();
}
Value setNodeName(Vm& vm, Value self, std::span<const Value> args) {
    XmlNodePart* p = part(self);
    Value v = arg(args, 0);
    // Only elements take a name; nodeValue, below, can be set on any node.
    if (p && p->type == XmlElement) p->name = v.isNullish() ? Value::null() : Value::string(vm.toString(v));
    return Value();
}
Value nodeValue(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p ? p->value : Value();
}
Value setNodeValue(Vm& vm, Value self, std::span<const Value> args) {
    XmlNodePart* p = part(self);
    Value v = arg(args, 0);
    if (p) p->value = v.isNullish() ? Value::null() : Value::string(vm.toString(v));
    return Value();
}
Value attributes(Vm& vm, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return p ? Value::object(attributesOf(vm, p)) : Value();
}
Value setAttributes(Vm&, Value self, std::span<const Value> args) {
    XmlNodePart* p = part(self);
    // The given object is used as it is, not copied, so later changes to it show up as this node's
    // attributes; a non-object is ignored.
    if (p && arg(args, 0).isObject()) p->attributes = args[0].asObject();
    return Value();
}

// prefix and localName split the element name at its colon.
Value prefix(Vm& vm, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    if (!p || p->name.isNull()) return Value::null();
    std::u16string n = vm.toText(p->name);
    size_t colon = n.find(u':');
    return Value::string(vm.newString(colon == std::u16string::npos ? std::u16string() : n.substr(0, colon)));
}
Value localName(Vm& vm, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    if (!p || p->name.isNull()) return Value::null();
    std::u16string n = vm.toText(p->name);
    size_t colon = n.find(u':');
    return colon == std::u16string::npos ? p->name : Value::string(vm.newString(n.substr(colon + 1)));
}

Value appendChild(Vm&, Value self, std::span<const Value> args) {
    // Arguments that are not nodes are ignored, and the result of the insert is not reported to
    // the script.
    if (part(self) && xmlPart(arg(args, 0))) insertXmlNode(self.asObject(), args[0].asObject(), nullptr);
    return Value();
}

Value insertBefore(Vm&, Value self, std::span<const Value> args) {
    if (part(self) && xmlPart(arg(args, 0)) && xmlPart(arg(args, 1)))
        insertXmlNode(self.asObject(), args[0].asObject(), args[1].asObject());
    return Value();
}

Value removeNode(Vm&, Value self, std::span<const Value>) {
    if (part(self)) detachXmlNode(self.asObject());
    return Value();
}

Value hasChildNodes(Vm&, Value self, std::span<const Value>) {
    XmlNodePart* p = part(self);
    return Value::boolean(p && !p->children.empty());
}

// Copies the type, the name or value, and the data attributes with their flags; accessor
// attributes and children are not copied. The caller must pass a node with a node part.
Object* cloneOne(Vm& vm, Object* source) {
    XmlNodePart* sp = xmlPart(Value::object(source));
    Object* copy = newXmlNode(vm, sp->type, sp->type == XmlElement ? sp->name : sp->value);
    XmlNodePart* cp = xmlPart(Value::object(copy));
    if (!sp->attributes) return copy;
    Object* attrs = attributesOf(vm, cp);
    for (const Property& a : sp->attributes->props.entries())
        if (a.key && !(a.flags & IsAccessor)) attrs->props.add(a.key, a.value, a.flags);
    return copy;
}

Value cloneNode(Vm& vm, Value self, std::span<const Value> args) {
    if (!part(self)) return Value();
    bool deep = vm.toBoolean(arg(args, 0));
    Object* root = cloneOne(vm, self.asObject());
    // Only the root needs rooting: each copy is linked under it before the next allocation.
    Vm::TempRoot keep(vm, Value::object(root));
    if (!deep) return Value::object(root);
    // Walks the source with a stack of (source, copy) pairs and no recursion. Each copied child is
    // linked under its copy's parent and queued so its own children are copied too.
    std::vector<std::pair<Object*, Object*>> work{{self.asObject(), root}};  // (source, copy)
    while (!work.empty()) {
        auto [source, copy] = work.back();
        work.pop_back();
        XmlNodePart* sp = xmlPart(Value::object(source));
        if (!sp) continue;
        for (Object* child : sp->children) {
            if (!xmlPart(Value::object(child))) continue;
            Object* c = cloneOne(vm, child);
            XmlNodePart* cp = xmlPart(Value::object(copy));
            cp->children.push_back(c);
            xmlPart(Value::object(c))->parent = copy;
            work.emplace_back(child, c);
        }
    }
    return Value::object(root);
}

Value toStringFn(Vm& vm, Value self, std::span<const Value>) {
    // Objects without a node part give the plain object text instead of XML.
    if (!part(self)) return vm.str("[object Object]");
    return Value::string(vm.newString(serializeXml(vm, self.asObject())));
}

}  // namespace

// The tree links and names are accessors on the prototype, read from the native part each time;
// only nodeName, nodeValue and attributes can be set.
void registerXmlNodeClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(nodeCtor, p);
    defineAccessor(vm, p, "firstChild", firstChild);
    defineAccessor(vm, p, "lastChild", lastChild);
    defineAccessor(vm, p, "nextSibling", nextSibling);
    defineAccessor(vm, p, "previousSibling", previousSibling);
    defineAccessor(vm, p, "parentNode", parentNode);
    defineAccessor(vm, p, "childNodes", childNodes);
    defineAccessor(vm, p, "nodeType", nodeType);
    defineAccessor(vm, p, "nodeName", nodeName, setNodeName);
    defineAccessor(vm, p, "nodeValue", nodeValue, setNodeValue);
    defineAccessor(vm, p, "attributes", attributes, setAttributes);
    defineAccessor(vm, p, "prefix", prefix);
    defineAccessor(vm, p, "localName", localName);
    vm.defineNative(p, "appendChild", appendChild);
    vm.defineNative(p, "insertBefore", insertBefore);
    vm.defineNative(p, "removeNode", removeNode);
    vm.defineNative(p, "hasChildNodes", hasChildNodes);
    vm.defineNative(p, "cloneNode", cloneNode);
    vm.defineNative(p, "toString", toStringFn);
    vm.define(vm.global, "XMLNode", Value::object(ctor));
}

}  // namespace swf::avm1
