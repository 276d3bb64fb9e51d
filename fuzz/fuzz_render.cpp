// Loads arbitrary bytes as a movie, plays a few frames and draws them small:
// exercises the loader, the display list, bitmap decoding, the scripts and the
// renderer. Scripts get short limits, as in fuzz_avm1: with the player's
// own (15 s a frame) every looping script would read as a fuzzer timeout and
// hide the real ones.
#include <QImage>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/playback/MoviePlayer.h"
#include "swf/avm1/Vm.h"
#include "tests/support/ScriptFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::LoadOptions options;
    options.maxDecompressedBytes = 16 * 1024 * 1024;
    swf::MoviePlayer player;
    player.setScriptLimits(swftest::fuzzScriptLimits());
    player.setDiagnosticSink([](std::string_view) {});  // printing each one would slow the runs
    if (!player.loadBytes(std::span<const uint8_t>(data, size), options).ok()) return 0;
    QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < 3; ++frame) {
        player.render(target, 1.0);
        player.playFrames(1);
    }
    player.back();
    player.render(target, 1.0);
    return 0;
}
