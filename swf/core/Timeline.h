#pragma once
// Timelines: the frames of the main movie and of sprites, each a list of
// display-list commands to apply in order when the frame is entered.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "swf/core/Filter.h"
#include "swf/core/Geometry.h"

namespace swf {

enum class BlendMode : uint8_t {
    Normal = 0, Layer = 2, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract,
    Invert, Alpha, Erase, Overlay, HardLight
};

// PlaceObject, PlaceObject2 and PlaceObject3 in one shape.
struct PlaceCommand {
    uint16_t depth = 0;
    bool move = false;  // PlaceObject2/3 "move" flag: modify (or replace) the object at depth
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<BlendMode> blendMode;
    std::optional<bool> visible;
    std::optional<std::string> className;  // PlaceObject3 class name (AS3)
    // PlaceObject3: a filter list replaces the object's filters (empty clears them).
    std::optional<std::vector<Filter>> filters;
    std::optional<bool> cacheAsBitmap;
    std::optional<Rgba> opaqueBackground;  // the file's alpha is kept; the player draws it opaque
    // Clip action records (PlaceObject2/3 in sprites of SWF 5+), kept raw for the script engine.
    std::vector<uint8_t> clipActions;
};

// RemoveObject (with character id) and RemoveObject2 (depth only).
struct RemoveCommand {
    uint16_t depth = 0;
    std::optional<uint16_t> characterId;
};

struct StartSoundCommand {
    uint16_t soundId = 0;
    std::vector<uint8_t> soundInfo;  // raw SOUNDINFO record
};

// A character id defined again later in the file (after FreeCharacter, as
// video written frame by frame does): from this frame on, references to `id`
// that are resolved while playing (bitmap fills) mean the definition stored
// under `definitionId`. Placements are resolved when the file is decoded.
struct RebindCommand {
    uint16_t id = 0;
    uint16_t definitionId = 0;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand, StartSoundCommand, RebindCommand>;

struct ActionBlock {
    std::vector<uint8_t> bytes;  // raw ActionScript 1/2 byte code (DoAction)
    std::optional<uint16_t> initSpriteId;  // DoInitAction
};

struct Frame {
    std::vector<FrameCommand> commands;
    std::optional<std::string> label;  // FrameLabel (UTF-8)
    std::vector<ActionBlock> actions;
    // Streaming sound block of this frame (SoundStreamBlock), if any.
    std::vector<uint8_t> soundStreamBlock;
};

struct SoundStreamHead {
    uint8_t playbackFormat = 0;  // raw byte 1 of the tag
    uint8_t streamFormat = 0;    // raw byte 2 of the tag (compression, rate, size, type)
    uint16_t sampleCount = 0;
    int16_t latencySeek = 0;
};

struct Timeline {
    std::vector<Frame> frames;  // at least one frame after decoding
    std::optional<SoundStreamHead> soundStream;
};

struct SpriteDefinition {
    uint16_t id = 0;
    uint16_t headerFrameCount = 0;
    Timeline timeline;
};

}  // namespace swf
