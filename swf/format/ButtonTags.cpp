#include "swf/format/ButtonTags.h"

#include <memory>
#include <string>

#include "swf/format/ByteReader.h"
#include "swf/format/FilterList.h"
#include "swf/format/Records.h"

namespace swf::format {
namespace {

constexpr uint8_t kHasFilterList = 0x10;
constexpr uint8_t kHasBlendMode = 0x20;

BlendMode blendFromByte(uint8_t b) {
    return b >= 2 && b <= 14 ? static_cast<BlendMode>(b) : BlendMode::Normal;
}

// One button record after its flags byte. False when it is cut short or its
// filter list cannot be read (the records after it cannot be found then).
bool readRecord(DecodeContext& ctx, ByteReader& r, uint8_t flags, int version, ButtonRecord& rec) {
    rec.states = flags & 0x0F;
    rec.characterId = ctx.resolve(r.u16());
    rec.depth = r.u16();
    rec.matrix = readMatrix(r);
    if (version == 2) {
        rec.colorTransform = readCxform(r, true);
        if (flags & kHasFilterList) {
            FilterListResult list = readFilterList(r);
            for (auto& w : list.warnings) ctx.warn(std::move(w));
            if (!list.readable) return false;
            rec.filters = std::move(list.filters);
        }
        if (flags & kHasBlendMode) rec.blendMode = blendFromByte(r.u8());
    }
    return !r.error();
}

// Records up to the zero flags byte, or up to `end` (the first action) when
// the zero byte is missing.
void readRecords(DecodeContext& ctx, ByteReader& r, int version, size_t end, ButtonDefinition& button) {
    while (r.position() < end) {
        const uint8_t flags = r.u8();
        if (r.error()) break;
        if (flags == 0) return;
        ButtonRecord rec;
        if (!readRecord(ctx, r, flags, version, rec)) {
            ctx.warn("button record unreadable; the button keeps the records before it");
            r.fail();
            return;
        }
        if (!ctx.charge(1)) return;
        button.records.push_back(std::move(rec));
    }
    ctx.warn("button records do not end with a zero byte");
}

// BUTTONCONDACTION records from the reader's position to the end of the tag.
void readConditionActions(DecodeContext& ctx, ByteReader& r, ButtonDefinition& button) {
    while (!r.atEnd()) {
        const uint16_t size = r.u16();
        ButtonAction action;
        action.conditions = r.u16();
        if (r.error()) {
            ctx.warn("button condition cut short");
            return;
        }
        // The size leads to the next record; 0 marks the last, which runs to the end.
        if (size != 0 && size < 4) {
            ctx.warn("button condition with a size smaller than its header; later conditions ignored");
            return;
        }
        const auto bytes = size == 0 ? r.rest() : r.bytes(size - 4u);
        if (r.error()) {
            ctx.warn("button condition runs past the end of the tag; ignored");
            return;
        }
        if (!ctx.charge(1)) return;
        action.bytes.assign(bytes.begin(), bytes.end());
        button.actions.push_back(std::move(action));
        if (size == 0) return;
    }
    ctx.warn("button conditions end without a last record");
}

// The button a DefineButtonCxform or DefineButtonSound names, as a copy to
// change and store back; null (with a diagnostic) when there is none.
std::shared_ptr<ButtonDefinition> editableButton(DecodeContext& ctx, uint16_t fileId, uint16_t& key) {
    key = ctx.resolve(fileId);
    const auto existing = ctx.movie().get<ButtonDefinition>(key);
    if (!existing) {
        ctx.warn("no button with id " + std::to_string(fileId) + "; ignored");
        return nullptr;
    }
    return std::make_shared<ButtonDefinition>(*existing);
}

// The length of the SOUNDINFO record at the reader, which it steps over.
std::span<const uint8_t> readButtonSoundInfo(ByteReader& r) {
    const size_t start = r.position();
    const uint8_t flags = r.u8();
    if (flags & 0x01) r.skip(4);  // in point
    if (flags & 0x02) r.skip(4);  // out point
    if (flags & 0x04) r.skip(2);  // loop count
    if (flags & 0x08) r.skip(size_t(r.u8()) * 8);  // envelope points
    const size_t end = r.position();
    if (r.error()) return {};
    r.seek(start);
    return r.bytes(end - start);
}

}  // namespace

void decodeDefineButton(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto button = std::make_shared<ButtonDefinition>();
    button->id = r.u16();
    button->tagVersion = static_cast<uint8_t>(version);
    size_t actionStart = t.body.size();
    uint16_t actionOffset = 0;
    if (version == 2) {
        button->trackAsMenu = r.u8() & 0x01;
        const size_t offsetField = r.position();
        actionOffset = r.u16();
        if (actionOffset != 0) actionStart = offsetField + actionOffset;
    }
    if (r.error()) {
        ctx.warn("button header cut short; skipped");
        return;
    }
    readRecords(ctx, r, version, actionStart, *button);

    if (version == 1) {
        // The rest is one action list, run on release; a lone end byte means none.
        const auto bytes = r.rest();
        if (!r.error() && !bytes.empty() && bytes.front() != 0) {
            button->actions.push_back({button_condition::OverDownToOverUp, {bytes.begin(), bytes.end()}});
            ctx.movie().hasActionScript12 = true;
        }
    } else if (actionOffset != 0) {
        ctx.movie().hasActionScript12 = true;
        if (actionStart > t.body.size()) {
            ctx.warn("button action offset points past the end of the tag; actions ignored");
        } else {
            ByteReader actions(t.body);
            actions.seek(actionStart);
            readConditionActions(ctx, actions, *button);
        }
    }
    ctx.define(std::move(button));
}

void decodeDefineButtonCxform(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t id = r.u16();
    const ColorTransform cx = readCxform(r, false);
    if (r.error()) {
        ctx.warn("DefineButtonCxform cut short; skipped");
        return;
    }
    uint16_t key = 0;
    auto button = editableButton(ctx, id, key);
    if (!button) return;
    if (button->tagVersion != 1) {
        ctx.warn("DefineButtonCxform for a DefineButton2, whose records carry their own colours; ignored");
        return;
    }
    for (ButtonRecord& rec : button->records) rec.colorTransform = cx;
    ctx.movie().dictionary[key] = std::shared_ptr<const ButtonDefinition>(std::move(button));
}

void decodeButtonSoundIntoButton(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t id = r.u16();
    std::array<ButtonSound, 4> sounds;
    for (ButtonSound& s : sounds) {
        s.soundId = r.u16();
        if (s.soundId == 0) continue;  // no sound: no SOUNDINFO either
        const auto info = readButtonSoundInfo(r);
        s.soundInfo.assign(info.begin(), info.end());
    }
    if (r.error()) {
        ctx.warn("DefineButtonSound cut short; skipped");
        return;
    }
    uint16_t key = 0;
    auto button = editableButton(ctx, id, key);
    if (!button) return;
    button->sounds = std::move(sounds);
    ctx.movie().dictionary[key] = std::shared_ptr<const ButtonDefinition>(std::move(button));
}

}  // namespace swf::format
