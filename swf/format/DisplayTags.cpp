/*
 * Decodes the tags that act on a frame into the Frame or Timeline being built: placement and
 * removal commands, labels, action blocks and sound data. Each decoder reads with its own
 * ByteReader, checks the error flag once after the fixed fields, and warns and drops a tag that is
 * cut short. Commands and action blocks are each charged one item, so once the budget is spent
 * nothing more is appended. Placed character ids go through ctx.resolve, so a rebound id refers to
 * its spare dictionary key.
 */
#include "swf/format/DisplayTags.h"

#include "swf/format/FilterList.h"
#include "swf/format/Records.h"

namespace swf::format {
namespace {

std::vector<uint8_t> copyBytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

BlendMode blendModeFromByte(uint8_t b) {
    // Values 2 through 14 are cast directly; 0, 1 and anything above 14 become Normal.
    return b >= 2 && b <= 14 ? static_cast<BlendMode>(b) : BlendMode::Normal;
}

void appendCommand(DecodeContext& ctx, Frame& frame, FrameCommand c) {
    if (ctx.charge(1)) frame.commands.push_back(std::move(c));
}

}  // namespace

void decodePlaceObject(DecodeContext& ctx, const RawTag& t, int version, Frame& frame) {
    ByteReader r(t.body);
    PlaceCommand p;
    if (version == 1) {
        p.characterId = ctx.resolve(r.u16());
        p.depth = r.u16();
        p.matrix = readMatrix(r);
        // The colour transform is optional here: it is read only when bytes remain after the
        // matrix.
        if (r.remaining()) p.colorTransform = readCxform(r, false);
        if (r.error()) {
            ctx.warn("PlaceObject cut short; skipped");
            return;
        }
        appendCommand(ctx, frame, std::move(p));
        return;
    }
    const uint8_t f1 = r.u8();
    // PlaceObject2 has one flag byte. PlaceObject3 adds a second, which counts as zero for version
    // 2, so none of its fields are read.
    const uint8_t f2 = version == 3 ? r.u8() : 0;
    p.move = f1 & 0x01;
    p.depth = r.u16();
    const bool hasCharacter = f1 & 0x02;
    // The class name is read when f2 bit 0x08 is set, or when bit 0x10 is set and a character id
    // follows.
    if (version == 3 && ((f2 & 0x08) || ((f2 & 0x10) && hasCharacter)))
        p.className = readString(r, ctx.version());
    if (hasCharacter) p.characterId = ctx.resolve(r.u16());
    if (f1 & 0x04) p.matrix = readMatrix(r);
    if (f1 & 0x08) p.colorTransform = readCxform(r, true);
    if (f1 & 0x10) p.ratio = r.u16();
    if (f1 & 0x20) p.name = readString(r, ctx.version());
    if (f1 & 0x40) p.clipDepth = r.u16();
    if (r.error()) {
        ctx.warn("PlaceObject cut short; skipped");
        return;
    }
    // Once a filter list cannot be parsed, the reader position is unknown, so none of the later
    // fields is read.
    bool tailReadable = true;
    if (version == 3) {
        if (f2 & 0x01) {
            FilterListResult list = readFilterList(r);
            for (auto& w : list.warnings) ctx.warn(std::move(w));
            if (!list.readable) {
                ctx.warn("filter list unreadable; blend mode, visibility and clip actions ignored");
                tailReadable = false;
            }
            p.filters = std::move(list.filters);
        }
        if (tailReadable) {
            // A field cut short reads as zeros; none of those is kept (a zero visibility would hide the object).
            const uint8_t blend = f2 & 0x02 ? r.u8() : 0;
            const uint8_t cache = f2 & 0x04 ? r.u8() : 0;
            const uint8_t visible = f2 & 0x20 ? r.u8() : 0;
            const Rgba background = f2 & 0x40 ? readRgba(r) : Rgba{};
            if (r.error()) {
                ctx.warn("PlaceObject3 fields cut short");
                tailReadable = false;
            } else {
                if (f2 & 0x02) p.blendMode = blendModeFromByte(blend);
                if (f2 & 0x04) p.cacheAsBitmap = cache != 0;
                if (f2 & 0x20) p.visible = visible != 0;
                if (f2 & 0x40) p.opaqueBackground = background;
            }
        }
    }
    // Clip actions take the rest of the body as raw bytes; a non-empty block sets
    // hasActionScript12.
    if (tailReadable && (f1 & 0x80)) {
        p.clipActions = copyBytes(r.rest());
        if (!p.clipActions.empty()) ctx.movie().hasActionScript12 = true;
    }
    appendCommand(ctx, frame, std::move(p));
}

void decodeRemoveObject(DecodeContext& ctx, const RawTag& t, int version, Frame& frame) {
    ByteReader r(t.body);
    RemoveCommand c;
    // Only RemoveObject carries a character id; RemoveObject2 has just the depth.
    if (version == 1) c.characterId = r.u16();
    c.depth = r.u16();
    if (r.error()) {
        ctx.warn("RemoveObject cut short; skipped");
        return;
    }
    appendCommand(ctx, frame, c);
}

void decodeFrameLabel(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    ByteReader r(t.body);
    std::string label = readString(r, ctx.version());
    // The label is read before this check, but a frame keeps the first label it gets.
    if (frame.label) {
        ctx.warn("second label for one frame ignored");
        return;
    }
    frame.label = std::move(label);
}

void decodeDoAction(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    ctx.movie().hasActionScript12 = true;
    // The whole body is kept as the action bytes, with no sprite id.
    if (ctx.charge(1)) frame.actions.push_back(ActionBlock{copyBytes(t.body), std::nullopt});
}

void decodeDoInitAction(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    ctx.movie().hasActionScript12 = true;
    ByteReader r(t.body);
    const uint16_t sprite = r.u16();
    if (r.error()) {
        ctx.warn("DoInitAction cut short; skipped");
        return;
    }
    // The sprite id is stored with the remaining bytes as its init action.
    if (ctx.charge(1)) frame.actions.push_back(ActionBlock{copyBytes(r.rest()), sprite});
}

void decodeStartSound(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    ByteReader r(t.body);
    StartSoundCommand c;
    c.soundId = r.u16();
    c.soundInfo = copyBytes(r.rest());
    if (r.error()) {
        ctx.warn("StartSound cut short; skipped");
        return;
    }
    appendCommand(ctx, frame, std::move(c));
}

void decodeSoundStreamHead(DecodeContext& ctx, const RawTag& t, Timeline& timeline) {
    ByteReader r(t.body);
    SoundStreamHead h;
    h.playbackFormat = r.u8();
    h.streamFormat = r.u8();
    h.sampleCount = r.u16();
    constexpr unsigned kMp3 = 2;
    // The latency seek is read only when the high nibble of the stream format is 2 and at least
    // two bytes remain.
    if ((h.streamFormat >> 4) == kMp3 && r.remaining() >= 2) h.latencySeek = r.i16();
    if (r.error()) {
        ctx.warn("SoundStreamHead cut short; skipped");
        return;
    }
    if (timeline.soundStream) ctx.warn("second SoundStreamHead replaces the first");
    timeline.soundStream = h;
}

void decodeSoundStreamBlock(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    // A frame keeps its first block; the body bytes are stored unparsed.
    if (!frame.soundStreamBlock.empty()) {
        ctx.warn("second sound stream block in one frame ignored");
        return;
    }
    frame.soundStreamBlock = copyBytes(t.body);
}

}  // namespace swf::format
