// Text through the real pipeline: a 1280x720 movie holding 240 static texts
// and 160 text fields (embedded and system fonts, some with borders and HTML),
// loaded by the front door and played frame by frame as the window plays it.
// Every frame a script counts up a variable that 40 of the fields show, so
// those change each frame while the rest stay. A second case draws the
// whole stage every frame (into two images in turn, so nothing of the last
// frame is kept), so every text is filled again.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <random>
#include <string>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kStaticTexts = 240, kFields = 160, kCountingFields = 40;
constexpr double kFps = 30;
constexpr uint16_t kFontId = 1;
const std::string kGlyphCodes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";

// A glyph of straight and curved edges with a hole, about as busy as a letter
// (em square of 1024 units, standing on the baseline).
GlyphDesc letterGlyph(char code, int variant) {
    ShapeBuilder s;
    s.setFill1(1);
    if (code == ' ') return GlyphDesc{s, uint16_t(code), 320, {}};
    const int w = 520 + variant % 5 * 40, top = -720 - variant % 3 * 40;
    s.moveTo(0, 0).lineTo(0, top + 200).curveTo(0, top, 200, top).lineTo(w - 200, top)
        .curveTo(w, top, w, top + 200).lineTo(w, 0).lineTo(0, 0);
    // The hole runs the other way round.
    s.moveTo(120, -120).lineTo(w - 120, -120).lineTo(w - 120, top + 220)
        .curveTo(w / 2, top + 120, 120, top + 220).lineTo(120, -120);
    return GlyphDesc{s, uint16_t(code), int16_t(w + 100), {0, w, top, 0}};
}

std::string randomWords(std::mt19937& rng, int length) {
    std::uniform_int_distribution<size_t> pick(0, kGlyphCodes.size() - 1);
    std::string s;
    for (int i = 0; i < length; ++i) s += kGlyphCodes[pick(rng)];
    return s;
}

const Bytes& textMovie() {
    static const Bytes movie = [] {
        std::mt19937 rng(2026);
        std::uniform_int_distribution<int> x(0, kWidth * 20 - 4000), y(400, kHeight * 20 - 400), channel(0, 200);
        MovieBuilder m;
        m.version(8).stageSizePixels(kWidth, kHeight).frameRate(kFps).background({240, 240, 230, 255});
        FontDesc font;
        font.id = kFontId;
        font.name = "Blocky";
        font.hasLayout = true;
        font.ascent = 900;
        font.descent = 220;
        for (size_t i = 0; i < kGlyphCodes.size(); ++i) font.glyphs.push_back(letterGlyph(kGlyphCodes[i], int(i)));
        m.add(defineFont2(font));
        uint16_t id = 2, depth = 1;
        std::vector<Tag> places;
        auto place = [&](uint16_t character) {
            Place p;
            p.depth = depth++;
            p.characterId = character;
            p.matrix = swf::Matrix::translate(x(rng), y(rng));
            places.push_back(placeObject2(p));
        };
        for (int i = 0; i < kStaticTexts; ++i) {
            TextRecordDesc r;
            r.fontId = kFontId;
            r.height = uint16_t(200 + i % 4 * 60);
            r.color = swf::Rgba{uint8_t(channel(rng)), uint8_t(channel(rng)), uint8_t(channel(rng)), 255};
            r.x = 0;
            r.y = 300;
            for (char c : randomWords(rng, 24)) {
                const size_t index = kGlyphCodes.find(c);
                r.glyphs.push_back({uint32_t(index), int32_t(font.glyphs[index].advance * r.height / 1024)});
            }
            m.add(defineText(id, 2, {0, 4000, 0, 400}, {}, {r}));
            place(id++);
        }
        for (int i = 0; i < kFields; ++i) {
            swf::EditTextDefinition e;
            e.id = id;
            e.bounds = {0, 3600, 0, 1000};
            e.multiline = e.wordWrap = true;
            e.hasText = true;
            e.hasTextColor = true;
            e.textColor = swf::Rgba{uint8_t(channel(rng)), 0, uint8_t(channel(rng)), 255};
            e.fontHeight = 240;
            e.border = i % 4 == 0;
            if (i % 3 != 0) {  // a third use the system font
                e.hasFont = e.useOutlines = true;
                e.fontId = kFontId;
            }
            if (i % 5 == 1) {
                e.html = true;
                e.initialText = "<p>" + randomWords(rng, 12) + " <b>" + randomWords(rng, 10) + "</b> <font color=\"#FF0000\">" +
                                randomWords(rng, 12) + "</font></p>";
            } else {
                e.initialText = randomWords(rng, 40);
            }
            if (i < kCountingFields) e.variableName = "n";
            m.add(defineEditText(e));
            place(id++);
        }
        for (Tag& t : places) m.add(std::move(t));
        // Two frames, each counting `n` up (from 0: undefined | 0): the movie
        // loops, so every frame shows a new number.
        ActionAssembler count(8);
        count.push("n", "n").getVariable().push(0).op(swf::avm1::Op::BitOr).push(1).op(swf::avm1::Op::Add2).setVariable();
        m.add(doAction(count.bytes()));
        m.add(showFrame());
        m.add(doAction(count.bytes()));
        m.add(showFrame());
        return m.build(swf::Compression::Zlib);
    }();
    return movie;
}

// The player draws system fonts only with an application object.
void ensureApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvi_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Frames advanced one interval at a time and drawn into the same image, as
// the window does; `whole` draws all of every frame.
void playText(benchmark::State& state, bool whole) {
    ensureApplication();
    swf::MoviePlayer player;
    if (!player.loadBytes(textMovie()).ok()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    QImage images[2] = {QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied),
                        QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)};
    using Clock = swf::MoviePlayer::Clock;
    const Clock::time_point start{};
    player.play(start);
    player.render(images[0]);
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        player.advance(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame / kFps)));
        QImage& image = images[whole ? frame % 2 : 0];
        player.render(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_TextFieldsCounting720p(benchmark::State& state) { playText(state, false); }
BENCHMARK(BM_TextFieldsCounting720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_TextFieldsWholeFrame720p(benchmark::State& state) { playText(state, true); }
BENCHMARK(BM_TextFieldsWholeFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
