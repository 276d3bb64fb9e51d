#pragma once
// A fully indexed movie: header, dictionary of characters and the main timeline.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "swf/core/AbcBlock.h"
#include "swf/core/Bitmap.h"
#include "swf/core/Button.h"
#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"
#include "swf/core/Sound.h"
#include "swf/core/Text.h"
#include "swf/core/Timeline.h"
#include "swf/core/Video.h"

namespace swf {

// One dictionary entry. Definitions are immutable once decoded and shared.
using Character = std::variant<std::shared_ptr<const ShapeDefinition>,
                               std::shared_ptr<const MorphShapeDefinition>,
                               std::shared_ptr<const BitmapDefinition>,
                               std::shared_ptr<const FontDefinition>,
                               std::shared_ptr<const TextDefinition>,
                               std::shared_ptr<const EditTextDefinition>,
                               std::shared_ptr<const SpriteDefinition>,
                               std::shared_ptr<const SoundDefinition>,
                               std::shared_ptr<const VideoStreamDefinition>,
                               std::shared_ptr<const ButtonDefinition>>;

// Character ids rebound to later definitions while playing: id -> dictionary key.
using CharacterBindings = std::unordered_map<uint16_t, uint16_t>;

enum class Compression : uint8_t { None, Zlib, Lzma };

struct MovieHeader {
    char signature[4] = {'F', 'W', 'S', 0};
    Compression compression = Compression::None;
    uint8_t version = 0;
    uint32_t declaredLength = 0;  // FileLength field of the header
    Rect frameSize;               // twips
    double frameRate = 12;        // frames per second (8.8 fixed in the file)
    uint16_t headerFrameCount = 0;
};

// A non-fatal problem found while decoding: the tag is skipped or cut short.
struct Diagnostic {
    uint64_t offset = 0;  // byte offset in the decompressed stream
    uint16_t tagCode = 0;
    std::string message;
};

struct Movie {
    MovieHeader header;
    Rgba backgroundColor{255, 255, 255, 255};
    bool hasBackgroundColor = false;
    std::unordered_map<uint16_t, Character> dictionary;
    // DefineScalingGrid: dictionary key -> the character's nine-slice centre rectangle (twips).
    std::unordered_map<uint16_t, Rect> scalingGrids;
    // Font info tags (DefineFontInfo 1/2) are merged into the fonts themselves.
    Timeline timeline;
    // Symbols exported by name (ExportAssets; SymbolClass names too), for attachMovie and
    // attachSound: name -> dictionary key (the first export of a name wins).
    std::map<std::string, uint16_t> exports;
    // Tag statistics, by tag code, over the whole file (sprites included).
    std::map<uint16_t, uint32_t> tagCounts;
    bool hasActionScript12 = false;  // DoAction, DoInitAction, clip or button actions
    bool hasActionScript3 = false;   // DoABC / DoABC2
    // The DoABC blocks of the main timeline, in file order (each knows its frame).
    std::vector<AbcBlock> abcBlocks;
    bool truncated = false;          // the file ended inside a tag or before End
    std::vector<Diagnostic> diagnostics;
    std::shared_ptr<const std::vector<uint8_t>> jpegTables;
    // Sounds of button state changes (DefineButtonSound), by button id.
    std::unordered_map<uint16_t, ButtonSounds> buttonSounds;

    const Character* find(uint16_t id) const {
        auto it = dictionary.find(id);
        return it == dictionary.end() ? nullptr : &it->second;
    }
    template <class T>
    std::shared_ptr<const T> get(uint16_t id) const {
        const Character* c = find(id);
        if (!c) return nullptr;
        if (auto p = std::get_if<std::shared_ptr<const T>>(c)) return *p;
        return nullptr;
    }
};

}  // namespace swf
