#pragma once
// XML nodes as script objects: the native part holds the tree links; XMLNode's
// methods and properties (XmlNodeClass.cpp) and XML's (XmlClass.cpp) work on it.

#include <string>
#include <vector>

#include "swf/avm1/Vm.h"
#include "swf/avm1/builtins/XmlParser.h"

namespace swf::avm1 {

enum XmlNodeType : int { XmlElement = 1, XmlText = 3 };

struct XmlNodePart final : NativePart {
    void trace(Tracer& t) override {
        t.mark(name);
        t.mark(value);
        t.markPtr(parent);
        t.markPtr(attributes);
        for (Object* c : children) t.markPtr(c);
    }
    int type = XmlElement;
    Value name = Value::null();   // element name; null for text nodes and documents
    Value value = Value::null();  // text of a text node
    Object* parent = nullptr;
    Object* attributes = nullptr;  // made on first use
    std::vector<Object*> children;
};

inline constexpr size_t kMaxXmlDepth = 256;

XmlNodePart* xmlPart(Value v);
Object* attributesOf(Vm& vm, XmlNodePart* node);
// A new node object of the given type with XMLNode's prototype.
Object* newXmlNode(Vm& vm, int type, Value nameOrValue);
// Makes `self` a node (constructors and super calls).
XmlNodePart* initXmlNode(Vm& vm, Object* self, int type, Value nameOrValue);
// Detaches `child` from its parent, if any.
void detachXmlNode(Object* child);
// Appends or inserts `child` under `parent`; refuses cycles and over-deep trees.
bool insertXmlNode(Object* parent, Object* child, Object* before);
std::u16string serializeXml(Vm& vm, Object* node);
// Replaces the children of `doc` with the parsed tree; sets status, xmlDecl, docTypeDecl.
void parseXmlInto(Vm& vm, Object* doc, std::u16string_view text);

}  // namespace swf::avm1
