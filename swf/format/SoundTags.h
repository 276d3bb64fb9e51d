#pragma once
// Sound tags: DefineSound, StartSound2, DefineButtonSound, and the SOUNDINFO
// record that start commands carry. Names from ExportAssets and SymbolClass
// are read here too: scripts attach exported sounds by them.

#include <optional>
#include <span>

#include "swf/core/Sound.h"
#include "swf/core/Timeline.h"
#include "swf/format/ByteReader.h"
#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

// Envelope points a SOUNDINFO may hold (the count is one byte anyway).
constexpr size_t kMaxEnvelopePoints = 255;

// Reads a SOUNDINFO record; sets the reader's error flag when it is cut short.
SoundInfo readSoundInfo(ByteReader& r);
// The SOUNDINFO of a start command, or nothing when it is unusable.
std::optional<SoundInfo> parseSoundInfo(std::span<const uint8_t> bytes);

void decodeDefineSound(DecodeContext& ctx, const RawTag& t);
void decodeStartSound2(DecodeContext& ctx, const RawTag& t, Frame& frame);
void decodeDefineButtonSound(DecodeContext& ctx, const RawTag& t);
void decodeExportedNames(DecodeContext& ctx, const RawTag& t);  // ExportAssets and SymbolClass

}  // namespace swf::format
