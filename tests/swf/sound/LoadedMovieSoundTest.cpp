// A movie loaded into a level plays its sounds through the mixer: timeline
// starts, its stream and its exported sounds, each found in its own
// dictionary (the first movie gives the same ids and names to silence), and
// they stop when it is unloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/sound/AudioAnalysis.h"
#include "tests/swf/sound/PlayerSoundHelpers.h"

using namespace swftest;
using namespace soundtest;
namespace fs = std::filesystem;

namespace loaded_sound_test {

constexpr double kFps = 10;
constexpr size_t kTick = size_t(swf::kMixRate / kFps);  // mix frames per tick
constexpr double kToneRms = 0.354;                        // a sine at half scale

uint8_t pcmMono() { return soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false); }

// Sound 1, exported as "tone": two seconds of 1 kHz at half scale, or silence.
std::vector<Tag> sound1(bool audible) {
    const size_t frames = 2 * swf::kMixRate;
    const auto samples = audible ? sineSamples(1000, 44100, frames, 1, 0.5) : std::vector<int16_t>(frames, 0);
    return {defineSound(1, pcmMono(), uint32_t(frames), pcm16Bytes(samples)), exportAssets({{1, "tone"}})};
}

Bytes movie(std::vector<Tag> tags) {
    MovieBuilder m;
    m.version(8).frameRate(kFps).stageSizePixels(100, 80).add(std::move(tags));
    return m.build();
}

// Ten frames of a 1 kHz stream, one tick's worth a frame.
Bytes streamMovie() {
    std::vector<Tag> tags{soundStreamHead(pcmMono(), uint16_t(kTick))};
    const auto tone = sineSamples(1000, 44100, kTick * 10, 1, 0.5);
    for (size_t f = 0; f < 10; ++f) {
        const std::vector<int16_t> block(tone.begin() + long(f * kTick), tone.begin() + long((f + 1) * kTick));
        tags.push_back(soundStreamBlock(pcm16Bytes(block)));
        tags.push_back(showFrame());
    }
    return movie(std::move(tags));
}

Bytes attachingMovie() {
    Actions a;
    a.push("s").push(0).push("Sound").op(Actions::NewObject).op(Actions::SetVariable);
    a.push("tone").push(1).getVar("s").push("attachSound").op(Actions::CallMethod).op(Actions::Pop);
    a.push(0).getVar("s").push("start").op(Actions::CallMethod).op(Actions::Pop);
    a.op(Actions::Stop);  // one start
    std::vector<Tag> tags = sound1(true);
    tags.push_back(doAction(a.bytes()));
    tags.push_back(showFrame());
    tags.push_back(showFrame());
    return movie(std::move(tags));
}

// GetURL2 with the URL and "_level1" on the stack (loadMovieNum; an empty URL unloads).
Tag levelOneLoad(const std::string& url) {
    Actions a;
    a.push(url).push("_level1").op(0x9A).op(1).op(0).op(0);
    return doAction(a.bytes());
}


TEST(LoadedMovieSound, ALoadedMoviesSoundsPlayFromItsOwnDictionaryUntilItIsUnloaded) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("quorvi-loaded-sound-" + std::to_string(rd()));
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // Two frames, looping: each pass asks again, while it plays in vain; the
    // last ask comes in the tick that unloads it.
    swf::SoundInfo once;
    once.noMultiple = true;
    std::vector<Tag> starting = sound1(true);
    starting.insert(starting.end(), {startSound(1, once), showFrame(), showFrame()});
    write("start.swf", movie(starting));
    write("stream.swf", streamMovie());
    write("attach.swf", attachingMovie());

    const struct {
        const char* file;
    } cases[] = {{"start.swf"}, {"stream.swf"}, {"attach.swf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The first movie: silent sound 1 under the same name; loads level 1 on
        // frame 1 and unloads it on frame 5 (heard from tick 5 on).
        std::vector<Tag> parent = sound1(false);
        parent.insert(parent.end(), {levelOneLoad(c.file), showFrame(), showFrame(), showFrame(), showFrame(),
                                     levelOneLoad(""), showFrame(), showFrame(), showFrame(), showFrame()});
        write("parent.swf", movie(parent));
        swf::MoviePlayer player;
        ASSERT_TRUE(player.loadFile((dir / "parent.swf").string()).ok());
        PulledPlayer run(player);
        std::vector<int16_t> out;
        run.run(kTick * 8, out);
        const auto left = channel(out, 0);
        EXPECT_NEAR(rms(left, 2 * kTick, 4 * kTick), kToneRms, 0.03);
        EXPECT_LT(rms(left, 6 * kTick, 8 * kTick), 0.001);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace loaded_sound_test
