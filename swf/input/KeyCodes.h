#pragma once
// The player's key codes (what Key.getCode() returns and Key.isDown() takes)
// and the short codes button key-press conditions use.

#include <cstdint>

#include "swf/core/KeySet.h"

namespace swf::key {

inline constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18, Pause = 19,
                     CapsLock = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
inline constexpr int Digit0 = 48;    // '0'..'9' are 48..57
inline constexpr int LetterA = 65;   // 'A'..'Z' are 65..90, whatever the case typed
inline constexpr int Numpad0 = 96;   // keypad digits 96..105
inline constexpr int NumpadMultiply = 106, NumpadAdd = 107, NumpadSubtract = 109, NumpadDecimal = 110,
                     NumpadDivide = 111;
inline constexpr int F1 = 112;       // F1..F12 are 112..123
inline constexpr int NumLock = 144, ScrollLock = 145;
inline constexpr int Semicolon = 186, Equals = 187, Comma = 188, Minus = 189, Period = 190, Slash = 191,
                     Backquote = 192, LeftBracket = 219, Backslash = 220, RightBracket = 221, Quote = 222;
inline constexpr int MaxCode = KeySet::kMaxCode;  // codes are at most this; Key.isDown keeps one bit each

// The code a button's key-press condition uses for a key: the special keys
// have codes 1..19, printable characters their ASCII value; 0 when the key
// cannot trigger a button.
inline uint8_t buttonKeyCode(int code, char16_t ascii) {
    switch (code) {
    case Left: return 1;
    case Right: return 2;
    case Home: return 3;
    case End: return 4;
    case Insert: return 5;
    case Delete: return 6;
    case Backspace: return 8;
    case Enter: return 13;
    case Up: return 14;
    case Down: return 15;
    case PageUp: return 16;
    case PageDown: return 17;
    case Tab: return 18;
    case Escape: return 19;
    default: break;
    }
    return ascii >= 32 && ascii <= 126 ? static_cast<uint8_t>(ascii) : 0;
}

}  // namespace swf::key
