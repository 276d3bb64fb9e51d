#pragma once
// Test-only SWF writer. Builds complete SWF files (or single tags and records)
// from an in-memory description so tests can state a fault plainly.
//
// Coordinates are twips unless a name says pixels. Descriptions reuse the
// engine's value types (swf::Rect, swf::Matrix, swf::FillStyle, ...), so a
// test can compare what it wrote with what the decoder produced.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Movie.h"
#include "swf/core/Shape.h"
#include "swf/core/Text.h"
#include "swf/core/Timeline.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- low level

// Writes MSB-first bit fields (UB/SB/FB) as used by RECT, MATRIX, shape records.
class BitWriter {
public:
    void ub(uint32_t value, int bits);
    void sb(int32_t value, int bits);
    void fb(double value, int bits);  // 16.16 fixed in `bits` bits
    void align();                     // pad the current byte with zero bits
    const Bytes& bytes() const { return bytes_; }
    Bytes take();  // aligns and returns the bytes

    // Smallest field widths that hold a value.
    static int bitsForUnsigned(uint32_t v);
    static int bitsForSigned(int32_t v);
    static int bitsForFixed(double v);  // 16.16 value, as a signed field

private:
    Bytes bytes_;
    int bitPos_ = 0;  // bits used in the last byte (0 = byte boundary)
};

// Little-endian byte writer.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& u32(uint32_t v);
    ByteWriter& fixed8(double v);   // 8.8 fixed
    ByteWriter& fixed16(double v);  // 16.16 fixed
    ByteWriter& str(const std::string& s);  // zero-terminated
    ByteWriter& raw(std::span<const uint8_t> b);
    ByteWriter& raw(const Bytes& b) { return raw(std::span<const uint8_t>(b)); }
    ByteWriter& rgb(swf::Rgba c);
    ByteWriter& rgba(swf::Rgba c);
    Bytes& bytes() { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// ---------------------------------------------------------------- records

Bytes encodeRect(const swf::Rect& r);
Bytes encodeMatrix(const swf::Matrix& m);
Bytes encodeCxform(const swf::ColorTransform& cx, bool withAlpha);
Bytes encodeGradient(const swf::Gradient& g, bool rgba, bool focal);
// shapeVersion 1..4 (DefineShape..4); 1-2 write RGB colours, 3+ RGBA.
Bytes encodeFillStyle(const swf::FillStyle& f, int shapeVersion);
Bytes encodeFillStyles(const std::vector<swf::FillStyle>& fills, int shapeVersion);
// shapeVersion 4 writes LINESTYLE2 records.
Bytes encodeLineStyle(const swf::LineStyle& l, int shapeVersion);
Bytes encodeLineStyles(const std::vector<swf::LineStyle>& lines, int shapeVersion);

inline swf::FillStyle solidFill(swf::Rgba c) {
    swf::FillStyle f;
    f.color = c;
    return f;
}
inline swf::LineStyle solidLine(uint16_t width, swf::Rgba c) {
    swf::LineStyle l;
    l.width = width;
    l.color = c;
    return l;
}
swf::FillStyle gradientFill(swf::FillKind kind, std::vector<swf::GradientStop> stops,
                            const swf::Matrix& m = {});
swf::FillStyle bitmapFill(uint16_t bitmapId, swf::FillKind kind = swf::FillKind::ClippedBitmap,
                          const swf::Matrix& m = swf::Matrix::scale(20, 20));

// Describes shape records with absolute coordinates; encodes them as deltas.
// Style indices are 1-based into the current style table (0 = none).
class ShapeBuilder {
public:
    uint32_t addFill(const swf::FillStyle& f);  // returns its 1-based index
    uint32_t addLine(const swf::LineStyle& l);
    ShapeBuilder& fill(const swf::FillStyle& f) { addFill(f); return *this; }
    ShapeBuilder& line(const swf::LineStyle& l) { addLine(l); return *this; }

    ShapeBuilder& setStyles(uint32_t fill0, uint32_t fill1, uint32_t line);
    ShapeBuilder& setFill0(uint32_t i);
    ShapeBuilder& setFill1(uint32_t i);
    ShapeBuilder& setLine(uint32_t i);
    ShapeBuilder& moveTo(int32_t x, int32_t y);
    ShapeBuilder& lineTo(int32_t x, int32_t y);
    ShapeBuilder& curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    // Closed rectangle path: moveTo(x, y) then four lines clockwise (on screen).
    ShapeBuilder& rect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Starts a new style table (DefineShape2 and later); later indices refer to it.
    ShapeBuilder& newStyles(std::vector<swf::FillStyle> fills, std::vector<swf::LineStyle> lines);

    // SHAPEWITHSTYLE: style arrays, bit counts and records, ending with an end record.
    Bytes encodeWithStyles(int shapeVersion) const;
    // SHAPE: bit counts and records only (glyphs, morph shapes). The bit counts
    // come from the style counts given, or from this builder's own styles.
    Bytes encodeRecordsOnly(int shapeVersion, std::optional<uint32_t> fillCount = {},
                            std::optional<uint32_t> lineCount = {}) const;

    const std::vector<swf::FillStyle>& fills() const { return fills_; }
    const std::vector<swf::LineStyle>& lines() const { return lines_; }

private:
    struct StyleChange {
        std::optional<std::pair<int32_t, int32_t>> moveTo;  // absolute
        std::optional<uint32_t> fill0, fill1, line;
        bool newStyles = false;
        std::vector<swf::FillStyle> fills;
        std::vector<swf::LineStyle> lines;
    };
    struct Straight { int32_t dx, dy; };
    struct Curved { int32_t cdx, cdy, adx, ady; };
    using Record = std::variant<StyleChange, Straight, Curved>;

    StyleChange& pending();
    void writeRecords(BitWriter& w, int shapeVersion, uint32_t fillCount, uint32_t lineCount) const;

    std::vector<swf::FillStyle> fills_;
    std::vector<swf::LineStyle> lines_;
    std::vector<Record> records_;
    int32_t penX_ = 0, penY_ = 0;
};

// ---------------------------------------------------------------- tags

namespace tagcode {
enum : uint16_t {
    End = 0, ShowFrame = 1, DefineShape = 2, PlaceObject = 4, RemoveObject = 5,
    DefineBits = 6, DefineButton = 7, JPEGTables = 8, SetBackgroundColor = 9, DefineFont = 10,
    DefineText = 11, DoAction = 12, DefineFontInfo = 13, DefineSound = 14, StartSound = 15,
    DefineButtonSound = 17, SoundStreamHead = 18, SoundStreamBlock = 19,
    DefineBitsLossless = 20, DefineBitsJPEG2 = 21, DefineShape2 = 22, Protect = 24,
    PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32, DefineText2 = 33,
    DefineButton2 = 34, DefineBitsJPEG3 = 35, DefineBitsLossless2 = 36, DefineEditText = 37,
    DefineSprite = 39, FrameLabel = 43, SoundStreamHead2 = 45, DefineMorphShape = 46,
    DefineFont2 = 48, ExportAssets = 56, DoInitAction = 59, DefineFontInfo2 = 62,
    FileAttributes = 69, PlaceObject3 = 70, DoABCOld = 72, DefineFontAlignZones = 73,
    DefineFont3 = 75, SymbolClass = 76, Metadata = 77, DoABC = 82, DefineShape4 = 83,
    DefineMorphShape2 = 84, DefineBitsJPEG4 = 90,
};
}

struct Tag {
    uint16_t code = 0;
    Bytes body;
    bool forceLongHeader = false;
};

// Any tag: short header when the body is under 63 bytes, unless forced long.
Tag rawTag(uint16_t code, Bytes body, bool forceLongHeader = false);
Bytes encodeTag(const Tag& t);
Bytes encodeTags(const std::vector<Tag>& tags);

Tag showFrame();
Tag endTag();
Tag setBackgroundColor(swf::Rgba c);
Tag fileAttributes(bool actionScript3, bool useNetwork = false, bool hasMetadata = false);

struct Shape4Options {
    std::optional<swf::Rect> edgeBounds;  // defaults to the shape bounds
    bool fillWindingRule = false, nonScalingStrokes = false, scalingStrokes = false;
};
// version 1..4 selects DefineShape, DefineShape2, DefineShape3, DefineShape4.
Tag defineShape(uint16_t id, int version, const swf::Rect& bounds, const ShapeBuilder& shape,
                const Shape4Options& opt4 = {});

// Everything PlaceObject2/3 can carry; unset fields are left out of the tag.
struct Place {
    uint16_t depth = 1;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<swf::Matrix> matrix;
    std::optional<swf::ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<Bytes> clipActions;  // full CLIPACTIONS record, raw
    // PlaceObject3 only:
    std::optional<std::string> className;
    std::optional<Bytes> filters;      // FILTERLIST body after the count byte
    uint8_t filterCount = 0;
    std::optional<uint8_t> blendMode;  // raw byte
    std::optional<uint8_t> bitmapCache;
    std::optional<uint8_t> visible;
    std::optional<swf::Rgba> opaqueBackground;
    bool hasImage = false;
};
Tag placeObject(uint16_t characterId, uint16_t depth, const swf::Matrix& m = {},
                std::optional<swf::ColorTransform> cx = {});
Tag placeObject2(const Place& p);
Tag placeObject3(const Place& p);
Tag removeObject(uint16_t characterId, uint16_t depth);
Tag removeObject2(uint16_t depth);
Tag frameLabel(const std::string& name, bool namedAnchor = false);
// Frame count defaults to the number of ShowFrame tags; an End tag is appended
// unless the list already ends with one (or appendEnd is false).
Tag defineSprite(uint16_t id, const std::vector<Tag>& tags, std::optional<uint16_t> frameCount = {},
                 bool appendEnd = true);

// Bitmaps. `argb` holds width*height pixels as 0xAARRGGBB (alpha ignored for
// Lossless 1); Lossless2 stores them premultiplied, as files do.
Tag defineBitsLossless(uint16_t id, int version, uint16_t width, uint16_t height,
                       const std::vector<uint32_t>& argb);
// Colour-mapped (format 3) from a palette and one index byte per pixel (rows padded to 4).
Tag defineBitsLosslessMapped(uint16_t id, int version, uint16_t width, uint16_t height,
                             const std::vector<swf::Rgba>& palette, const std::vector<uint8_t>& indices);
// Raw form: given format byte, fields and the already-compressed payload.
Tag defineBitsLosslessRaw(uint16_t id, int version, uint8_t format, uint16_t width, uint16_t height,
                          std::optional<uint8_t> colorTableSizeMinus1, const Bytes& compressed);
Tag defineBits(uint16_t id, const Bytes& jpegWithoutTables);
Tag jpegTables(const Bytes& tables);
Tag defineBitsJpeg2(uint16_t id, const Bytes& jpeg);
// alpha: one byte per pixel, zlib-compressed by the builder.
Tag defineBitsJpeg3(uint16_t id, const Bytes& jpeg, const Bytes& alpha);
Tag defineBitsJpeg4(uint16_t id, const Bytes& jpeg, const Bytes& alpha, double deblocking);

// Fonts. Glyph outlines use ShapeBuilder with fill1 = 1 where inside.
struct GlyphDesc {
    ShapeBuilder outline;
    uint16_t code = 0;
    int16_t advance = 0;
    swf::Rect bounds;
};
struct FontDesc {
    uint16_t id = 1;
    std::string name = "Test";
    bool bold = false, italic = false, smallText = false, ansi = false, shiftJis = false;
    bool wideCodes = true;
    std::optional<bool> wideOffsets;  // default: only when needed
    uint8_t language = 0;
    std::vector<GlyphDesc> glyphs;
    bool hasLayout = false;
    int16_t ascent = 0, descent = 0, leading = 0;
    std::vector<swf::KerningPair> kerning;
};
Tag defineFont(uint16_t id, const std::vector<ShapeBuilder>& glyphs);
Tag defineFont2(const FontDesc& f);  // also DefineFont3 through version
Tag defineFont3(const FontDesc& f);
Tag defineFontInfo(uint16_t fontId, const std::string& name, const std::vector<uint16_t>& codes,
                   bool wideCodes, int version = 1, uint8_t language = 0);

struct TextRecordDesc {
    std::optional<uint16_t> fontId;  // with height
    uint16_t height = 240;
    std::optional<swf::Rgba> color;
    std::optional<int16_t> x, y;
    std::vector<std::pair<uint32_t, int32_t>> glyphs;  // (index, advance)
};
// version 1 = DefineText (RGB), 2 = DefineText2 (RGBA).
Tag defineText(uint16_t id, int version, const swf::Rect& bounds, const swf::Matrix& m,
               const std::vector<TextRecordDesc>& records);
// Uses the definition's has* flags to decide which fields to write.
Tag defineEditText(const swf::EditTextDefinition& e);

// Morph shapes: start/end fills and lines in pairs; `start` uses indices into
// them; `end` holds only moves and edges with the same structure.
struct MorphShapeDesc {
    uint16_t id = 1;
    int version = 1;  // 1 = DefineMorphShape, 2 = DefineMorphShape2
    swf::Rect startBounds, endBounds;
    swf::Rect startEdgeBounds, endEdgeBounds;  // version 2
    std::vector<std::pair<swf::FillStyle, swf::FillStyle>> fills;
    std::vector<std::pair<swf::LineStyle, swf::LineStyle>> lines;
    ShapeBuilder start, end;
};
Tag defineMorphShape(const MorphShapeDesc& m);

// Buttons. `states` holds the record's state bits (1 up, 2 over, 4 down, 8 hit);
// a condition action's `conditions` is the 16-bit condition field as stored.
struct ButtonRecordDesc {
    uint8_t states = 0x0F;
    uint16_t characterId = 1;
    uint16_t depth = 1;
    swf::Matrix matrix;
    swf::ColorTransform colorTransform;
    // DefineButton2 only: a filter list (records as a file holds them) and a blend mode byte.
    Bytes filters;
    uint8_t filterCount = 0;
    std::optional<uint8_t> blendMode;
};
struct ButtonActionDesc {
    uint16_t conditions = 0;
    Bytes actions;  // byte code with its End action
};
Tag defineButton2(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecordDesc>& records,
                  const std::vector<ButtonActionDesc>& actions = {});
// DefineButton: no colour transforms; its actions run on release.
Tag defineButton(uint16_t id, const std::vector<ButtonRecordDesc>& records, const Bytes& actions = {0});

Tag doAction(const Bytes& actions);
Tag doInitAction(uint16_t spriteId, const Bytes& actions);
// DoABC (82) with flags and name, or the old form (72) with only the byte code.
Tag doAbc(const Bytes& abc, bool oldForm = false);

// ---------------------------------------------------------------- movies

class MovieBuilder {
public:
    MovieBuilder& version(uint8_t v) { version_ = v; return *this; }
    MovieBuilder& stageSizePixels(int32_t w, int32_t h);
    MovieBuilder& stageSizeTwips(const swf::Rect& r) { stage_ = r; return *this; }
    MovieBuilder& frameRate(double fps) { frameRate_ = fps; return *this; }
    MovieBuilder& background(swf::Rgba c);
    // Header frame count; by default the number of top-level ShowFrame tags.
    MovieBuilder& headerFrameCount(uint16_t n) { frameCount_ = n; return *this; }
    // Appends End unless the tags already end with it. On by default.
    MovieBuilder& appendEnd(bool on) { appendEnd_ = on; return *this; }
    // Overrides the FileLength header field.
    MovieBuilder& declaredLength(uint32_t n) { declaredLength_ = n; return *this; }
    MovieBuilder& add(Tag t) { tags_.push_back(std::move(t)); return *this; }
    MovieBuilder& add(const std::vector<Tag>& ts);

    // Everything after the 8-byte signature/version/length header, uncompressed.
    Bytes body() const;
    Bytes build(swf::Compression c = swf::Compression::None) const;

private:
    uint8_t version_ = 10;
    swf::Rect stage_{0, 550 * 20, 0, 400 * 20};
    double frameRate_ = 24;
    std::optional<uint16_t> frameCount_;
    std::optional<uint32_t> declaredLength_;
    bool appendEnd_ = true;
    std::vector<Tag> tags_;
};

// Helpers for hostile-input tests.
Bytes truncated(Bytes b, size_t size);
Bytes zlibCompress(std::span<const uint8_t> b);
// SWF LZMA body: u32 compressed length, 5 property bytes, raw LZMA stream.
Bytes lzmaCompressSwf(std::span<const uint8_t> b);

}  // namespace swftest
