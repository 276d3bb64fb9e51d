// Array: dense elements with the player's methods, sort and sortOn with flags.

#include <algorithm>
#include <cmath>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Bit values combined with OR and also exposed as the Array constructor's constants; for example,
// 18 means Descending together with Numeric.
enum SortFlag { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

// This is null when `self` is not an array, so each method below returns undefined for a non-array
// `this` (reverse returns `self` unchanged).
ArrayObject* self_(Value self) { return asArray(self); }

// Callers run this before a vector grows, so an array never gets more slots than
// vm.limits().maxArrayLength; vm.fail stops the script with the message.
void checkLength(Vm& vm, size_t n) {
    if (n > vm.limits().maxArrayLength) vm.fail("Script stopped: an array grew past its length limit");
}

// Builds a new script array from `items`, checking the length and counting size times
// sizeof(Value) bytes against the VM's budget.
Value make(Vm& vm, std::vector<Value> items) {
    checkLength(vm, items.size());
    ArrayObject* a = vm.newArray();
    a->items = std::move(items);
    vm.noteBytes(a->items.size() * sizeof(Value));
    return Value::object(a);
}

// Serves both a plain call and `new`. A single argument that is a non-negative whole number gives
// that many undefined slots: Array(3) has length 3, but Array(2.5) and Array(-1) give an empty
// array. Any other arguments become the elements.
Value arrayCall(Vm& vm, Value, std::span<const Value> args) {
    if (args.size() == 1 && args[0].isNumber()) {
        double n = args[0].asNumber();
        std::vector<Value> items;
        if (n >= 0 && n == std::floor(n)) {
            // Clamping to 1e12 keeps the conversion of a huge double in range for the length
            // check.
            checkLength(vm, static_cast<size_t>(std::min(n, 1e12)));
            items.resize(static_cast<size_t>(n));
        }
        return make(vm, std::move(items));
    }
    return make(vm, std::vector<Value>(args.begin(), args.end()));
}

// The new length is checked before the insert, and the new length is returned.
Value push(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a) return Value();
    checkLength(vm, a->items.size() + args.size());
    a->items.insert(a->items.end(), args.begin(), args.end());
    vm.noteBytes(args.size() * sizeof(Value));
    return Value::number(static_cast<double>(a->items.size()));
}

// An empty array or a non-array gives undefined.
Value pop(Vm&, Value self, std::span<const Value>) {
    ArrayObject* a = self_(self);
    if (!a || a->items.empty()) return Value();
    Value v = a->items.back();
    a->items.pop_back();
    return v;
}

// Erasing at the front moves every remaining element down one slot.
Value shift(Vm&, Value self, std::span<const Value>) {
    ArrayObject* a = self_(self);
    if (!a || a->items.empty()) return Value();
    Value v = a->items.front();
    a->items.erase(a->items.begin());
    return v;
}

Value unshift(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a) return Value();
    checkLength(vm, a->items.size() + args.size());
    a->items.insert(a->items.begin(), args.begin(), args.end());
    vm.noteBytes(args.size() * sizeof(Value));
    return Value::number(static_cast<double>(a->items.size()));
}

// A negative index counts from the end and fractions are truncated. With len 5: -2 gives 3, -9
// gives 0, 7 gives 5, 2.7 gives 2, and NaN gives 0.
size_t clampIndex(double d, size_t len) {
    if (std::isnan(d)) return 0;
    if (d < 0) d = std::max(0.0, static_cast<double>(len) + std::trunc(d));
    return static_cast<size_t>(std::min(std::trunc(d), static_cast<double>(len)));
}

// The end defaults to the length, and an end before the start gives an empty copy. For example,
// [a,b,c,d].slice(1,-1) has b=1 and e=3, which gives [b,c].
Value slice(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a) return Value();
    size_t len = a->items.size();
    size_t b = clampIndex(argNumber(vm, args, 0, 0), len);
    size_t e = clampIndex(argNumber(vm, args, 1, static_cast<double>(len)), len);
    if (e < b) e = b;
    return make(vm, std::vector<Value>(a->items.begin() + static_cast<ptrdiff_t>(b), a->items.begin() + static_cast<ptrdiff_t>(e)));
}

// With no arguments, nothing changes and undefined is returned. The count defaults to everything
// from `start` on and is clamped to len - start, so start + count never passes the end. For
// example, with length 5, splice(1,2,x) removes elements 1 and 2, puts x at 1 and returns the
// removed pair.
Value splice(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a || args.empty()) return Value();
    size_t len = a->items.size();
    size_t start = clampIndex(vm.toNumber(args[0]), len);
    double countD = argNumber(vm, args, 1, static_cast<double>(len - start));
    size_t count = std::isnan(countD) || countD < 0 ? 0 : static_cast<size_t>(std::min(countD, static_cast<double>(len - start)));
    std::vector<Value> removed(a->items.begin() + static_cast<ptrdiff_t>(start),
                               a->items.begin() + static_cast<ptrdiff_t>(start + count));
    a->items.erase(a->items.begin() + static_cast<ptrdiff_t>(start), a->items.begin() + static_cast<ptrdiff_t>(start + count));
    if (args.size() > 2) {
        // The check runs after the erase, so the removed elements do not count toward the limit.
        checkLength(vm, a->items.size() + args.size() - 2);
        a->items.insert(a->items.begin() + static_cast<ptrdiff_t>(start), args.begin() + 2, args.end());
    }
    return make(vm, std::move(removed));
}

// The separator defaults to ",". Below version 7, null and undefined elements add nothing, so
// [1,undefined,2] gives "1,,2"; from version 7 they are written out, giving "1,undefined,2".
Value join(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a) return Value();
    std::u16string sep = args.empty() || args[0].isUndefined() ? std::u16string(u",") : vm.toText(args[0]);
    std::u16string out;
    for (size_t i = 0; i < a->items.size(); ++i) {
        if (i) out += sep;
        Value v = a->items[i];
        if (!v.isNullish() || vm.version() >= 7) out += vm.toText(v.isNullish() && vm.version() >= 7 ? vm.str(v.isNull() ? "null" : "undefined") : v);
        // The string is checked after each element, so a long join stops as soon as it passes the
        // string limit.
        vm.checkString(out.size());
    }
    return Value::string(vm.newString(std::move(out)));
}

Value arrayProtoToString(Vm& vm, Value self, std::span<const Value>) { return join(vm, self, {}); }

Value reverse(Vm&, Value self, std::span<const Value>) {
    ArrayObject* a = self_(self);
    if (a) std::reverse(a->items.begin(), a->items.end());
    return self;
}

// Array arguments are flattened one level and any other value is appended as is; a non-array
// `this` starts from an empty list.
Value concat(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    std::vector<Value> items;
    if (a) items = a->items;
    for (const Value& v : args) {
        if (ArrayObject* other = asArray(v)) items.insert(items.end(), other->items.begin(), other->items.end());
        else items.push_back(v);
        checkLength(vm, items.size());
    }
    return make(vm, std::move(items));
}

// Compares two values by the sort flags: negative, zero or positive.
int compareByFlags(Vm& vm, Value a, Value b, int flags) {
    // With NaN, neither comparison holds, so NaN compares equal to anything.
    if (flags & Numeric) {
        double x = vm.toNumber(a), y = vm.toNumber(b);
        if (x < y) return -1;
        if (x > y) return 1;
        return 0;
    }
    std::u16string x = vm.toText(a), y = vm.toText(b);
    // Only ASCII A–Z are folded; other letters compare by their UTF-16 code units.
    if (flags & CaseInsensitive) {
        for (char16_t& c : x) if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        for (char16_t& c : y) if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A merge sort of indices: stays well-defined whatever a script comparator answers.
template <class Cmp>
void mergeSort(std::vector<size_t>& idx, Cmp cmp) {
    // Bottom-up passes with run widths 1, 2, 4 and so on; five indices take three passes. A
    // right-hand index is taken only when it is strictly smaller, so equal items keep their
    // first-seen order.
    std::vector<size_t> tmp(idx.size());
    for (size_t width = 1; width < idx.size(); width *= 2) {
        for (size_t lo = 0; lo < idx.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, idx.size()), hi = std::min(lo + 2 * width, idx.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = cmp(idx[j], idx[i]) < 0 ? idx[j++] : idx[i++];
            while (i < mid) tmp[k++] = idx[i++];
            while (j < hi) tmp[k++] = idx[j++];
        }
        // Every position is rewritten on each pass, because `lo` covers the whole range, so
        // swapping in `tmp` leaves no stale entries.
        idx.swap(tmp);
    }
}

// With UniqueSort and any pair compared equal, this returns 0 and the array keeps its order.
// ReturnIndexedArray returns a new array of the original indices in sorted order. Otherwise the
// array is reordered in place and `self` is returned.
Value finishSort(Vm& vm, ArrayObject* a, std::vector<size_t>& order, int flags, bool sawEqual, Value self) {
    if ((flags & UniqueSort) && sawEqual) return Value::number(0);
    if (flags & ReturnIndexedArray) {
        std::vector<Value> out;
        for (size_t i : order) out.push_back(Value::number(static_cast<double>(i)));
        return make(vm, std::move(out));
    }
    std::vector<Value> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(a->items[i]);
    a->items = std::move(sorted);
    return self;
}

Value sort(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a) return Value();
    Value compare;
    int flags = 0;
    size_t next = 0;
    // A function as the first argument is the comparator, and the flags come from the next
    // argument. Otherwise the flags come from the first argument, so sort(Array.NUMERIC) gives
    // flags 16.
    if (asFunction(arg(args, 0))) { compare = args[0]; next = 1; }
    if (next < args.size()) flags = vm.toInt32(args[next]);
    std::vector<Value> items = a->items;  // a comparator may change the array
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool sawEqual = false;
    // Descending negates the result even when a script comparator decides the order.
    mergeSort(order, [&](size_t x, size_t y) {
        int c;
        if (!compare.isUndefined()) {
            Value pair[2] = {items[x], items[y]};
            // Only the sign counts; a comparator answering nothing or NaN calls the pair equal.
            const double r = vm.toNumber(vm.call(compare, Value(), pair));
            c = r > 0 ? 1 : (r < 0 ? -1 : 0);
        } else {
            c = compareByFlags(vm, items[x], items[y], flags);
        }
        // Only pairs the merge actually compares can set this, and that is what UniqueSort tests.
        if (c == 0) sawEqual = true;
        return (flags & Descending) ? -c : c;
    });
    // Writing the snapshot back undoes any change a comparator made to the array during the sort.
    a->items = items;
    return finishSort(vm, a, order, flags, sawEqual, self);
}

Value sortOn(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* a = self_(self);
    if (!a || args.empty()) return Value();
    std::vector<String*> fields;
    std::vector<int> fieldFlags;
    // The second argument is either one set of flags for every field or an array of per-field
    // flags. In the array case, `flags` stays 0, so fields beyond that array use 0, and finishSort
    // sees neither UniqueSort nor ReturnIndexedArray.
    int flags = args.size() > 1 && !asArray(args[1]) ? vm.toInt32(args[1]) : 0;
    if (ArrayObject* names = asArray(args[0])) {
        for (const Value& v : names->items) fields.push_back(vm.key(vm.toString(v)));
    } else {
        fields.push_back(vm.key(vm.toString(args[0])));
    }
    ArrayObject* perField = args.size() > 1 ? asArray(args[1]) : nullptr;
    for (size_t i = 0; i < fields.size(); ++i)
        fieldFlags.push_back(perField && i < perField->items.size() ? vm.toInt32(perField->items[i]) : flags);
    std::vector<Value> items = a->items;
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool sawEqual = false;
    mergeSort(order, [&](size_t x, size_t y) {
        for (size_t f = 0; f < fields.size(); ++f) {
            // The first field whose values differ decides the order, and a tie moves on to the
            // next field.
            int c = compareByFlags(vm, vm.getMember(items[x], fields[f]), vm.getMember(items[y], fields[f]), fieldFlags[f]);
            if (c != 0) return (fieldFlags[f] & Descending) ? -c : c;
        }
        // A pair equal in every field counts as equal for UniqueSort.
        sawEqual = true;
        return 0;
    });
    a->items = items;
    return finishSort(vm, a, order, flags, sawEqual, self);
}

}  // namespace

void registerArrayClass(Vm& vm) {
    Object* p = vm.arrayProto;
    FunctionObject* ctor = vm.newNative(arrayCall, p);
    ctor->constructor = arrayCall;
    vm.defineNative(p, "push", push);
    vm.defineNative(p, "pop", pop);
    vm.defineNative(p, "shift", shift);
    vm.defineNative(p, "unshift", unshift);
    vm.defineNative(p, "slice", slice);
    vm.defineNative(p, "splice", splice);
    vm.defineNative(p, "join", join);
    vm.defineNative(p, "toString", arrayProtoToString);
    vm.defineNative(p, "reverse", reverse);
    vm.defineNative(p, "concat", concat);
    vm.defineNative(p, "sort", sort);
    vm.defineNative(p, "sortOn", sortOn);
    // The sort constants can be neither changed, deleted nor listed by for-in.
    uint32_t fixed = DontEnum | DontDelete | ReadOnly;
    vm.define(ctor, "CASEINSENSITIVE", Value::number(CaseInsensitive), fixed);
    vm.define(ctor, "DESCENDING", Value::number(Descending), fixed);
    vm.define(ctor, "UNIQUESORT", Value::number(UniqueSort), fixed);
    vm.define(ctor, "RETURNINDEXEDARRAY", Value::number(ReturnIndexedArray), fixed);
    vm.define(ctor, "NUMERIC", Value::number(Numeric), fixed);
    vm.define(vm.global, "Array", Value::object(ctor));
}

}  // namespace swf::avm1
