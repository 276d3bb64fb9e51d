/*
 * Turns a tag stream into a Timeline of frames. decodeTimeline pulls tags from a TagReader, counts
 * each code and closes a frame on ShowFrame. Other tags go first to decodeFrameTag (tags acting on
 * the current frame) and then, on the main timeline only, to decodeMovieTag (definitions and movie
 * settings). DefineSprite recurses: decodeSprite builds a nested TagReader over its body and calls
 * decodeTimeline with insideSprite set, which keeps definitions out of sprites. One DecodeContext
 * is shared across all levels and holds the current tag for diagnostics, the budget checked by
 * charge and exhausted, and on the main timeline a pointer to the frame being built.
 */
#include "swf/format/TimelineDecoder.h"

#include <memory>

#include "swf/format/AbcTags.h"
#include "swf/format/BitmapTags.h"
#include "swf/format/ButtonTags.h"
#include "swf/format/ByteReader.h"
#include "swf/format/DisplayTags.h"
#include "swf/format/FontDecoder.h"
#include "swf/format/MorphShapeDecoder.h"
#include "swf/format/Records.h"
#include "swf/format/ScalingGridTag.h"
#include "swf/format/ShapeDecoder.h"
#include "swf/format/SoundTags.h"
#include "swf/format/TagCodes.h"
#include "swf/format/TextDecoder.h"
#include "swf/format/VideoTags.h"

namespace swf::format {
namespace {

// Decides whether a trailing frame without ShowFrame is kept: it is kept if it has commands, a
// label, actions or a stream sound block.
bool hasContent(const Frame& f) {
    return !f.commands.empty() || f.label || !f.actions.empty() || !f.soundStreamBlock.empty();
}

// Tags that act on the frame being built; allowed in sprites too.
bool decodeFrameTag(DecodeContext& ctx, const RawTag& t, Frame& frame, Timeline& timeline) {
    // Returns true when the tag was handled here; false sends the caller on to the movie-level
    // tags, or to a warning inside a sprite. VideoFrame goes to its stream definition and the
    // stream heads go to the timeline, not to the frame.
    switch (t.code) {
        case tag::PlaceObject: decodePlaceObject(ctx, t, 1, frame); return true;
        case tag::PlaceObject2: decodePlaceObject(ctx, t, 2, frame); return true;
        case tag::PlaceObject3: decodePlaceObject(ctx, t, 3, frame); return true;
        case tag::RemoveObject: decodeRemoveObject(ctx, t, 1, frame); return true;
        case tag::RemoveObject2: decodeRemoveObject(ctx, t, 2, frame); return true;
        case tag::FrameLabel: decodeFrameLabel(ctx, t, frame); return true;
        case tag::DoAction: decodeDoAction(ctx, t, frame); return true;
        case tag::StartSound: decodeStartSound(ctx, t, frame); return true;
        case tag::StartSound2: decodeStartSound2(ctx, t, frame); return true;
        case tag::VideoFrame: decodeVideoFrame(ctx, t); return true;
        case tag::SoundStreamHead:
        case tag::SoundStreamHead2: decodeSoundStreamHead(ctx, t, timeline); return true;
        case tag::SoundStreamBlock: decodeSoundStreamBlock(ctx, t, frame); return true;
        default: return false;
    }
}

void decodeSprite(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto sprite = std::make_shared<SpriteDefinition>();
    sprite->id = r.u16();
    sprite->headerFrameCount = r.u16();
    if (r.error()) {
        ctx.warn("sprite header cut short; skipped");
        return;
    }
    // The nested reader's base is bodyOffset + 4 because the sprite ID and frame count take 4
    // bytes, so offsets of inner tags stay file offsets.
    TagReader nested(r.rest(), t.bodyOffset + 4);
    // The nested decode calls beginTag for each inner tag, so the context is pointed back at the
    // DefineSprite before the warning and the define that follow.
    const TimelineResult result = decodeTimeline(ctx, nested, sprite->timeline, true);
    ctx.beginTag(t);
    // A missing End is not warned about when the budget stopped decoding, since that stop leaves
    // End unread.
    if (!result.sawEnd && !result.stopped) ctx.warn("sprite tags end without an End tag");
    // The sprite is defined even when its End tag is missing.
    ctx.define(std::move(sprite));
}

// Tags only the main timeline may hold: definitions and movie-wide settings.
void decodeMovieTag(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    // Codes not listed are skipped without a diagnostic.
    Movie& movie = ctx.movie();
    switch (t.code) {
        case tag::SetBackgroundColor: {
            ByteReader r(t.body);
            const Rgba c = readRgb(r);
            // Only the first readable SetBackgroundColor takes effect; later ones are ignored.
            if (!r.error() && !movie.hasBackgroundColor) {
                movie.backgroundColor = c;
                movie.hasBackgroundColor = true;
            }
            break;
        }
        case tag::DefineShape: decodeDefineShape(ctx, t, 1); break;
        case tag::DefineShape2: decodeDefineShape(ctx, t, 2); break;
        case tag::DefineShape3: decodeDefineShape(ctx, t, 3); break;
        case tag::DefineShape4: decodeDefineShape(ctx, t, 4); break;
        case tag::DefineMorphShape: decodeDefineMorphShape(ctx, t, 1); break;
        case tag::DefineMorphShape2: decodeDefineMorphShape(ctx, t, 2); break;
        case tag::JPEGTables: decodeJpegTables(ctx, t); break;
        case tag::DefineBits: decodeDefineBits(ctx, t); break;
        case tag::DefineBitsJPEG2: decodeDefineBitsJpeg(ctx, t, 2); break;
        case tag::DefineBitsJPEG3: decodeDefineBitsJpeg(ctx, t, 3); break;
        case tag::DefineBitsJPEG4: decodeDefineBitsJpeg(ctx, t, 4); break;
        case tag::DefineBitsLossless: decodeDefineBitsLossless(ctx, t, 1); break;
        case tag::DefineBitsLossless2: decodeDefineBitsLossless(ctx, t, 2); break;
        case tag::DefineFont: decodeDefineFont(ctx, t); break;
        case tag::DefineFont2: decodeDefineFont2or3(ctx, t, 2); break;
        case tag::DefineFont3: decodeDefineFont2or3(ctx, t, 3); break;
        case tag::DefineFontInfo: decodeDefineFontInfo(ctx, t, 1); break;
        case tag::DefineFontInfo2: decodeDefineFontInfo(ctx, t, 2); break;
        case tag::DefineText: decodeDefineText(ctx, t, 1); break;
        case tag::DefineText2: decodeDefineText(ctx, t, 2); break;
        case tag::DefineEditText: decodeDefineEditText(ctx, t); break;
        case tag::DefineSprite: decodeSprite(ctx, t); break;
        case tag::DefineScalingGrid: decodeDefineScalingGrid(ctx, t); break;
        case tag::DoInitAction: decodeDoInitAction(ctx, t, frame); break;
        case tag::DefineButton: decodeDefineButton(ctx, t, 1); break;
        case tag::DefineButton2: decodeDefineButton(ctx, t, 2); break;
        case tag::DefineButtonCxform: decodeDefineButtonCxform(ctx, t); break;
        case tag::DefineButtonSound:
            decodeButtonSoundIntoButton(ctx, t);  // for the button's own transitions
            decodeDefineButtonSound(ctx, t);      // for the sound stage
            break;
        case tag::DefineSound: decodeDefineSound(ctx, t); break;
        case tag::DefineVideoStream: decodeDefineVideoStream(ctx, t); break;
        case tag::ExportAssets:
        case tag::SymbolClass: decodeExportedNames(ctx, t); break;
        case tag::DoABC: decodeDoAbc(ctx, t, false); break;
        case tag::DoABCOld: decodeDoAbc(ctx, t, true); break;
        case tag::FileAttributes: {
            ByteReader r(t.body);
            // Bit 0x08 marks ActionScript 3. The flag is only ever set, so a later FileAttributes
            // tag without the bit does not clear it.
            if (r.u8() & 0x08) movie.hasActionScript3 = true;
            break;
        }
        default: break;  // unknown or not needed for playback: skipped
    }
}

}  // namespace

// Decodes tags until End, the end of the data or an exhausted budget, appending each finished
// frame to timeline.frames.
TimelineResult decodeTimeline(DecodeContext& ctx, TagReader& tags, Timeline& timeline, bool insideSprite) {
    TimelineResult result;
    Frame frame;
    // Only the main timeline registers its frame with the context. The pointer is cleared before
    // returning because frame is a local.
    if (!insideSprite) ctx.setMainFrame(&frame);
    RawTag t;
    while (tags.next(t)) {
        ctx.beginTag(t);
        // Codes are counted before the End check, so End and ShowFrame are counted too.
        ++ctx.movie().tagCounts[t.code];
        // A cut tag is still decoded with the bytes that are present.
        if (t.cut) ctx.warn("tag runs past the end of the data; cut short");
        // End stops this stream; any bytes after it in this reader are not read.
        if (t.code == tag::End) {
            result.sawEnd = true;
            break;
        }
        if (t.code == tag::ShowFrame) {
            // Each ShowFrame costs one budget unit. On refusal the pending frame is not pushed
            // here but may be kept below if it has content.
            if (!ctx.charge(1)) break;
            timeline.frames.push_back(std::move(frame));
            // The frame is reset after the move so that the next frame starts empty.
            frame = Frame{};
        } else if (!decodeFrameTag(ctx, t, frame, timeline)) {
            if (insideSprite) ctx.warn("tag not allowed inside a sprite; ignored");
            else decodeMovieTag(ctx, t, frame);
        }
        // Checked after every tag, so a budget spent inside a nested sprite or a large definition
        // also stops this level.
        if (ctx.exhausted()) break;
    }
    if (!insideSprite) ctx.setMainFrame(nullptr);
    // stopped reflects exhaustion at this or any nested level. The push that follows also gives a
    // timeline with no frames one (possibly empty) frame.
    result.stopped = ctx.exhausted();
    // A last frame that has content but no ShowFrame still plays.
    if (hasContent(frame) || timeline.frames.empty()) timeline.frames.push_back(std::move(frame));
    return result;
}

}  // namespace swf::format
