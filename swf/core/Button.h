#pragma once
// Decoded buttons (DefineButton, DefineButton2, with DefineButtonCxform and
// DefineButtonSound folded in): the characters shown in each state, the hit
// area, the actions and their trigger conditions, and the state sounds.

#include <array>
#include <cstdint>
#include <vector>

#include "swf/core/Filter.h"
#include "swf/core/Geometry.h"
#include "swf/core/Timeline.h"

namespace swf {

// The three states a button shows. The hit area is not a state: it is the
// set of records flagged for hit testing.
enum class ButtonState : uint8_t { Up, Over, Down };

// The state flags of a button record, as stored in the file.
namespace button_flag {
inline constexpr uint8_t Up = 0x01;
inline constexpr uint8_t Over = 0x02;
inline constexpr uint8_t Down = 0x04;
inline constexpr uint8_t HitTest = 0x08;
}  // namespace button_flag

struct ButtonRecord {
    uint8_t states = 0;  // button_flag bits
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    // DefineButton2 stores one per record; DefineButtonCxform sets it for
    // every record of a DefineButton.
    ColorTransform colorTransform;
    std::vector<Filter> filters;  // SWF 8; empty when the record has none
    BlendMode blendMode = BlendMode::Normal;

    bool shownIn(ButtonState s) const {
        const uint8_t bit = s == ButtonState::Up ? button_flag::Up
                            : s == ButtonState::Over ? button_flag::Over
                                                     : button_flag::Down;
        return states & bit;
    }
    bool inHitArea() const { return states & button_flag::HitTest; }
    friend bool operator==(const ButtonRecord&, const ButtonRecord&) = default;
};

// The transitions a button action can wait for, as the bits of the 16-bit
// condition field of DefineButton2. "Idle" is pointer outside and up,
// "OverUp" inside and up, "OverDown" inside and pressed, "OutDown" pressed
// on the button and dragged outside.
namespace button_condition {
inline constexpr uint16_t IdleToOverUp = 0x0001;       // roll over
inline constexpr uint16_t OverUpToIdle = 0x0002;       // roll out
inline constexpr uint16_t OverUpToOverDown = 0x0004;   // press
inline constexpr uint16_t OverDownToOverUp = 0x0008;   // release
inline constexpr uint16_t OverDownToOutDown = 0x0010;  // drag out
inline constexpr uint16_t OutDownToOverDown = 0x0020;  // drag over
inline constexpr uint16_t OutDownToIdle = 0x0040;      // release outside
inline constexpr uint16_t IdleToOverDown = 0x0080;     // drag over (menu)
inline constexpr uint16_t OverDownToIdle = 0x0100;     // drag out (menu)
inline constexpr uint16_t KeyPressMask = 0xFE00;       // key code in bits 9..15
inline constexpr int KeyPressShift = 9;
}  // namespace button_condition

struct ButtonAction {
    uint16_t conditions = 0;     // button_condition bits; DefineButton's actions run on release
    std::vector<uint8_t> bytes;  // ActionScript byte code, as for DoAction

    uint8_t keyCode() const {
        return static_cast<uint8_t>((conditions & button_condition::KeyPressMask) >>
                                    button_condition::KeyPressShift);
    }
    friend bool operator==(const ButtonAction&, const ButtonAction&) = default;
};

// One sound of DefineButtonSound; soundId 0 means none.
struct ButtonSound {
    uint16_t soundId = 0;
    std::vector<uint8_t> soundInfo;  // raw SOUNDINFO record
    friend bool operator==(const ButtonSound&, const ButtonSound&) = default;
};

// The order of DefineButtonSound's four sounds.
enum class ButtonSoundSlot : uint8_t { OverUpToIdle = 0, IdleToOverUp = 1, OverUpToOverDown = 2, OverDownToOverUp = 3 };

struct ButtonDefinition {
    uint16_t id = 0;
    uint8_t tagVersion = 1;    // 1 for DefineButton, 2 for DefineButton2
    bool trackAsMenu = false;  // DefineButton2: a press elsewhere may be released here
    std::vector<ButtonRecord> records;  // in file order
    std::vector<ButtonAction> actions;
    std::array<ButtonSound, 4> sounds;  // indexed by ButtonSoundSlot

    const ButtonSound& sound(ButtonSoundSlot slot) const { return sounds[static_cast<size_t>(slot)]; }
};

}  // namespace swf
