/*
 * Reads the sound tags into the movie model: DefineSound becomes a definition, StartSound2 a frame
 * command, DefineButtonSound a per-button sound set, and ExportAssets/SymbolClass entries become
 * named exports. readSoundInfo is the shared SOUNDINFO reader. decodeDefineButtonSound calls it
 * for each transition, and parseSoundInfo runs it later over the raw bytes that StartSound2
 * stores. Each decoder reads the tag body through a ByteReader and checks its error flag before it
 * commits anything, warning and dropping the record when the body is cut short.
 */
#include "swf/format/SoundTags.h"

#include <memory>

#include "swf/format/Records.h"

namespace swf::format {

// The optional fields follow the flag byte in a fixed order (in-point, out-point, loop count,
// envelope), and each is read only when its bit is set, so the order of these reads must match the
// record layout.
SoundInfo readSoundInfo(ByteReader& r) {
    SoundInfo info;
    const uint8_t flags = r.u8();
    info.stop = flags & 0x20;
    info.noMultiple = flags & 0x10;
    if (flags & 0x01) info.inPoint = r.u32();
    if (flags & 0x02) info.outPoint = r.u32();
    if (flags & 0x04) info.loops = r.u16();
    if (flags & 0x08) {
        const uint8_t count = r.u8();
        // Each envelope point takes 8 bytes (u32 position plus two u16 levels), so a count of 3
        // needs 24 bytes. Checking first fails the reader before reserving or looping over a count
        // the body cannot hold.
        if (r.remaining() < size_t(count) * 8) {
            r.fail();
            return info;
        }
        info.envelope.reserve(count);
        for (uint8_t i = 0; i < count; ++i) {
            EnvelopePoint p;
            p.position44 = r.u32();
            p.left = r.u16();
            p.right = r.u16();
            info.envelope.push_back(p);
        }
    }
    return info;
}

// Only a record that ends early is rejected; bytes left over after a complete record are not
// checked.
std::optional<SoundInfo> parseSoundInfo(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    SoundInfo info = readSoundInfo(r);
    if (r.error()) return std::nullopt;
    return info;
}

void decodeDefineSound(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto sound = std::make_shared<SoundDefinition>();
    sound->id = r.u16();
    sound->format = SoundFormat::fromByte(r.u8());
    sound->sampleCount = r.u32();
    // Only MP3 sounds carry the signed seek-sample count before the sound data.
    if (sound->format.coding == SoundCoding::Mp3) sound->mp3SeekSamples = r.i16();
    if (r.error()) {
        ctx.warn("DefineSound cut short; skipped");
        return;
    }
    // An unknown coding is only warned about; the sound is still defined so that references to its
    // ID resolve.
    if (!sound->format.known()) ctx.warn("sound " + std::to_string(sound->id) + " has an unknown coding; it stays silent");
    // Everything after the header is taken as the sound data and copied into the definition.
    const auto data = r.rest();
    sound->data.assign(data.begin(), data.end());
    ctx.define(std::move(sound));
}

void decodeStartSound2(DecodeContext& ctx, const RawTag& t, Frame& frame) {
    ByteReader r(t.body);
    StartSoundCommand c;
    c.className = readString(r, ctx.version());
    const auto info = r.rest();
    // The SOUNDINFO is kept as raw bytes and is read later with parseSoundInfo.
    c.soundInfo.assign(info.begin(), info.end());
    // An empty class name is treated like a cut-short tag, and the command is dropped.
    if (r.error() || c.className.empty()) {
        ctx.warn("StartSound2 without a class name; skipped");
        return;
    }
    // charge counts the command against the decode budget; when it refuses, the command is dropped
    // without a warning here.
    if (ctx.charge(1)) frame.commands.push_back(std::move(c));
}

void decodeDefineButtonSound(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t buttonId = r.u16();
    ButtonSounds sounds;
    // Each transition slot starts with a sound ID. An ID of 0 carries no SOUNDINFO, so its slot
    // keeps its default and reading moves on to the next ID. A body cut short at any point
    // discards the whole set.
    for (auto& transition : sounds.transitions) {
        const uint16_t soundId = r.u16();
        if (r.error()) break;
        if (soundId == 0) continue;
        ButtonSounds::Entry entry;
        entry.soundId = soundId;
        entry.info = readSoundInfo(r);
        if (r.error()) break;
        transition = std::move(entry);
    }
    if (r.error()) {
        ctx.warn("DefineButtonSound cut short; skipped");
        return;
    }
    // A later DefineButtonSound for the same button replaces the earlier set.
    ctx.movie().buttonSounds[buttonId] = std::move(sounds);
}

void decodeExportedNames(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t count = r.u16();
    // Each name is charged one budget unit; a refusal ends the list. Entries with an empty name
    // are read but not stored.
    for (uint16_t i = 0; i < count && !r.error(); ++i) {
        const uint16_t id = r.u16();
        std::string name = readString(r, ctx.version());
        if (r.error() || !ctx.charge(1)) break;
        if (!name.empty()) ctx.movie().exports.emplace(std::move(name), ctx.resolve(id));
    }
    // Only a body that is cut short adds this warning; a stop caused by charge does not.
    if (r.error()) ctx.warn("list of exported names cut short");
}

}  // namespace swf::format
