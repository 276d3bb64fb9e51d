/*
 * Encodes the sound, sound-stream, button-sound, export and video tags for the test builder. It
 * also makes reference PCM samples and extracts coded packets from FLV files written by FFmpeg.
 * Each tag function fills a ByteWriter field by field and passes the body to rawTag with a code
 * from soundtag. encodeSoundInfo supplies the sound-info record shared by startSound, startSound2
 * and defineButtonSound. The high nibble of a format byte from soundFormatByte decides whether
 * defineSound and soundStreamHead add an MP3 seek field.
 */
#include "tests/support/SwfBuilderSound.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace swftest {

uint8_t soundFormatByte(swf::SoundCoding coding, int rateIndex, bool sixteenBit, bool stereo) {
    // The four fields are packed high to low, and rateIndex is masked to two bits so it stays out
    // of the coding nibble: a coding of value 3 at index 3, 16-bit, stereo gives 0x30|0x0C|2|1 =
    // 0x3F.
    return uint8_t((uint8_t(coding) << 4) | ((rateIndex & 3) << 2) | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

// Each flag bit is set from the same condition that later decides whether its field is written, so
// the flags byte matches the body; only a loop count other than 1 is written, so 0 still appears.
Bytes encodeSoundInfo(const swf::SoundInfo& info) {
    ByteWriter w;
    uint8_t flags = 0;
    if (info.stop) flags |= 0x20;
    if (info.noMultiple) flags |= 0x10;
    if (!info.envelope.empty()) flags |= 0x08;
    if (info.loops != 1) flags |= 0x04;
    if (info.outPoint) flags |= 0x02;
    if (info.inPoint) flags |= 0x01;
    w.u8(flags);
    if (info.inPoint) w.u32(*info.inPoint);
    if (info.outPoint) w.u32(*info.outPoint);
    if (info.loops != 1) w.u16(info.loops);
    if (!info.envelope.empty()) {
        w.u8(uint8_t(info.envelope.size()));
        // Each envelope point takes eight bytes: a 32-bit position, then the left and right 16-bit
        // levels.
        for (const auto& p : info.envelope) w.u32(p.position44).u16(p.left).u16(p.right);
    }
    return w.take();
}

Tag defineSound(uint16_t id, uint8_t formatByte, uint32_t sampleCount, const Bytes& data, int16_t mp3Seek) {
    ByteWriter w;
    w.u16(id).u8(formatByte).u32(sampleCount);
    // Only the MP3 coding gets the signed 16-bit seek before the data; for other codings mp3Seek
    // is ignored.
    if ((formatByte >> 4) == uint8_t(swf::SoundCoding::Mp3)) w.i16(mp3Seek);
    w.raw(data);
    return rawTag(soundtag::DefineSound, w.take());
}

Tag startSound(uint16_t soundId, const swf::SoundInfo& info) {
    ByteWriter w;
    w.u16(soundId).raw(encodeSoundInfo(info));
    return rawTag(soundtag::StartSound, w.take());
}

Tag startSound2(const std::string& className, const swf::SoundInfo& info) {
    ByteWriter w;
    w.str(className).raw(encodeSoundInfo(info));
    return rawTag(soundtag::StartSound2, w.take());
}

Tag soundStreamHead(uint8_t formatByte, uint16_t samplesPerBlock, int version, int16_t latencySeek) {
    ByteWriter w;
    // The first byte keeps only the low nibble of formatByte and the second is the whole byte:
    // 0x2E gives 0x0E then 0x2E.
    w.u8(formatByte & 0x0F).u8(formatByte).u16(samplesPerBlock);
    if ((formatByte >> 4) == uint8_t(swf::SoundCoding::Mp3)) w.i16(latencySeek);
    // Any version other than 1 selects SoundStreamHead2.
    return rawTag(version == 1 ? soundtag::SoundStreamHead : soundtag::SoundStreamHead2, w.take());
}

Tag soundStreamBlock(const Bytes& data) { return rawTag(soundtag::SoundStreamBlock, data); }

Tag defineButtonSound(uint16_t buttonId, const std::array<ButtonSoundEntry, 4>& entries) {
    ByteWriter w;
    w.u16(buttonId);
    for (const auto& e : entries) {
        // An empty slot is written as sound id 0 with no info record, so all four slots always
        // appear in order.
        if (!e) {
            w.u16(0);
            continue;
        }
        w.u16(e->first).raw(encodeSoundInfo(e->second));
    }
    return rawTag(soundtag::DefineButtonSound, w.take());
}

Tag exportAssets(const std::vector<std::pair<uint16_t, std::string>>& names) {
    ByteWriter w;
    w.u16(uint16_t(names.size()));
    for (const auto& [id, name] : names) w.u16(id).str(name);
    return rawTag(soundtag::ExportAssets, w.take());
}

Tag defineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, swf::VideoCodec codec,
                      uint8_t deblocking, bool smoothing) {
    ByteWriter w;
    w.u16(id).u16(frames).u16(width).u16(height);
    // deblocking keeps three bits shifted above the smoothing bit: deblocking 2 with smoothing
    // gives 0x05.
    w.u8(uint8_t(((deblocking & 7) << 1) | (smoothing ? 1 : 0))).u8(uint8_t(codec));
    return rawTag(soundtag::DefineVideoStream, w.take());
}

Tag videoFrame(uint16_t streamId, uint16_t number, const Bytes& data) {
    ByteWriter w;
    w.u16(streamId).u16(number).raw(data);
    return rawTag(soundtag::VideoFrame, w.take());
}

std::vector<int16_t> sineSamples(double frequency, int rate, size_t frames, int channels, double amplitude) {
    std::vector<int16_t> out;
    out.reserve(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // Frequency 1000 at rate 4000 puts i=1 at a quarter period, so amplitude 1 gives 32767;
        // the same rounded value is pushed for every channel, making interleaved frames.
        const double v = amplitude * 32767 * std::sin(2 * M_PI * frequency * double(i) / rate);
        for (int c = 0; c < channels; ++c) out.push_back(int16_t(std::lround(v)));
    }
    return out;
}

Bytes pcm16Bytes(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) {
        // Low byte first, through uint16_t so a negative keeps its two's-complement bits: -2
        // becomes FE FF.
        b.push_back(uint8_t(uint16_t(s) & 0xFF));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

Bytes pcm8Bytes(const std::vector<int16_t>& samples) {
    Bytes b;
    // The high byte is shifted to offset binary: 0 becomes 128, -32768 becomes 0, 32767 becomes
    // 255.
    for (int16_t s : samples) b.push_back(uint8_t((s >> 8) + 128));
    return b;
}

namespace {

std::vector<Bytes> flvPackets(const std::string& path, uint8_t wantedType) {
    std::ifstream in(path, std::ios::binary);
    Bytes f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> packets;
    // An unreadable path yields an empty buffer, so it ends up here too and gives no packets.
    if (f.size() < 13 || f[0] != 'F' || f[1] != 'L' || f[2] != 'V') return packets;
    // The big-endian header size sits in bytes 5 to 8; adding 4 skips the previous-tag-size field
    // after the header.
    const size_t headerSize = (size_t(f[5]) << 24) | (size_t(f[6]) << 16) | (size_t(f[7]) << 8) | f[8];
    size_t pos = headerSize + 4;
    while (pos + 11 <= f.size()) {
        const uint8_t type = f[pos];
        const size_t size = (size_t(f[pos + 1]) << 16) | (size_t(f[pos + 2]) << 8) | f[pos + 3];
        const size_t body = pos + 11;
        // A tag whose body runs past the end stops the walk, so a truncated file yields the
        // packets before it.
        if (body + size > f.size()) break;
        // The first body byte is dropped, so bodies of one byte or less are skipped entirely.
        if (type == wantedType && size > 1) packets.emplace_back(f.begin() + long(body) + 1, f.begin() + long(body + size));
        pos = body + size + 4;
    }
    return packets;
}

}  // namespace

// FLV tag type 8 is audio and 9 is video.
std::vector<Bytes> flvAudioPackets(const std::string& path) { return flvPackets(path, 8); }
std::vector<Bytes> flvVideoPackets(const std::string& path) { return flvPackets(path, 9); }

bool runFfmpeg(const std::string& args) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
    // args is appended to the shell command as given, and only exit status 0 counts as success.
    return std::system(cmd.c_str()) == 0;
}

bool haveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

}  // namespace swftest
