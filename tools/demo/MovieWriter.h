#pragma once
// The demo generator's own SWF writer: just the tags and records the bundled
// demo movie is made of (shapes with solid, gradient and bitmap fills, a
// lossless bitmap, an embedded font with static text, an edit text field,
// sprites and PlaceObject2), and the zlib-compressed file around them.
// Coordinates are twips. Values the fields cannot hold throw
// std::invalid_argument: the demo is fixed, so that only happens while editing it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"
#include "swf/core/Text.h"

namespace demo {

using Bytes = std::vector<uint8_t>;

// Shape records with absolute coordinates, written as the deltas the format
// stores. Style indices are 1-based into the shape's styles (0: none).
class ShapeWriter {
public:
    uint32_t addFill(const swf::FillStyle& f);  // its 1-based index
    uint32_t addLine(const swf::LineStyle& l);
    void setStyles(uint32_t fill0, uint32_t fill1, uint32_t line);
    void moveTo(int32_t x, int32_t y);
    void lineTo(int32_t x, int32_t y);
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    void rect(int32_t x, int32_t y, int32_t w, int32_t h);  // moveTo, then four lines

    // SHAPEWITHSTYLE of DefineShape `version` (2: RGB colours, 3: RGBA).
    Bytes withStyles(int version) const;
    // SHAPE of a glyph: records only, one fill style, no lines.
    Bytes glyphRecords() const;

private:
    struct StyleChange {
        std::optional<std::pair<int32_t, int32_t>> moveTo;
        std::optional<uint32_t> fill0, fill1, line;
    };
    struct Straight { int32_t dx, dy; };
    struct Curved { int32_t cdx, cdy, adx, ady; };

    StyleChange& styleChange();  // the one being written, or a new one
    Bytes records(uint32_t fillCount, uint32_t lineCount) const;

    std::vector<swf::FillStyle> fills_;
    std::vector<swf::LineStyle> lines_;
    std::vector<std::variant<StyleChange, Straight, Curved>> records_;
    int32_t penX_ = 0, penY_ = 0;
};

swf::FillStyle gradientFill(swf::FillKind kind, std::vector<swf::GradientStop> stops, const swf::Matrix& m);
swf::FillStyle bitmapFill(uint16_t bitmapId, swf::FillKind kind, const swf::Matrix& m);
swf::LineStyle solidLine(uint16_t width, swf::Rgba c);

struct Tag {
    uint16_t code = 0;
    Bytes body;
};

Tag showFrame();
Tag defineShape(uint16_t id, int version, const swf::Rect& bounds, const ShapeWriter& shape);
// DefineBitsLossless, 32-bit pixels: `argb` holds width*height pixels as 0xAARRGGBB (alpha unused).
Tag defineBitsLossless(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint32_t>& argb);

struct Glyph {
    ShapeWriter outline;  // fill1 = 1 inside, in the 1024-unit EM square
    uint16_t code = 0;
    int16_t advance = 0;
    swf::Rect bounds;
};
struct Font {
    uint16_t id = 0;
    std::string name;
    int16_t ascent = 0, descent = 0;
    std::vector<Glyph> glyphs;
};
// DefineFont2 with wide codes and the layout block (no kerning).
Tag defineFont2(const Font& f);

struct TextRun {
    uint16_t fontId = 0;
    uint16_t height = 0;
    swf::Rgba color;
    int16_t x = 0, y = 0;
    std::vector<std::pair<uint32_t, int32_t>> glyphs;  // (glyph index, advance)
};
// DefineText2 (RGBA colours).
Tag defineText2(uint16_t id, const swf::Rect& bounds, const std::vector<TextRun>& runs);
Tag defineEditText(const swf::EditTextDefinition& e);

// PlaceObject2; fields left unset are left out of the tag.
struct Placement {
    uint16_t depth = 1;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<swf::Matrix> matrix;
    std::optional<swf::ColorTransform> colorTransform;
};
Tag placeObject2(const Placement& p);
// The frame count is the number of ShowFrame tags; an End tag closes the sprite.
Tag defineSprite(uint16_t id, const std::vector<Tag>& tags);

class MovieWriter {
public:
    MovieWriter(uint8_t version, int32_t widthPixels, int32_t heightPixels, double frameRate, swf::Rgba background);
    void add(Tag t) { tags_.push_back(std::move(t)); }
    // The whole file, zlib-compressed (CWS); the header's frame count is the number of ShowFrame tags.
    Bytes build() const;

private:
    uint8_t version_;
    swf::Rect stage_;
    double frameRate_;
    std::vector<Tag> tags_;
};

}  // namespace demo
