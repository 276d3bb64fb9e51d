// Tag writers of the test builder: control, display list, bitmaps, actions.
#include <stdexcept>

#include "tests/support/SwfBuilder.h"

namespace swftest {

Tag rawTag(uint16_t code, Bytes body, bool forceLongHeader) {
    return Tag{code, std::move(body), forceLongHeader};
}

Bytes encodeTag(const Tag& t) {
    ByteWriter w;
    // Bodies of 63 bytes or more do not fit the 6-bit length, so it is set to 0x3F and a 32-bit
    // length follows: code 1 with an empty body gives 0x0040, and with 100 bytes gives 0x007F then
    // 100.
    const bool longHeader = t.forceLongHeader || t.body.size() >= 0x3F;
    w.u16(static_cast<uint16_t>((t.code << 6) | (longHeader ? 0x3F : t.body.size())));
    if (longHeader) w.u32(static_cast<uint32_t>(t.body.size()));
    w.raw(t.body);
    return w.take();
}

Bytes encodeTags(const std::vector<Tag>& tags) {
    Bytes out;
    for (const auto& t : tags) {
        Bytes b = encodeTag(t);
        // Tags are concatenated in list order; no End tag is added here.
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Tag showFrame() { return rawTag(tagcode::ShowFrame, {}); }
Tag endTag() { return rawTag(tagcode::End, {}); }

Tag setBackgroundColor(swf::Rgba c) {
    ByteWriter w;
    w.rgb(c);
    return rawTag(tagcode::SetBackgroundColor, w.take());
}

Tag fileAttributes(bool actionScript3, bool useNetwork, bool hasMetadata) {
    ByteWriter w;
    // Only bits 0x10, 0x08 and 0x01 can be set; all other bits stay zero.
    w.u32((actionScript3 ? 0x08u : 0u) | (useNetwork ? 0x01u : 0u) | (hasMetadata ? 0x10u : 0u));
    return rawTag(tagcode::FileAttributes, w.take());
}

Tag placeObject(uint16_t characterId, uint16_t depth, const swf::Matrix& m,
                std::optional<swf::ColorTransform> cx) {
    ByteWriter w;
    w.u16(characterId).u16(depth).raw(encodeMatrix(m));
    // PlaceObject has no flag for the color transform, so it is written last, without alpha, only
    // when cx is given.
    if (cx) w.raw(encodeCxform(*cx, false));
    return rawTag(tagcode::PlaceObject, w.take());
}

// Each bit must come from the same optional that writePlaceMiddle or the callers test before
// writing the field; move is the only bit with no field of its own.
static uint8_t placeFlags(const Place& p) {
    return static_cast<uint8_t>((p.clipActions ? 0x80 : 0) | (p.clipDepth ? 0x40 : 0) | (p.name ? 0x20 : 0) |
                                (p.ratio ? 0x10 : 0) | (p.colorTransform ? 0x08 : 0) | (p.matrix ? 0x04 : 0) |
                                (p.characterId ? 0x02 : 0) | (p.move ? 0x01 : 0));
}

// Shared by PlaceObject2 and PlaceObject3 in the order both use; the color transform is always
// written with alpha.
static void writePlaceMiddle(ByteWriter& w, const Place& p) {
    if (p.characterId) w.u16(*p.characterId);
    if (p.matrix) w.raw(encodeMatrix(*p.matrix));
    if (p.colorTransform) w.raw(encodeCxform(*p.colorTransform, true));
    if (p.ratio) w.u16(*p.ratio);
    if (p.name) w.str(*p.name);
    if (p.clipDepth) w.u16(*p.clipDepth);
}

Tag placeObject2(const Place& p) {
    ByteWriter w;
    w.u8(placeFlags(p)).u16(p.depth);
    writePlaceMiddle(w, p);
    // Clip action bytes are appended exactly as given, with nothing added.
    if (p.clipActions) w.raw(*p.clipActions);
    return rawTag(tagcode::PlaceObject2, w.take());
}

Tag placeObject3(const Place& p) {
    ByteWriter w;
    // The second flag byte covers the PlaceObject3-only fields; the class name comes before the
    // shared middle fields and the rest follow them.
    w.u8(placeFlags(p));
    w.u8(static_cast<uint8_t>((p.opaqueBackground ? 0x40 : 0) | (p.visible ? 0x20 : 0) | (p.hasImage ? 0x10 : 0) |
                              (p.className ? 0x08 : 0) | (p.bitmapCache ? 0x04 : 0) | (p.blendMode ? 0x02 : 0) |
                              (p.filters ? 0x01 : 0)));
    w.u16(p.depth);
    if (p.className) w.str(*p.className);
    writePlaceMiddle(w, p);
    // filterCount is written as given, apart from the filter bytes.
    if (p.filters) w.u8(p.filterCount).raw(*p.filters);
    if (p.blendMode) w.u8(*p.blendMode);
    if (p.bitmapCache) w.u8(*p.bitmapCache);
    if (p.visible) w.u8(*p.visible);
    if (p.opaqueBackground) w.rgba(*p.opaqueBackground);
    if (p.clipActions) w.raw(*p.clipActions);
    return rawTag(tagcode::PlaceObject3, w.take());
}

Tag removeObject(uint16_t characterId, uint16_t depth) {
    ByteWriter w;
    w.u16(characterId).u16(depth);
    return rawTag(tagcode::RemoveObject, w.take());
}

Tag removeObject2(uint16_t depth) {
    ByteWriter w;
    w.u16(depth);
    return rawTag(tagcode::RemoveObject2, w.take());
}

Tag frameLabel(const std::string& name, bool namedAnchor) {
    ByteWriter w;
    w.str(name);
    if (namedAnchor) w.u8(1);
    return rawTag(tagcode::FrameLabel, w.take());
}

// Frames default to the number of ShowFrame tags, and frameCount overrides it; [ShowFrame,
// ShowFrame] gives 2 and gets an End appended unless the list already ends in one or appendEnd is
// false.
Tag defineSprite(uint16_t id, const std::vector<Tag>& tags, std::optional<uint16_t> frameCount, bool appendEnd) {
    uint16_t frames = 0;
    for (const auto& t : tags) frames += t.code == tagcode::ShowFrame;
    ByteWriter w;
    w.u16(id).u16(frameCount.value_or(frames));
    w.raw(encodeTags(tags));
    if (appendEnd && (tags.empty() || tags.back().code != tagcode::End)) w.raw(encodeTag(endTag()));
    return rawTag(tagcode::DefineSprite, w.take());
}

// ---------------------------------------------------------------- bitmaps

Tag defineBitsLosslessRaw(uint16_t id, int version, uint8_t format, uint16_t width, uint16_t height,
                          std::optional<uint8_t> colorTableSizeMinus1, const Bytes& compressed) {
    ByteWriter w;
    w.u16(id).u8(format).u16(width).u16(height);
    if (colorTableSizeMinus1) w.u8(*colorTableSizeMinus1);
    w.raw(compressed);
    return rawTag(version == 2 ? tagcode::DefineBitsLossless2 : tagcode::DefineBitsLossless, w.take());
}

Tag defineBitsLossless(uint16_t id, int version, uint16_t width, uint16_t height,
                       const std::vector<uint32_t>& argb) {
    // The product is taken in size_t, so even 65535 by 65535 compares without overflow.
    if (argb.size() != size_t{width} * height) throw std::invalid_argument("pixel count");
    ByteWriter px;
    for (uint32_t p : argb) {
        uint8_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (version == 2) {  // premultiplied ARGB
            // Premultiplying uses integer division that rounds down: red 200 at alpha 128 gives
            // 25600/255 = 100.
            px.u8(a).u8(static_cast<uint8_t>(r * a / 255)).u8(static_cast<uint8_t>(g * a / 255))
                .u8(static_cast<uint8_t>(b * a / 255));
        } else {
            // Version 1 has no alpha, so the first byte is always 0xFF and the pixel's own alpha
            // is dropped.
            px.u8(0xFF).u8(r).u8(g).u8(b);
        }
    }
    return defineBitsLosslessRaw(id, version, 5, width, height, std::nullopt, zlibCompress(px.bytes()));
}

Tag defineBitsLosslessMapped(uint16_t id, int version, uint16_t width, uint16_t height,
                             const std::vector<swf::Rgba>& palette, const std::vector<uint8_t>& indices) {
    // 1 to 256 entries keep size minus one within a byte; the index bytes follow the palette as
    // given, with no padding added.
    if (palette.empty() || palette.size() > 256) throw std::invalid_argument("palette size");
    ByteWriter data;
    for (const auto& c : palette) version == 2 ? data.rgba(c) : data.rgb(c);
    data.raw(indices);
    return defineBitsLosslessRaw(id, version, 3, width, height, static_cast<uint8_t>(palette.size() - 1),
                                 zlibCompress(data.bytes()));
}

Tag defineBits(uint16_t id, const Bytes& jpegWithoutTables) {
    ByteWriter w;
    w.u16(id).raw(jpegWithoutTables);
    return rawTag(tagcode::DefineBits, w.take());
}

Tag jpegTables(const Bytes& tables) { return rawTag(tagcode::JPEGTables, tables); }

Tag defineBitsJpeg2(uint16_t id, const Bytes& jpeg) {
    ByteWriter w;
    w.u16(id).raw(jpeg);
    return rawTag(tagcode::DefineBitsJPEG2, w.take());
}

Tag defineBitsJpeg3(uint16_t id, const Bytes& jpeg, const Bytes& alpha) {
    ByteWriter w;
    // The 32-bit JPEG size lets a reader find where the compressed alpha begins.
    w.u16(id).u32(static_cast<uint32_t>(jpeg.size())).raw(jpeg).raw(zlibCompress(alpha));
    return rawTag(tagcode::DefineBitsJPEG3, w.take());
}

Tag defineBitsJpeg4(uint16_t id, const Bytes& jpeg, const Bytes& alpha, double deblocking) {
    ByteWriter w;
    // The deblocking value goes between the size and the JPEG, in the form fixed8 writes.
    w.u16(id).u32(static_cast<uint32_t>(jpeg.size())).fixed8(deblocking).raw(jpeg).raw(zlibCompress(alpha));
    return rawTag(tagcode::DefineBitsJPEG4, w.take());
}

// ---------------------------------------------------------------- actions

Tag doAction(const Bytes& actions) { return rawTag(tagcode::DoAction, actions); }

Tag doInitAction(uint16_t spriteId, const Bytes& actions) {
    ByteWriter w;
    w.u16(spriteId).raw(actions);
    return rawTag(tagcode::DoInitAction, w.take());
}

Tag doAbc(const Bytes& abc, bool oldForm) {
    // The old form carries the code bare; the other form puts a 32-bit 1 and the name frame1
    // before it.
    if (oldForm) return rawTag(tagcode::DoABCOld, abc);
    ByteWriter w;
    w.u32(1).str("frame1").raw(abc);
    return rawTag(tagcode::DoABC, w.take());
}

}  // namespace swftest
