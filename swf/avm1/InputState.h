#pragma once
// Keys and mouse as the input stage last reported them; Key and Mouse read it.
// The input stage reports through the functions in builtins/InputEvents.h.

#include <cstdint>

#include "swf/core/KeySet.h"

namespace swf::avm1 {

struct Object;

struct InputState {
    KeySet keysDown;
    KeySet toggled;             // flips on each press (caps lock, num lock...)
    uint8_t lastCode = 0;       // Key.getCode: the last key pressed
    uint16_t lastAscii = 0;     // Key.getAscii: its character
    bool mouseHidden = false;
    // The broadcasting objects, kept in the VM's extra roots.
    Object* key = nullptr;
    Object* mouse = nullptr;
    Object* stage = nullptr;
    Object* selection = nullptr;
};

}  // namespace swf::avm1
