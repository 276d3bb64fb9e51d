/*
 * Bitmap tags are copied into BitmapDefinition objects without decoding any pixels, and each is
 * registered with ctx.define. DefineBits images share the movie's single JPEGTables buffer. An
 * image that comes before any JPEGTables tag is queued in ctx.jpeg1WithoutTables, and
 * finishJpegTables later hands it whatever tables the movie ended up with. A body too short for
 * its fixed fields drops the image with a warning.
 */
#include "swf/format/BitmapTags.h"

#include <memory>

#include "swf/format/ByteReader.h"

namespace swf::format {
namespace {

std::vector<uint8_t> copy(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

}  // namespace

void decodeJpegTables(DecodeContext& ctx, const RawTag& t) {
    // Only the first JPEGTables tag counts, so images already linked keep the same tables.
    if (ctx.movie().jpegTables) {
        ctx.warn("second JPEGTables tag ignored");
        return;
    }
    ctx.movie().jpegTables = std::make_shared<const std::vector<uint8_t>>(copy(t.body));
}

void decodeDefineBits(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto b = std::make_shared<BitmapDefinition>();
    b->id = r.u16();
    b->format = BitmapFormat::Jpeg1;
    b->data = copy(r.rest());
    if (r.error()) {
        ctx.warn("bitmap tag too short; skipped");
        return;
    }
    b->jpegTables = ctx.movie().jpegTables;
    // This image is linked later by finishJpegTables.
    if (!b->jpegTables) ctx.jpeg1WithoutTables.push_back(b);
    ctx.define(b);
}

void decodeDefineBitsJpeg(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto b = std::make_shared<BitmapDefinition>();
    b->id = r.u16();
    b->format = version == 2 ? BitmapFormat::Jpeg2 : version == 3 ? BitmapFormat::Jpeg3 : BitmapFormat::Jpeg4;
    if (version == 2) {
        b->data = copy(r.rest());
    } else {
        // The offset counts the JPEG bytes that follow the header fields, which include the
        // deblocking field for version 4. Everything after those bytes is alpha data.
        size_t alphaOffset = r.u32();
        if (version == 4) b->deblocking = r.u16();
        // Example: if 100 bytes remain and the offset is 120, the offset is clamped to 100, so the
        // image keeps all 100 bytes as JPEG data and gets empty alpha data.
        if (alphaOffset > r.remaining()) {
            ctx.warn("alpha offset past the end of the tag; image kept without alpha");
            alphaOffset = r.remaining();
        }
        b->data = copy(r.bytes(alphaOffset));
        b->alphaData = copy(r.rest());
    }
    if (r.error()) {
        ctx.warn("bitmap tag too short; skipped");
        return;
    }
    ctx.define(std::move(b));
}

void decodeDefineBitsLossless(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto b = std::make_shared<BitmapDefinition>();
    b->id = r.u16();
    b->format = version == 2 ? BitmapFormat::Lossless2 : BitmapFormat::Lossless;
    b->losslessFormat = r.u8();
    b->width = r.u16();
    b->height = r.u16();
    // Format 3 stores the colour count minus one, so a byte of 255 gives 256 entries, which is why
    // the result needs 16 bits.
    if (b->losslessFormat == 3) b->colorTableSize = static_cast<uint16_t>(r.u8() + 1);
    b->data = copy(r.rest());
    if (r.error()) {
        ctx.warn("bitmap tag too short; skipped");
        return;
    }
    // An unknown format only raises a warning; the bitmap is still defined.
    if (b->losslessFormat < 3 || b->losslessFormat > 5) ctx.warn("unknown lossless bitmap format");
    ctx.define(std::move(b));
}

void finishJpegTables(DecodeContext& ctx) {
    // If the movie never had JPEGTables, the queued images keep a null pointer.
    for (auto& b : ctx.jpeg1WithoutTables) b->jpegTables = ctx.movie().jpegTables;
    ctx.jpeg1WithoutTables.clear();
}

}  // namespace swf::format
