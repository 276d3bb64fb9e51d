#pragma once
// What the input and display stages tell scripts: keys, mouse buttons and
// moves, stage resizes, sounds that finished. Each updates the state Key,
// Mouse and Stage read and calls their listeners (onKeyDown, onMouseMove,
// onResize...); a listener that breaks a limit is reported on the trace output.

#include <cstdint>

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// Key codes as scripts see them (Key.LEFT == 37...); ascii is the character typed, 0 for none.
void keyPressed(Vm& vm, uint8_t code, uint16_t ascii);
void keyReleased(Vm& vm, uint8_t code);

enum class MouseEvent : uint8_t { Down, Up, Move, Wheel };
void mouseEvent(Vm& vm, MouseEvent e, int wheelDelta = 0);

void stageResized(Vm& vm);

// The keyboard focus moved: `from`.onKillFocus(to), `to`.onSetFocus(from),
// then Selection's listeners hear onSetFocus(from, to). Either may be invalid (null).
void focusChanged(Vm& vm, ClipHandle from, ClipHandle to);
// Typing changed an input field's text: field.onChanged(field).
void fieldChanged(Vm& vm, ClipHandle field);

// The sound playing on `channel` reached its end (after its loops).
void soundCompleted(Vm& vm, uint32_t channel);

}  // namespace swf::avm1
