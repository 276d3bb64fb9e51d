// Makes the starting corpus of every fuzz target from what a run of the tests
// kept (see tests/support/FuzzSeedSink.h): the movies the tests built, the
// action blocks and the XML-looking strings the script tests ran. A short
// fuzzing run that starts from real movies and scripts spends its seconds deep
// in the decoders and the interpreter instead of rediscovering the headers.
//
//   quorvi-fuzz-seeds KEPT_DIR OUT_DIR
//
// Reads KEPT_DIR/{movies,actions,abc,texts,jpegs}, replaces OUT_DIR/<target>/ for every
// target with its inputs in that target's own layout (see each fuzz/fuzz_*.cpp):
//   fuzz_loader       the movies, and compressed ones once more uncompressed
//   fuzz_render       the movies, uncompressed
//   fuzz_avm1       every action block (frame, init, clip event, button, and
//                     those of the script tests) after its version byte
//   fuzz_media        the tag streams of movies with sound or video (mode 0),
//                     each event sound and each video's key frame (mode 1)
//   fuzz_bitmap       every bitmap, laid out as that target reads it, and the
//                     JPEG streams of the bitmap tests in each JPEG tag's form
//   fuzz_effects      every filter list of a placement or a button record
//   fuzz_xml          XML-looking strings of the scripts and the class tests
//   fuzz_abc          the ABC files the tests assemble and the DoABC blocks
//                     of the movies
//   fuzz_text_editor  a few typing sessions written here
// Equal inputs are kept once. Each target keeps at most a set number of
// inputs, chosen to cover the most distinct features (tag codes, action codes,
// formats) first, so its whole corpus loads in a second or two.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Verifier.h"
#include "swf/core/Movie.h"
#include "swf/format/ByteReader.h"
#include "swf/format/FilterList.h"
#include "swf/format/HeaderReader.h"
#include "swf/format/MovieLoader.h"
#include "swf/format/Records.h"
#include "swf/format/TagReader.h"
#include "swf/media/BitmapCache.h"
#include "swf/avm1/ClipEvents.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Features = std::vector<uint32_t>;

// Feature families, in the high half of a feature number.
enum Family : uint32_t {
    TagCode = 1, ActionCode, ActionString, SwfVersion, CompressionKind, Diagnosed, Truncated, BitmapKind,
    SoundKind, VideoKind, FilterKind, BlendKind, AbcDecodes, AbcMultiname, AbcOpcode,
};
uint32_t feature(Family f, uint32_t value) { return uint32_t(f) << 16 | (value & 0xFFFF); }

uint64_t hashOf(std::span<const uint8_t> bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Movies are kept to this size uncompressed, as the tests keep them
// (tests/support/FuzzSeedSink.h): a small file may inflate to a large one.
constexpr size_t kMaxMovieBytes = 64 * 1024;

std::optional<Bytes> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// At most `limit` bytes inflated from a zlib stream; nothing when it is unusable.
std::optional<Bytes> inflated(std::span<const uint8_t> data, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    Bytes out(std::min<size_t>(limit, std::max<size_t>(data.size() * 4, 4096)));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.total_out == out.size()) {
            if (out.size() >= limit) break;
            out.resize(std::min(limit, out.size() * 2));
        }
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END && status != Z_OK) return std::nullopt;
    return out;
}

// One target's inputs: distinct, not over a size, at most `cap` of them.
class Corpus {
public:
    Corpus(std::string name, size_t cap, size_t maxBytes) : name_(std::move(name)), cap_(cap), maxBytes_(maxBytes) {}

    void add(Bytes bytes, Features features = {}) {
        if (bytes.empty() || bytes.size() > maxBytes_) return;
        std::sort(features.begin(), features.end());
        features.erase(std::unique(features.begin(), features.end()), features.end());
        const uint64_t key = hashOf(bytes);
        entries_.try_emplace(key, Entry{std::move(bytes), std::move(features)});
    }

    // Greedy cover: the input adding the most features not yet chosen goes
    // first (the smaller one on a tie), until none adds any; the rest of the
    // room goes to the others in hash order, a sample with no leaning to small
    // or large inputs. An input's gain only shrinks as others are chosen, so a
    // gain computed earlier bounds it: only the input on top is computed again.
    std::vector<const Bytes*> chosen() const {
        std::vector<const Entry*> all;
        for (const auto& [key, e] : entries_) all.push_back(&e);
        struct Candidate {
            size_t gain, index;
        };
        auto before = [&](const Candidate& a, const Candidate& b) {  // heap order: larger gain, then smaller input
            if (a.gain != b.gain) return a.gain < b.gain;
            if (all[a.index]->bytes.size() != all[b.index]->bytes.size())
                return all[a.index]->bytes.size() > all[b.index]->bytes.size();
            return a.index > b.index;
        };
        std::vector<Candidate> heap;
        for (size_t i = 0; i < all.size(); ++i) heap.push_back({all[i]->features.size(), i});
        std::make_heap(heap.begin(), heap.end(), before);
        std::unordered_set<uint32_t> seen;
        std::vector<bool> taken(all.size());
        std::vector<const Bytes*> out;
        while (out.size() < cap_ && !heap.empty() && heap.front().gain > 0) {
            std::pop_heap(heap.begin(), heap.end(), before);
            Candidate top = heap.back();
            heap.pop_back();
            top.gain = 0;
            for (uint32_t f : all[top.index]->features) top.gain += !seen.count(f);
            if (top.gain > 0 && (heap.empty() || !before(top, heap.front()))) {
                seen.insert(all[top.index]->features.begin(), all[top.index]->features.end());
                out.push_back(&all[top.index]->bytes);
                taken[top.index] = true;
            } else if (top.gain > 0) {
                heap.push_back(top);
                std::push_heap(heap.begin(), heap.end(), before);
            }
        }
        for (size_t i = 0; i < all.size() && out.size() < cap_; ++i)
            if (!taken[i]) out.push_back(&all[i]->bytes);
        return out;
    }

    // Replaces OUT_DIR/<name> with the chosen inputs; returns how many.
    size_t write(const fs::path& outDir) const {
        const fs::path dir = outDir / name_;
        fs::remove_all(dir);
        fs::create_directories(dir);
        size_t count = 0;
        for (const Bytes* b : chosen()) {
            char file[17];
            std::snprintf(file, sizeof file, "%016llx", static_cast<unsigned long long>(hashOf(*b)));
            std::ofstream out(dir / file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(b->data()), std::streamsize(b->size()));
            count += bool(out);
        }
        return count;
    }

    const std::string& name() const { return name_; }
    size_t distinct() const { return entries_.size(); }

private:
    struct Entry {
        Bytes bytes;
        Features features;
    };
    std::string name_;
    size_t cap_, maxBytes_;
    std::map<uint64_t, Entry> entries_;  // by hash: equal inputs once, in a fixed order
};

// ------------------------------------------------------------------ actions

// Every action record of a block, with its payload. Function bodies follow
// their header inline, so a straight walk meets their actions too.
template <class Each>
void forEachAction(std::span<const uint8_t> code, Each each) {
    size_t i = 0;
    while (i < code.size()) {
        const uint8_t op = code[i++];
        std::span<const uint8_t> payload;
        if (op >= 0x80) {
            if (i + 2 > code.size()) return;
            const size_t length = size_t(code[i]) | size_t(code[i + 1]) << 8;
            i += 2;
            if (i + length > code.size()) return;
            payload = code.subspan(i, length);
            i += length;
        }
        each(op, payload);
    }
}

// The strings a block pushes or puts in its constant pool.
std::vector<std::string> actionStrings(std::span<const uint8_t> code) {
    std::vector<std::string> out;
    forEachAction(code, [&](uint8_t op, std::span<const uint8_t> payload) {
        swf::format::ByteReader r(payload);
        if (op == 0x88) {  // ConstantPool
            for (uint16_t n = r.u16(); n > 0 && !r.error() && !r.atEnd(); --n) {
                const auto s = r.cstring();
                out.emplace_back(s.begin(), s.end());
            }
        } else if (op == 0x96) {  // Push
            static constexpr int kSizes[10] = {-1, 4, 0, 0, 1, 1, 8, 4, 1, 2};
            while (!r.atEnd() && !r.error()) {
                const uint8_t type = r.u8();
                if (type >= 10) break;
                if (type == 0) {
                    const auto s = r.cstring();
                    out.emplace_back(s.begin(), s.end());
                } else {
                    r.skip(size_t(kSizes[type]));
                }
            }
        }
    });
    return out;
}

bool looksLikeXml(std::string_view s) {
    const size_t open = s.find('<');
    return open != std::string_view::npos && s.find('>', open) != std::string_view::npos;
}

// ------------------------------------------------------------------ targets

struct Corpora {
    // The caps hold each corpus to about two seconds of loading under the
    // sanitizers: a script or XML input costs ~10-20 ms (a whole engine is
    // made for it), a movie for the loader or the player ~1 ms.
    Corpus loader{"fuzz_loader", 400, kMaxMovieBytes};
    Corpus render{"fuzz_render", 200, 32 * 1024};
    Corpus script{"fuzz_avm1", 200, 16 * 1024};
    Corpus media{"fuzz_media", 150, kMaxMovieBytes};
    Corpus bitmap{"fuzz_bitmap", 200, kMaxMovieBytes};
    Corpus effects{"fuzz_effects", 150, 8 * 1024};
    Corpus xml{"fuzz_xml", 60, 16 * 1024};
    Corpus textEditor{"fuzz_text_editor", 50, 4 * 1024};
    Corpus abc{"fuzz_abc", 300, 32 * 1024};
    std::vector<Corpus*> all() {
        return {&loader, &render, &script, &media, &bitmap, &effects, &xml, &textEditor, &abc};
    }
};

// The action codes of a block and the names it pushes (the built-in methods
// and properties it reaches), for choosing among blocks.
void actionFeatures(std::span<const uint8_t> code, Features& features) {
    forEachAction(code, [&](uint8_t op, std::span<const uint8_t>) { features.push_back(feature(ActionCode, op)); });
    for (const std::string& s : actionStrings(code))
        if (s.size() < 32) features.push_back(feature(ActionString, uint32_t(hashOf({reinterpret_cast<const uint8_t*>(s.data()), s.size()}))));
}

// fuzz_avm1: the first byte picks version 4 + byte % 7.
void addActions(Corpora& c, int version, std::span<const uint8_t> code) {
    if (code.empty()) return;
    const int v = std::clamp(version, 4, 10);
    Bytes input{uint8_t(v - 4)};
    input.insert(input.end(), code.begin(), code.end());
    Features features{feature(SwfVersion, uint32_t(v))};
    actionFeatures(code, features);
    c.script.add(std::move(input), std::move(features));
    for (const std::string& s : actionStrings(code))
        if (looksLikeXml(s)) {
            // ignoreWhite off and nothing edited; then on, with the copy and the removal.
            for (uint8_t flags : {uint8_t(0), uint8_t(7)}) {
                Bytes x{flags};
                x.insert(x.end(), s.begin(), s.end());
                c.xml.add(std::move(x));
            }
        }
}

void collectTimelineActions(Corpora& c, int version, const swf::Timeline& timeline, Features& movieFeatures) {
    for (const swf::Frame& frame : timeline.frames) {
        for (const swf::ActionBlock& block : frame.actions) {
            addActions(c, version, block.bytes);
            actionFeatures(block.bytes, movieFeatures);
        }
        for (const swf::FrameCommand& command : frame.commands) {
            const auto* place = std::get_if<swf::PlaceCommand>(&command);
            if (!place || place->clipActions.empty()) continue;
            for (const auto& handler : swf::avm1::parseClipActions(place->clipActions, version).handlers)
                addActions(c, version, handler.actions);
        }
    }
}

// fuzz_bitmap: a split point for `split` bytes in front of `rest`, as the
// target computes it (extra * size / 255), with the fewest bytes added at the
// end to make it land exactly. The added bytes are returned in `pad`.
std::optional<uint8_t> splitByte(size_t split, size_t rest, size_t& pad) {
    const size_t total = split + rest;
    if (total == 0 || split == 0) {
        pad = 0;
        return uint8_t(0);
    }
    for (int extra = 255; extra >= 1; --extra) {
        // The sizes n with floor(extra * n / 255) == split.
        const size_t lo = (255 * split + size_t(extra) - 1) / size_t(extra);
        const size_t hi = (255 * (split + 1) + size_t(extra) - 1) / size_t(extra) - 1;
        const size_t n = std::max(lo, total);
        if (n <= hi) {
            pad = n - total;
            return uint8_t(extra);
        }
    }
    return std::nullopt;
}

// JPEG in one or two parts: selector, split byte, first | second, padded.
std::optional<Bytes> splitSeed(uint8_t selector, std::span<const uint8_t> first, std::span<const uint8_t> second,
                               uint8_t padByte) {
    size_t pad = 0;
    const auto extra = splitByte(first.size(), second.size(), pad);
    if (!extra) return std::nullopt;
    Bytes out{selector, *extra};
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    out.insert(out.end(), pad, padByte);
    return out;
}

// Lossless bitmaps are cut to one of the target's sizes (1x1, 3x2, 7x5,
// 33x9): the largest that fits, from the top left corner, uncompressed (the
// target compresses them itself when bit 5 is set).
std::optional<Bytes> losslessSeed(const swf::BitmapDefinition& b) {
    if (b.losslessFormat < 3 || b.losslessFormat > 5 || b.width == 0 || b.height == 0) return std::nullopt;
    const bool alpha = b.format == swf::BitmapFormat::Lossless2;
    const size_t tableEntries = b.losslessFormat == 3 ? b.colorTableSize : 0;
    const size_t tableBytes = tableEntries * (alpha ? 4 : 3);
    const size_t pixelBytes = b.losslessFormat == 3 ? 1 : b.losslessFormat == 4 ? 2 : 4;
    const size_t sourceStride = (b.width * pixelBytes + 3) & ~size_t(3);
    const auto pixels = inflated(b.data, tableBytes + sourceStride * b.height);
    if (!pixels || pixels->size() < tableBytes) return std::nullopt;
    static constexpr uint16_t kSizes[4][2] = {{1, 1}, {3, 2}, {7, 5}, {33, 9}};
    int size = 0;
    for (int i = 1; i < 4; ++i)
        if (kSizes[i][0] <= b.width && kSizes[i][1] <= b.height) size = i;
    const size_t w = kSizes[size][0], h = kSizes[size][1];
    const size_t stride = (w * pixelBytes + 3) & ~size_t(3);
    const uint8_t selector = uint8_t((alpha ? 5 : 4) | (b.losslessFormat - 3) << 3 | 0x20 | size << 6);
    Bytes out{selector, uint8_t(tableEntries ? tableEntries - 1 : 0)};
    out.insert(out.end(), pixels->begin(), pixels->begin() + long(tableBytes));
    for (size_t y = 0; y < h; ++y) {
        Bytes row(stride, 0);
        const size_t from = tableBytes + y * sourceStride;
        for (size_t i = 0; i < w * pixelBytes && from + i < pixels->size(); ++i) row[i] = (*pixels)[from + i];
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void addBitmap(Corpora& c, const swf::BitmapDefinition& b) {
    std::optional<Bytes> seed;
    switch (b.format) {
    case swf::BitmapFormat::Jpeg1: {
        const std::span<const uint8_t> tables = b.jpegTables ? std::span<const uint8_t>(*b.jpegTables) : std::span<const uint8_t>();
        seed = splitSeed(0, tables, b.data, 0);
        break;
    }
    case swf::BitmapFormat::Jpeg2: seed = splitSeed(1, {}, b.data, 0); break;
    case swf::BitmapFormat::Jpeg3:
    case swf::BitmapFormat::Jpeg4: {
        const uint8_t format = b.format == swf::BitmapFormat::Jpeg3 ? 2 : 3;
        // The alpha plane goes in uncompressed and the target compresses it
        // (bit 5), so the split can be padded with opaque alpha.
        if (const auto alpha = inflated(b.alphaData, 1u << 20))
            seed = splitSeed(uint8_t(format | 0x20), b.data, *alpha, 0xFF);
        else
            seed = splitSeed(format, b.data, b.alphaData, 0);
        break;
    }
    case swf::BitmapFormat::Lossless:
    case swf::BitmapFormat::Lossless2: seed = losslessSeed(b); break;
    }
    if (!seed) return;
    // Images the target can decode (within its size cap) lead the choice,
    // with the variety of JPEG markers they hold.
    const bool decodes = !swf::decodeBitmap(b, 128 * 128).isNull();
    Features features{feature(BitmapKind, uint32_t(b.format) << 8 | b.losslessFormat),
                      feature(BitmapKind, 0x1000u | (*seed)[0]),
                      feature(BitmapKind, 0x2000u | uint32_t(b.format) << 4 | decodes)};
    if (decodes && b.losslessFormat == 0)
        for (size_t i = 0; i + 1 < b.data.size(); ++i)
            if (b.data[i] == 0xFF && b.data[i + 1] >= 0xC0 && b.data[i + 1] < 0xFF)
                features.push_back(feature(BitmapKind, 0x3000u | b.data[i + 1]));
    c.bitmap.add(std::move(*seed), std::move(features));
}

// The JPEG streams the bitmap tests encode, as the three kinds of JPEG tag
// hold them: whole (DefineBitsJPEG2); split into the tables and the image
// (DefineBits with JPEGTables); and with an alpha plane (DefineBitsJPEG3).
void addJpeg(Corpora& c, const Bytes& jpeg) {
    swf::BitmapDefinition whole;
    whole.format = swf::BitmapFormat::Jpeg2;
    whole.data = jpeg;
    addBitmap(c, whole);

    Bytes tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    size_t pos = 2, width = 0, height = 0;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const uint8_t marker = jpeg[pos + 1];
        const size_t end = std::min(jpeg.size(), pos + 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]));
        if (marker >= 0xC0 && marker <= 0xC2 && pos + 9 <= jpeg.size()) {
            height = size_t(jpeg[pos + 5]) << 8 | jpeg[pos + 6];
            width = size_t(jpeg[pos + 7]) << 8 | jpeg[pos + 8];
        }
        Bytes& to = marker == 0xDB || marker == 0xC4 ? tables : image;  // quantisation and Huffman tables
        to.insert(to.end(), jpeg.begin() + long(pos), jpeg.begin() + long(end));
        pos = end;
    }
    tables.insert(tables.end(), {0xFF, 0xD9});
    image.insert(image.end(), jpeg.begin() + long(std::min(pos, jpeg.size())), jpeg.end());
    swf::BitmapDefinition split;
    split.format = swf::BitmapFormat::Jpeg1;
    split.data = image;
    split.jpegTables = std::make_shared<const Bytes>(tables);
    addBitmap(c, split);

    if (width == 0 || height == 0 || width * height > 128 * 128) return;
    Bytes alpha(width * height);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i % width * 255 / width);  // a ramp across
    uLongf length = compressBound(uLong(alpha.size()));
    swf::BitmapDefinition withAlpha;
    withAlpha.format = swf::BitmapFormat::Jpeg3;
    withAlpha.data = jpeg;
    withAlpha.alphaData.resize(length);
    if (compress(withAlpha.alphaData.data(), &length, alpha.data(), uLong(alpha.size())) != Z_OK) return;
    withAlpha.alphaData.resize(length);
    addBitmap(c, withAlpha);
}

// fuzz_media mode 1: a sound format byte and one coded sound.
void addSound(Corpora& c, const swf::SoundDefinition& s) {
    const uint32_t rate = s.format.sampleRate >= 44100 ? 3 : s.format.sampleRate >= 22050 ? 2
                          : s.format.sampleRate >= 11025 ? 1 : 0;
    const uint8_t format = uint8_t(uint32_t(s.format.coding) << 4 | rate << 2 | s.format.sixteenBit << 1 | s.format.stereo);
    Bytes input{1, format};
    input.insert(input.end(), s.data.begin(), s.data.begin() + long(std::min<size_t>(s.data.size(), 16 * 1024)));
    c.media.add(std::move(input), {feature(SoundKind, format)});
}

// fuzz_media mode 1 with video: a codec byte, and the stream's first picture
// three times over (the target cuts what follows into three pictures).
void addVideo(Corpora& c, const swf::VideoStreamDefinition& v) {
    if (v.frames.empty() || v.frames[0].data.empty()) return;
    const int codec = int(v.codec) - 2;
    const int width = std::clamp((int(v.width) - 16) / 16, 0, 3);
    for (int b = 0; b < 256; ++b) {
        if (b % 5 != codec || (b >> 3) % 4 != width) continue;
        Bytes input{3, uint8_t(b)};
        for (int i = 0; i < 3; ++i) input.insert(input.end(), v.frames[0].data.begin(), v.frames[0].data.end());
        c.media.add(std::move(input), {feature(VideoKind, uint32_t(v.codec))});
        return;
    }
}

// fuzz_effects: layer size, scale, blend mode, opacity and offset, then the
// filter list as the file holds it, then the layer's pixels: an opaque block
// on a clear ground, so shadows, glows and bevels have an edge to work on.
void addFilterList(Corpora& c, std::span<const uint8_t> list, uint8_t blend) {
    constexpr int kWidth = 20, kHeight = 14;
    Bytes input{kWidth - 1, kHeight - 1, 0x0A /* scale 1, 1 */, blend, 255, 0, 0};
    input.insert(input.end(), list.begin(), list.end());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 4 && y < 10;
            const uint8_t pixel[4] = {uint8_t(inside ? 255 : 0), 200, 90, 40};  // alpha, red, green, blue
            input.insert(input.end(), pixel, pixel + 4);
        }
    Features features{feature(BlendKind, blend)};
    if (!list.empty()) {
        swf::format::ByteReader r(list);
        for (const swf::Filter& f : swf::format::readFilterList(r).filters) features.push_back(feature(FilterKind, uint32_t(f.index())));
    }
    c.effects.add(std::move(input), std::move(features));
}

// The raw filter list of a PlaceObject3 body, and its blend mode byte.
void placeObject3Filters(Corpora& c, std::span<const uint8_t> body, int version) {
    using namespace swf::format;
    ByteReader r(body);
    const uint8_t f1 = r.u8(), f2 = r.u8();
    r.u16();  // depth
    const bool hasCharacter = f1 & 0x02;
    if ((f2 & 0x08) || ((f2 & 0x10) && hasCharacter)) readString(r, uint8_t(version));
    if (hasCharacter) r.u16();
    if (f1 & 0x04) readMatrix(r);
    if (f1 & 0x08) readCxform(r, true);
    if (f1 & 0x10) r.u16();
    if (f1 & 0x20) readString(r, uint8_t(version));
    if (f1 & 0x40) r.u16();
    if (!(f2 & 0x01) || r.error()) return;
    r.align();
    const size_t start = r.position();
    if (!readFilterList(r).readable || r.error()) return;
    const size_t end = r.position();
    const uint8_t blend = (f2 & 0x02) ? r.u8() : 0;
    addFilterList(c, body.subspan(start, end - start), blend);
}

// The raw filter lists of DefineButton2's records.
void button2Filters(Corpora& c, std::span<const uint8_t> body) {
    using namespace swf::format;
    ByteReader r(body);
    r.u16();  // id
    r.u8();   // menu flag
    r.u16();  // offset of the actions
    while (!r.error() && !r.atEnd()) {
        const uint8_t flags = r.u8();
        if (flags == 0) return;
        r.u16();  // character
        r.u16();  // depth
        readMatrix(r);
        readCxform(r, true);
        if (flags & 0x10) {
            r.align();
            const size_t start = r.position();
            if (!readFilterList(r).readable || r.error()) return;
            const size_t end = r.position();
            const uint8_t blend = (flags & 0x20) ? r.u8() : 0;
            addFilterList(c, body.subspan(start, end - start), blend);
        } else if (flags & 0x20) {
            r.u8();
        }
    }
}

// Walks the tags of a movie and of its sprites for what the loaded movie does not keep raw.
void walkTags(Corpora& c, std::span<const uint8_t> tags, uint64_t offset, int version, int depth = 0) {
    swf::format::TagReader reader(tags, offset);
    swf::format::RawTag tag;
    while (reader.next(tag)) {
        if (tag.code == 70) placeObject3Filters(c, tag.body, version);
        else if (tag.code == 34) button2Filters(c, tag.body);
        else if (tag.code == 39 && tag.body.size() > 4 && depth < 4)
            walkTags(c, tag.body.subspan(4), tag.bodyOffset + 4, version, depth + 1);
    }
}

bool hasSoundOrVideo(const swf::Movie& movie) {
    if (movie.timeline.soundStream || !movie.buttonSounds.empty()) return true;
    for (const auto& [id, character] : movie.dictionary) {
        if (std::holds_alternative<std::shared_ptr<const swf::SoundDefinition>>(character) ||
            std::holds_alternative<std::shared_ptr<const swf::VideoStreamDefinition>>(character))
            return true;
        if (auto* sprite = std::get_if<std::shared_ptr<const swf::SpriteDefinition>>(&character))
            if ((*sprite)->timeline.soundStream) return true;
    }
    for (const swf::Frame& frame : movie.timeline.frames)
        for (const swf::FrameCommand& command : frame.commands)
            if (std::holds_alternative<swf::StartSoundCommand>(command)) return true;
    return false;
}

// fuzz_abc: an ABC file as it is. Its features are the instructions its
// verified bodies use, the multiname kinds of its pool and whether it decodes.
void addAbc(Corpora& c, std::span<const uint8_t> abc) {
    const auto decoded = swf::avm2::decodeAbc(abc);
    Features features{feature(AbcDecodes, decoded.ok())};
    if (decoded.ok()) {
        for (const swf::avm2::MultinameInfo& m : decoded.file->pool.multinames)
            features.push_back(feature(AbcMultiname, uint32_t(m.kind)));
        for (uint32_t i = 0; i < decoded.file->bodies.size(); ++i) {
            const auto verified = swf::avm2::verifyBody(*decoded.file, i);
            features.push_back(feature(AbcDecodes, 2 + verified.ok()));
            if (verified.ok())
                for (const auto& instruction : verified.code->instructions)
                    features.push_back(feature(AbcOpcode, instruction.opcode));
        }
    }
    c.abc.add(Bytes(abc.begin(), abc.end()), std::move(features));
}

void addMovie(Corpora& c, const Bytes& file) {
    swf::LoadOptions options;
    options.maxDecompressedBytes = 16 * 1024 * 1024;
    const swf::LoadResult loaded = swf::loadMovie(file, options);
    if (!loaded.ok()) {
        // Not a movie the loader takes: still an input it must refuse well,
        // unless refusing it means inflating more than a seed may hold.
        swf::LoadOptions small;
        small.maxDecompressedBytes = kMaxMovieBytes;
        if (swf::format::readHeader(file, small).error != swf::LoadErrorKind::TooLarge)
            c.loader.add(file, {feature(Diagnosed, uint32_t(loaded.error) << 8)});
        return;
    }
    const swf::Movie& movie = *loaded.movie;
    const int version = movie.header.version;
    Features features{feature(SwfVersion, uint32_t(version)), feature(CompressionKind, uint32_t(movie.header.compression))};
    for (const auto& [code, count] : movie.tagCounts) features.push_back(feature(TagCode, code));
    for (const swf::Diagnostic& d : movie.diagnostics) features.push_back(feature(Diagnosed, d.tagCode));
    if (movie.truncated) features.push_back(feature(Truncated, 0));

    collectTimelineActions(c, version, movie.timeline, features);
    for (const swf::AbcBlock& block : movie.abcBlocks) addAbc(c, block.bytes);
    for (const auto& [id, character] : movie.dictionary) {
        if (auto* sprite = std::get_if<std::shared_ptr<const swf::SpriteDefinition>>(&character)) {
            collectTimelineActions(c, version, (*sprite)->timeline, features);
        } else if (auto* button = std::get_if<std::shared_ptr<const swf::ButtonDefinition>>(&character)) {
            for (const swf::ButtonAction& action : (*button)->actions) addActions(c, version, action.bytes);
        } else if (auto* bitmap = std::get_if<std::shared_ptr<const swf::BitmapDefinition>>(&character)) {
            addBitmap(c, **bitmap);
        } else if (auto* sound = std::get_if<std::shared_ptr<const swf::SoundDefinition>>(&character)) {
            addSound(c, **sound);
        } else if (auto* video = std::get_if<std::shared_ptr<const swf::VideoStreamDefinition>>(&character)) {
            addVideo(c, **video);
        }
    }

    const swf::format::HeaderResult header = swf::format::readHeader(file, options);
    if (header.error != swf::LoadErrorKind::None || header.body.size() + 8 > kMaxMovieBytes) return;
    // Mutations of a compressed body only reach the decompressor: the loader
    // and the player get every movie uncompressed too.
    Bytes plain{'F', 'W', 'S', uint8_t(version), 0, 0, 0, 0};
    plain.insert(plain.end(), header.body.begin(), header.body.end());
    const uint32_t length = uint32_t(plain.size());
    for (int i = 0; i < 4; ++i) plain[4 + i] = uint8_t(length >> (8 * i));
    c.loader.add(file, features);
    c.loader.add(plain, features);
    c.render.add(plain, features);

    const auto tags = header.body.subspan(std::min(header.tagsStart, header.body.size()));
    walkTags(c, tags, 8 + header.tagsStart, version);
    if (hasSoundOrVideo(movie)) {
        Bytes input{0};
        input.insert(input.end(), tags.begin(), tags.end());
        c.media.add(std::move(input), features);
    }
}

// fuzz_text_editor: settings bytes, a restrict pattern, then (op, a, b) triples:
// op 0 a key (a = code, b = shift | control << 1), 1 a typed unit (a | b << 8),
// 2 a click (a = index, b & 1 = shift), 3 a selection (anchor a, caret b).
void addTypingSessions(Corpora& c) {
    struct Session {
        Bytes bytes;
        Session(uint8_t flags, uint8_t maxChars, std::u16string_view restrict = {}) {
            bytes = {flags, maxChars, uint8_t(restrict.size())};
            for (char16_t u : restrict) bytes.insert(bytes.end(), {uint8_t(u), uint8_t(u >> 8)});
        }
        Session& type(std::u16string_view text) {
            for (char16_t u : text) bytes.insert(bytes.end(), {1, uint8_t(u), uint8_t(u >> 8)});
            return *this;
        }
        Session& key(uint8_t code, bool shift = false, bool control = false) {
            bytes.insert(bytes.end(), {0, code, uint8_t(shift | control << 1)});
            return *this;
        }
        Session& click(uint8_t at, bool shift = false) {
            bytes.insert(bytes.end(), {2, at, uint8_t(shift)});
            return *this;
        }
        Session& select(uint8_t anchor, uint8_t caret) {
            bytes.insert(bytes.end(), {3, anchor, caret});
            return *this;
        }
    };
    enum : uint8_t { Backspace = 8, Enter = 13, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
                     Delete = 46, A = 65, C = 67, V = 86, X = 88 };
    const Session sessions[] = {
        Session(0, 0).type(u"Hello world").key(Home).key(End, true).key(C, false, true).key(End)
            .key(V, false, true).key(Left).key(Left).key(Backspace).key(Delete).key(Left, true),
        Session(1, 0).type(u"first").key(Enter).type(u"second\rthird").key(Up).key(Up, true).key(Down)
            .key(Home, true).type(u"X").key(Right).key(Backspace),
        Session(2, 0x80 | 6).type(u"secret123").key(A, false, true).key(X, false, true).key(V, false, true)
            .key(V, false, true).click(2).click(5, true).key(Delete),
        Session(8, 0, u"a-z0-9^q").type(u"Ab9!zq").type(u"\U0001F600").key(Left).key(Backspace).select(0, 2)
            .type(u"mn"),
        Session(4, 0).type(u"read only").click(3).click(7, true).key(C, false, true).select(9, 1)
            .key(Backspace).key(V, false, true),
        Session(1, 0x80 | 10).type(u"\U0001F600\U0001F601ab").click(1).select(1, 3).key(Backspace)
            .key(Left, true).key(Right, true).type(u"\xD83D").key(Delete).key(V, false, true),
    };
    for (const Session& s : sessions) c.textEditor.add(s.bytes);
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename().string().find(".tmp") == std::string::npos)
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEPT_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path kept = argv[1], out = argv[2];
    Corpora c;
    size_t movies = 0;
    for (const fs::path& path : filesIn(kept / "movies"))
        if (const auto file = readFile(path)) {
            addMovie(c, *file);
            ++movies;
        }
    // Blocks the script tests ran: their version byte as written, then the code.
    for (const fs::path& path : filesIn(kept / "actions"))
        if (const auto block = readFile(path); block && block->size() > 1)
            addActions(c, (*block)[0], std::span<const uint8_t>(*block).subspan(1));
    // ABC files the tests assembled.
    for (const fs::path& path : filesIn(kept / "abc"))
        if (const auto abc = readFile(path)) addAbc(c, *abc);
    for (const fs::path& path : filesIn(kept / "jpegs"))
        if (const auto jpeg = readFile(path)) addJpeg(c, *jpeg);
    // Strings the class tests gave the built-in objects.
    for (const fs::path& path : filesIn(kept / "texts"))
        if (const auto text = readFile(path); text && looksLikeXml(std::string_view(reinterpret_cast<const char*>(text->data()), text->size())))
            for (uint8_t flags : {uint8_t(0), uint8_t(7)}) {
                Bytes x{flags};
                x.insert(x.end(), text->begin(), text->end());
                c.xml.add(std::move(x));
            }
    addTypingSessions(c);

    std::error_code ec;
    fs::create_directories(out, ec);
    std::string summary = "fuzz seeds from " + std::to_string(movies) + " movies:";
    for (Corpus* corpus : c.all()) {
        const size_t written = corpus->write(out);
        summary += " " + corpus->name().substr(5) + " " + std::to_string(written);
        if (written < corpus->distinct()) summary += "/" + std::to_string(corpus->distinct());
    }
    std::printf("%s\n", summary.c_str());
    return 0;
}
