#pragma once
// What the host asks of SharedObject besides the class itself.

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// Writes every shared object the movie got to the host's store, as its
// unloading does: objects with data replace their files, emptied ones lose
// them. Runs no script; answers nothing (a write the limit refuses is dropped).
void saveSharedObjects(Vm& vm);

}  // namespace swf::avm1
