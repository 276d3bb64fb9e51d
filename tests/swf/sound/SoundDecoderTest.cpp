// Every sound coding a movie may use, decoded to the mix format: raw PCM
// against a sine computed here, the coded ones as FFmpeg's encoders wrote them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "swf/sound/SoundDecoder.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/sound/AudioAnalysis.h"

using namespace swftest;
using namespace soundtest;

namespace {

swf::SoundDefinition soundOf(uint8_t formatByte, const Bytes& data, uint32_t sampleCount) {
    swf::SoundDefinition s;
    s.format = swf::SoundFormat::fromByte(formatByte);
    s.data = data;
    s.sampleCount = sampleCount;
    return s;
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("quorvi-sound-" + std::to_string(::getpid()) + "-" + name)).string();
}

}  // namespace

TEST(SoundDecoder, RawPcmInEveryLayoutKeepsPitchLevelAndLength) {
    struct Case {
        swf::SoundCoding coding;
        int rateIndex;
        bool sixteen, stereo;
    };
    const Case cases[] = {
        {swf::SoundCoding::PcmLittleEndian, 0, true, false}, {swf::SoundCoding::PcmLittleEndian, 1, true, true},
        {swf::SoundCoding::PcmLittleEndian, 2, false, false}, {swf::SoundCoding::PcmLittleEndian, 3, false, true},
        {swf::SoundCoding::PcmNativeEndian, 3, true, false},  {swf::SoundCoding::PcmNativeEndian, 2, false, true},
    };
    constexpr int kRates[] = {5512, 11025, 22050, 44100};
    for (const Case& c : cases) {
        const int rate = kRates[c.rateIndex];
        const size_t frames = size_t(rate) / 2;  // half a second
        const auto samples = sineSamples(440, rate, frames, c.stereo ? 2 : 1, 0.5);
        const Bytes data = c.sixteen ? pcm16Bytes(samples) : pcm8Bytes(samples);
        const auto pcm = swf::decodeSound(soundOf(soundFormatByte(c.coding, c.rateIndex, c.sixteen, c.stereo), data,
                                                  uint32_t(frames)), 1 << 20);
        SCOPED_TRACE(testing::Message() << "rate " << rate << (c.sixteen ? " 16" : " 8") << "-bit"
                                        << (c.stereo ? " stereo" : " mono"));
        const auto left = channel(pcm, 0), right = channel(pcm, 1);
        EXPECT_NEAR(double(left.size()), swf::kMixRate / 2.0, 64);
        EXPECT_NEAR(pitchHz(left, swf::kMixRate, 1000, left.size() - 1000), 440, 2);
        EXPECT_NEAR(rms(left, 1000, left.size() - 1000), 0.5 / std::sqrt(2.0), 0.01);  // full level, mono on both sides
        EXPECT_NEAR(rms(right, 1000, right.size() - 1000), 0.5 / std::sqrt(2.0), 0.01);
    }
}

TEST(SoundDecoder, CodedFormatsFromFfmpegEncoders) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    struct Case {
        const char* encoder;
        int rate;
        uint8_t formatByte;
    };
    const Case cases[] = {
        {"adpcm_swf", 22050, soundFormatByte(swf::SoundCoding::Adpcm, 2, true, false)},
        {"nellymoser", 22050, soundFormatByte(swf::SoundCoding::Nellymoser, 2, true, false)},
        {"nellymoser", 16000, soundFormatByte(swf::SoundCoding::Nellymoser16k, 0, true, false)},
        {"nellymoser", 8000, soundFormatByte(swf::SoundCoding::Nellymoser8k, 0, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " at " + std::to_string(c.rate));
        const std::string flv = tempPath(std::string(c.encoder) + ".flv");
        ASSERT_TRUE(runFfmpeg("-f lavfi -i sine=frequency=500:sample_rate=" + std::to_string(c.rate) +
                              " -t 1 -c:a " + c.encoder + " -f flv '" + flv + "'"));
        const auto packets = flvAudioPackets(flv);
        // FFmpeg's decode of the same packets is the reference level.
        const std::string raw = tempPath(std::string(c.encoder) + ".raw");
        ASSERT_TRUE(runFfmpeg("-i '" + flv + "' -ac 1 -ar 44100 -f s16le '" + raw + "'"));
        std::ifstream in(raw, std::ios::binary);
        const Bytes refBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> ref;
        for (size_t i = 0; i + 1 < refBytes.size(); i += 2) ref.push_back(int16_t(refBytes[i] | refBytes[i + 1] << 8) / 32768.0);
        std::filesystem::remove(flv);
        std::filesystem::remove(raw);
        ASSERT_FALSE(packets.empty());
        // An ADPCM packet carries its own header: one packet is one sound.
        // The other codings are plain runs of packets.
        Bytes data;
        if (c.formatByte >> 4 == uint8_t(swf::SoundCoding::Adpcm)) data = packets[0];
        else for (const Bytes& p : packets) data.insert(data.end(), p.begin(), p.end());
        const auto pcm = swf::decodeSound(soundOf(c.formatByte, data, 0), 1 << 20);
        const auto left = channel(pcm, 0);
        ASSERT_GT(left.size(), 3000u);
        EXPECT_NEAR(pitchHz(left, swf::kMixRate, 1000, left.size() - 500), 500, 10);
        const size_t end = std::min(left.size(), ref.size()) - 500;
        EXPECT_NEAR(20 * std::log10(rms(left, 1000, end) / rms(ref, 1000, end)), 0, 1) << "dB against FFmpeg";
    }
}

// Speex frames carry no length. A movie may keep them padded to a byte each
// (as FFmpeg's encoder writes its packets) or packed bit after bit; either way
// every frame of a long sound must decode, none lost where a run is cut.
TEST(SoundDecoder, SpeexRunsDecodeWholeInEitherLayout) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    const std::string flv = tempPath("speex.flv"), raw = tempPath("speex.raw");
    ASSERT_TRUE(runFfmpeg("-f lavfi -i sine=frequency=500:sample_rate=16000 -t 3 -c:a libspeex -f flv '" + flv + "'"));
    ASSERT_TRUE(runFfmpeg("-i '" + flv + "' -ac 1 -ar 44100 -f s16le '" + raw + "'"));
    const auto packets = flvAudioPackets(flv);
    std::ifstream in(raw, std::ios::binary);
    const Bytes refBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(flv);
    std::filesystem::remove(raw);
    ASSERT_GT(packets.size(), 100u);
    std::vector<double> ref;
    for (size_t i = 0; i + 1 < refBytes.size(); i += 2) ref.push_back(int16_t(refBytes[i] | refBytes[i + 1] << 8) / 32768.0);

    Bytes padded;
    for (const Bytes& p : packets) padded.insert(padded.end(), p.begin(), p.end());
    // Packed: each packet's fill (a 0, then 1s to the byte) taken off, the bits joined.
    Bytes packed;
    size_t bitCount = 0;
    for (const Bytes& p : packets) {
        size_t bits = p.size() * 8;
        while (bits > 0 && (p[(bits - 1) / 8] >> (7 - (bits - 1) % 8) & 1)) --bits;
        ASSERT_GT(p.size() * 8 - bits, 0u) << "frames of this quality do not end on a byte";
        --bits;
        for (size_t i = 0; i < bits; ++i, ++bitCount) {
            if (bitCount % 8 == 0) packed.push_back(0);
            if (p[i / 8] >> (7 - i % 8) & 1) packed.back() |= uint8_t(0x80 >> (bitCount % 8));
        }
    }
    ASSERT_LT(packed.size(), padded.size());

    const uint8_t format = soundFormatByte(swf::SoundCoding::Speex, 0, true, false);
    for (const auto& [layout, data] : {std::pair{"padded", padded}, std::pair{"packed", packed}}) {
        SCOPED_TRACE(layout);
        const auto left = channel(swf::decodeSound(soundOf(format, data, 0), 1 << 20), 0);
        // Within one 20 ms frame of FFmpeg's decode of the same packets.
        EXPECT_NEAR(double(left.size()), double(ref.size()), 882);
        EXPECT_NEAR(pitchHz(left, swf::kMixRate, 1000, left.size() - 1000), 500, 10);
        const size_t end = std::min(left.size(), ref.size()) - 1000;
        EXPECT_NEAR(20 * std::log10(rms(left, 1000, end) / rms(ref, 1000, end)), 0, 1) << "dB against FFmpeg";
    }
    // Not frames at all: decoded as one run, nothing bad happens.
    const Bytes garbage(5000, 0xA5);
    EXPECT_LT(swf::decodeSound(soundOf(format, garbage, 0), 1 << 20).size(), 2u * 44100 * 2);
}

TEST(SoundDecoder, GarbageDecodesToLittleOrNothingWithinTheLimit) {
    Bytes junk(5000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 131 + 7);
    for (uint8_t coding : {1, 2, 4, 5, 6, 11, 9}) {
        const auto pcm = swf::decodeSound(soundOf(uint8_t(coding << 4 | 0x0E), junk, 0), 20000);
        EXPECT_LE(swf::frameCountOf(pcm), 20000u) << int(coding);
    }
}
