// Sound and video decoding cost as a share of real time: a minute of
// streaming MP3, a minute of H.263 at 320x240, and the mixer with eight
// event sounds at once. The counter "x_realtime" is how many times faster
// than real time the work runs (CPU time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "swf/format/MovieLoader.h"
#include "swf/media/VideoDecoder.h"
#include "swf/sound/Mixer.h"
#include "swf/sound/StreamFeeder.h"

namespace {

// Length of each generated movie and the seconds of real time one iteration stands for in
// x_realtime.
constexpr double kSeconds = 60;

// A minute-long movie written by FFmpeg's SWF muxer (made once per run).
std::shared_ptr<const swf::Movie> ffmpegMovie(const std::string& name, const std::string& args) {
    // The process id keeps concurrent runs from sharing a file; the suffix keeps the sound and
    // video movies apart.
    const auto path = std::filesystem::temp_directory_path() / ("quorvi-bench-" + std::to_string(::getpid()) + name);
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " -f swf '" + path.string() + "'";
    // A failed or missing ffmpeg gives null, and the benchmarks then skip with an error.
    if (std::system(cmd.c_str()) != 0) return nullptr;
    auto r = swf::loadMovieFile(path.string());
    // The file is removed after loading; only the loaded movie is kept.
    std::filesystem::remove(path);
    return r.movie;
}

const swf::Movie* soundMovie() {
    // Static, so ffmpeg runs at most once per process, on first use.
    static auto movie = ffmpegMovie("-sound.swf",
                                    "-f lavfi -i testsrc=size=32x24:rate=12 -f lavfi -i "
                                    "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100 -t 60 -c:v flv1 -c:a libmp3lame "
                                    "-b:a 128k -ar 44100");
    return movie.get();
}

const swf::Movie* videoMovie() {
    static auto movie = ffmpegMovie("-video.swf", "-f lavfi -i testsrc=size=320x240:rate=12 -t 60 -c:v flv1 -q:v 4");
    return movie.get();
}

void BM_StreamMp3Minute(benchmark::State& state) {
    const swf::Movie* movie = soundMovie();
    if (!movie || !movie->timeline.soundStream) return state.SkipWithError("ffmpeg could not make the movie");
    // Room for 4096 frames of two samples each.
    std::vector<int16_t> out(2 * 4096);
    for (auto _ : state) {
        swf::Mixer mixer;
        swf::StreamFeeder stream(movie->timeline, movie->header.frameRate, mixer);
        stream.start(0);
        // Enough 4096-frame blocks to cover kSeconds at kMixRate; the extra one covers the
        // remainder of the division.
        for (size_t i = 0; i < size_t(kSeconds * swf::kMixRate / 4096) + 1; ++i) {
            stream.fill(8192);
            mixer.mix(out.data(), 4096);
            stream.takeDueFrames();
        }
    }
    // kIsRate divides by the measured time: 60 seconds of sound per iteration, decoded in 0.5 s,
    // shows 120.
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamMp3Minute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_H263Minute320x240(benchmark::State& state) {
    const swf::Movie* movie = videoMovie();
    std::shared_ptr<const swf::VideoStreamDefinition> video;
    if (movie)
        for (const auto& [id, c] : movie->dictionary)
            if (auto* v = std::get_if<std::shared_ptr<const swf::VideoStreamDefinition>>(&c)) video = *v;
    if (!video) return state.SkipWithError("ffmpeg could not make the movie");
    for (auto _ : state) {
        swf::VideoDecoder decoder(video);
        for (const auto& frame : video->frames) benchmark::DoNotOptimize(decoder.frameAt(frame.number));
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_H263Minute320x240)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MixEightEventSounds(benchmark::State& state) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> sample(-12000, 12000);
    // Ten seconds of two-channel samples at kMixRate.
    auto pcm = std::make_shared<swf::PcmBuffer>(size_t(swf::kMixRate) * 2 * 10);
    for (auto& s : *pcm) s = int16_t(sample(rng));
    swf::Mixer mixer;
    for (int i = 0; i < 8; ++i) {
        swf::Mixer::EventParams p;
        // The high loop count keeps all eight sounds playing throughout the measurement.
        p.loops = 65535;
        // Pans step by 12.5 from -50 for the first sound to 37.5 for the eighth.
        p.transform = swf::SoundTransform::fromPan(i * 12.5 - 50, 50);
        // Odd-numbered sounds also get a three-point envelope; even ones play without one.
        if (i % 2) p.envelope = {{0, 0, 32768}, {44100, 32768, 0}, {441000, 16000, 16000}};
        mixer.play(pcm, p);
    }
    std::vector<int16_t> out(2 * 1024);
    for (auto _ : state) mixer.mix(out.data(), 1024);
    // Seconds of sound mixed per second of CPU.
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * 1024 / swf::kMixRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixEightEventSounds);

}  // namespace
