#pragma once
// Script values to and from the AMF graph that shared object files hold
// (swf/storage). Neither direction runs script: properties are read and set
// as they are stored, without getters, setters or watches.

#include <cstddef>
#include <optional>

#include "swf/avm1/Vm.h"
#include "swf/storage/SolFile.h"

namespace swf::avm1 {

// The members of `data` as a shared object file holds them: its own
// enumerable properties in the order they were set, and everything they
// reach. An array keeps its length, its elements (holes as undefined) and its
// named members; a Date stays a date; an object reached twice, or in a cycle,
// is one node. Functions, clips and getter/setter properties are left out,
// as the format has no place for them. Nothing when the data nests deeper than
// kMaxAmfDepth or would take more than `byteBudget` bytes written out.
std::optional<storage::SolContents> toAmf(Vm& vm, Object* data, size_t byteBudget);

// Sets the members of a file on `data`, making new objects, arrays and dates
// for its nodes (a node reached twice becomes one object). Typed objects come
// back as plain objects. Array elements come back as elements while they take
// at most `arraySlots` slots in all; past that (a hostile file's huge index or
// length) an index is kept as a named member and a length is not stretched.
void fromAmf(Vm& vm, Object* data, const storage::SolContents& contents, size_t arraySlots);

}  // namespace swf::avm1
