/*
 * Converts script objects to and from an AMF graph held in storage::SolContents. ToAmf walks
 * enumerable properties depth first and makes each object a graph node, recording it before
 * visiting its members, so an object met again (a cycle included) becomes a reference to its node.
 * Each written value is charged an estimated byte cost against a budget, and going past the budget
 * or the depth cap fails the whole conversion. FromAmf creates every node's object first and fills
 * in members afterwards. Any array growth draws on a shared slot allowance and the VM's array
 * length limit.
 */
#include "swf/avm1/builtins/AmfConversion.h"

#include <limits>
#include <unordered_map>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/DateObjects.h"

namespace swf::avm1 {

using storage::AmfGraph;
using storage::AmfMember;
using storage::AmfNode;
using storage::AmfValue;

namespace {

// Longest member name kept, in UTF-8 bytes; members with longer names are skipped, not failed.
constexpr size_t kMaxAmfName = std::numeric_limits<uint16_t>::max();

class ToAmf {
public:
    ToAmf(Vm& vm, AmfGraph& graph, size_t budget) : vm_(vm), graph_(graph), budget_(budget) {}

    // Appends the members `o` writes out; false once the data cannot be written.
    bool members(Object* o, std::vector<AmfMember>& out, int depth) {
        for (const Property& p : o->props.entries()) {
            // Accessor properties are skipped, so no getter runs while writing; so are keyless,
            // DontEnum and version-hidden entries.
            if (!p.key || (p.flags & (DontEnum | IsAccessor)) || !visibleInVersion(p.flags, vm_.version())) continue;
            std::string name = toUtf8(p.key->text);
            if (name.size() > kMaxAmfName) continue;  // no AMF name can be that long
            AmfValue v;
            // A value that is left out (a function or a clip) only drops its own member; only a
            // failed conversion ends the walk.
            if (!value(p.value, depth, v)) {
                if (failed_) return false;
                continue;
            }
            // The name is charged after its value, so a dropped value costs nothing for its name.
            if (!charge(name.size() + 2)) return false;
            out.push_back({std::move(name), std::move(v)});
        }
        return true;
    }

    bool failed() const { return failed_; }

private:
    // Once the total passes the budget, failed_ stays set and every later charge returns false.
    // With a budget of 10, a number (9) passes, then a boolean (2) makes 11 and fails.
    bool charge(size_t bytes) {
        used_ += bytes;
        if (used_ > budget_) failed_ = true;
        return !failed_;
    }

    // Sets `out` to the AMF form of `v`; false when `v` is left out (or the data failed).
    bool value(Value v, int depth, AmfValue& out) {
        switch (v.type()) {
        // Rough encoded sizes: 1 for undefined or null, 2 for a boolean, 9 for a number, and UTF-8
        // length plus 5 for a string.
        case ValueType::Undefined: out = AmfValue::undefined(); return charge(1);
        case ValueType::Null: out = AmfValue::null(); return charge(1);
        case ValueType::Boolean: out = AmfValue::fromBoolean(v.asBoolean()); return charge(2);
        case ValueType::Number: out = AmfValue::fromNumber(v.asNumber()); return charge(9);
        case ValueType::String:
            out = AmfValue::fromString(toUtf8(v.asString()->text));
            return charge(out.text.size() + 5);
        case ValueType::Object: return object(v, depth, out);
        }
        return false;
    }

    bool object(Value v, int depth, AmfValue& out) {
        Object* o = v.asObject();
        switch (o->kind) {
        case ObjectKind::Function:
        case ObjectKind::Clip:
        case ObjectKind::Accessor:
        // These kinds are left out quietly rather than failing the data.
        case ObjectKind::Super: return false;
        case ObjectKind::Boolean:
        case ObjectKind::Number:
        // Boxed primitives are written as their primitive value.
        case ObjectKind::String: return value(static_cast<PrimitiveObject*>(o)->value, depth, out);
        default: break;
        }
        if (std::optional<double> time = dateTimeOf(v)) {
            out = AmfValue::fromDate(*time);
            return charge(11);
        }
        // An object already made into a node is written as a 3-byte reference to that node.
        if (auto seen = nodes_.find(o); seen != nodes_.end()) {
            out = AmfValue::fromNode(seen->second);
            return charge(3);
        }
        // Past the depth cap the whole conversion fails instead of cutting the tree short.
        if (depth >= storage::kMaxAmfDepth) {
            failed_ = true;
            return false;
        }
        if (!charge(8)) return false;
        // Known before its members are visited, so a cycle back to it is a reference.
        AmfNode node;
        std::vector<AmfMember> list;
        if (o->kind == ObjectKind::Array) {
            const auto& items = static_cast<ArrayObject*>(o)->items;
            const auto length = static_cast<uint32_t>(std::min<size_t>(items.size(), std::numeric_limits<uint32_t>::max()));
            node.kind = AmfNode::Kind::EcmaArray;
            node.length = length;
            // The node is added and recorded before its elements are visited, so an element that
            // refers back to the array becomes a reference.
            const uint32_t index = graph_.add(std::move(node));
            nodes_.emplace(o, index);
            for (size_t i = 0; i < length; ++i) {
                AmfValue e;
                // Elements become members named by their decimal index; an element that is left
                // out leaves a gap in the list.
                if (value(items[i], depth + 1, e)) {
                    std::string name = std::to_string(i);
                    if (!charge(name.size() + 2)) return false;
                    list.push_back({std::move(name), std::move(e)});
                } else if (failed_) {
                    return false;
                }
            }
            // The array's named enumerable properties follow the index members in the same list.
            if (!members(o, list, depth + 1)) return false;
            // The node is reached by index, not held by reference, because nested conversions add
            // nodes to the graph in the meantime.
            graph_.nodes[index].members = std::move(list);
            out = AmfValue::fromNode(index);
            return true;
        }
        const uint32_t index = graph_.add(std::move(node));
        nodes_.emplace(o, index);
        if (!members(o, list, depth + 1)) return false;
        graph_.nodes[index].members = std::move(list);
        out = AmfValue::fromNode(index);
        return true;
    }

    Vm& vm_;
    AmfGraph& graph_;
    size_t budget_;
    size_t used_ = 0;
    bool failed_ = false;
    std::unordered_map<Object*, uint32_t> nodes_;
};

class FromAmf {
public:
    // arraySlots is one allowance shared by all arrays: the total number of slots they may grow by
    // together.
    FromAmf(Vm& vm, const AmfGraph& graph, size_t arraySlots) : vm_(vm), graph_(graph), slotsLeft_(arraySlots) {}

    // Every node becomes its object first, then the members are set, so
    // references (cycles included) only ever point at objects that exist. No
    // collection runs meanwhile: natives allocate without collecting.
    void build() {
        objects_.reserve(graph_.nodes.size());
        for (const AmfNode& n : graph_.nodes)
            objects_.push_back(n.kind == AmfNode::Kind::Object ? vm_.newObject() : vm_.newArray());
        for (size_t i = 0; i < graph_.nodes.size(); ++i) fill(graph_.nodes[i], objects_[i]);
    }

    void put(Object* o, const std::string& name, const AmfValue& v) {
        String* key = vm_.atom(fromUtf8(name));
        Value value = toValue(v);
        // An index name on an array sets the element; "3" on an empty array grows it to 4 slots,
        // using 4 of the allowance. If growth is refused, the name falls through to an ordinary
        // property.
        if (o->kind == ObjectKind::Array && key->arrayIndex >= 0) {
            auto& items = static_cast<ArrayObject*>(o)->items;
            const auto i = static_cast<size_t>(key->arrayIndex);
            if (i < items.size() || grow(items, i + 1)) {
                items[i] = value;
                return;
            }
        }
        if (Property* p = o->props.find(key)) p->value = value;  // a name the file holds twice
        else o->props.add(key, value, 0);
    }

private:
    void fill(const AmfNode& n, Object* o) {
        if (n.kind == AmfNode::Kind::StrictArray) {
            auto& items = static_cast<ArrayObject*>(o)->items;
            // A strict array whose elements the allowance cannot cover keeps none of them.
            if (!grow(items, n.elements.size())) return;
            for (size_t i = 0; i < n.elements.size(); ++i) items[i] = toValue(n.elements[i]);
            return;
        }
        for (const AmfMember& m : n.members) put(o, m.name, m.value);
        if (n.kind == AmfNode::Kind::EcmaArray) {
            auto& items = static_cast<ArrayObject*>(o)->items;
            // An ECMA array's declared length can extend it past its members; if growth is
            // refused, the array stays at its current length.
            if (n.length > items.size()) grow(items, n.length);
        }
    }

    // Lengthens `items` to `size` when the file's slots allow it.
    bool grow(std::vector<Value>& items, size_t size) {
        if (size <= items.size()) return true;
        // Only the added slots are charged: growing from 2 to 5 costs 3 slots and 3 *
        // sizeof(Value) bytes reported to the VM.
        const size_t added = size - items.size();
        if (added > slotsLeft_ || size > vm_.limits().maxArrayLength) return false;
        slotsLeft_ -= added;
        items.resize(size);
        vm_.noteBytes(added * sizeof(Value));
        return true;
    }

    Value toValue(const AmfValue& v) {
        switch (v.kind) {
        case AmfValue::Kind::Undefined: return Value();
        case AmfValue::Kind::Null: return Value::null();
        case AmfValue::Kind::Boolean: return Value::boolean(v.boolean);
        case AmfValue::Kind::Number: return Value::number(v.number);
        case AmfValue::Kind::String: return Value::string(vm_.newString(fromUtf8(v.text)));
        case AmfValue::Kind::Date: return Value::object(newDateObject(vm_, v.number));
        // A node index outside the graph reads as undefined.
        case AmfValue::Kind::Node: return v.node < objects_.size() ? Value::object(objects_[v.node]) : Value();
        }
        return Value();
    }

    Vm& vm_;
    const AmfGraph& graph_;
    size_t slotsLeft_;
    std::vector<Object*> objects_;
};

}  // namespace

std::optional<storage::SolContents> toAmf(Vm& vm, Object* data, size_t byteBudget) {
    storage::SolContents contents;
    ToAmf convert(vm, contents.graph, byteBudget);
    // Writes the data object's own members as the top level; returns nullopt on budget or depth
    // failure, never partial contents.
    if (!convert.members(data, contents.members, 0)) return std::nullopt;
    return contents;
}

void fromAmf(Vm& vm, Object* data, const storage::SolContents& contents, size_t arraySlots) {
    FromAmf convert(vm, contents.graph, arraySlots);
    convert.build();
    // Top-level members use the same rules as nested ones, overwriting existing properties of the
    // same name.
    for (const AmfMember& m : contents.members) convert.put(data, m.name, m.value);
}

}  // namespace swf::avm1
