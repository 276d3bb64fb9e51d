// Sound: what reaches the sound stage, the mix kept per clip, completion and loads.

#include "swf/avm1/builtins/InputEvents.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

// Records calls; knows one exported sound and one file.
class RecordingSoundHost : public SilentSoundHost {
public:
    // Only "bell" is known, with 1500.7 ms; the test reads duration 1500, so the fraction is
    // dropped.
    std::optional<double> exportedSound(std::string_view name, const swf::Movie*) override {
        return name == "bell" ? std::optional<double>(1500.7) : std::nullopt;
    }
    // Each load is logged, with " streaming" added when requested; only "music.mp3" loads, with a
    // length of 60000 ms.
    std::optional<double> loadLocalSound(uint32_t, std::string_view url, bool streaming) override {
        calls.push_back(std::string("load ") + std::string(url) + (streaming ? " streaming" : ""));
        return url == "music.mp3" ? std::optional<double>(60000) : std::nullopt;
    }
    // The channel is kept so a test can report that playback completed; the offset is logged as a
    // whole number.
    void start(uint32_t channel, ClipHandle target, std::string_view name, double offset, int loops,
               const swf::Movie*) override {
        lastChannel = channel;
        calls.push_back("start " + std::string(name) + " clip" + std::to_string(target.id) + " at " +
                        std::to_string(static_cast<int>(offset)) + " x" + std::to_string(loops));
    }
    void stop(ClipHandle target, std::string_view name, const swf::Movie*) override {
        calls.push_back("stop '" + std::string(name) + "' clip" + std::to_string(target.id));
    }
    // A fixed 250.9 ms, read back by scripts as position 250.
    double positionMs(uint32_t) override { return 250.9; }
    std::vector<std::string> calls;
    uint32_t lastChannel = 0;
};

class SoundTest : public ClassTest {
protected:
    // Sound calls reach the recorder; box is the child clip, which appears as clip2 in the log.
    SoundTest() { vm.sound = &sounds; }
    Value box() { return Value::object(vm.clipObject(BuiltinsTestHost::kChild)); }
    RecordingSoundHost sounds;
};

TEST_F(SoundTest, AttachStartStop) {
    Value s = make("Sound", {box()});
    // Starting with nothing attached, or after attaching an unknown name, makes no host call and
    // leaves duration undefined.
    call(s, "start");  // nothing attached: nothing to play
    call(s, "attachSound", {str("missing")});
    call(s, "start");
    EXPECT_TRUE(sounds.calls.empty());
    EXPECT_TRUE(get(s, "duration").isUndefined());
    call(s, "attachSound", {str("bell")});
    EXPECT_EQ(vm.toNumber(get(s, "duration")), 1500);
    // An offset of 2 and 3 loops are passed through as given.
    call(s, "start", {num(2), num(3)});
    call(s, "start", {num(-1), num(0)});  // nonsense offset and loops: from the start, once
    call(s, "stop", {str("bell")});
    // Stopping with no name passes an empty name, logged as ''.
    call(s, "stop");
    EXPECT_EQ(sounds.calls, (Lines{"start bell clip2 at 2 x3", "start bell clip2 at 0 x1", "stop 'bell' clip2",
                                   "stop '' clip2"}));
    EXPECT_EQ(vm.toNumber(get(s, "position")), 250);
}

TEST_F(SoundTest, VolumeAndPanBelongToTheTargetClip) {
    // a and b target the same clip; movie has no target, so it uses the movie's own mix, which
    // starts at volume 100.
    Value a = make("Sound", {box()}), b = make("Sound", {box()}), movie = make("Sound");
    // 40.7 is stored as 40, and b reads the same value.
    call(a, "setVolume", {num(40.7)});
    EXPECT_EQ(vm.toNumber(call(b, "getVolume")), 40);   // same clip, same mix
    EXPECT_EQ(vm.toNumber(call(movie, "getVolume")), 100);
    struct Case { double pan; double ll, rr; };
    // A negative pan keeps ll at 100 and gives rr = 100 + pan, for example −30 → 70. A positive
    // pan keeps rr at 100 and gives ll = 100 − pan, for example 60 → 40. 500 is clamped to 100, so
    // ll is 0.
    const Case cases[] = {{-100, 100, 0}, {-30, 100, 70}, {0, 100, 100}, {60, 40, 100}, {500, 0, 100}};
    for (const Case& c : cases) {
        call(a, "setPan", {num(c.pan)});
        Value t = call(a, "getTransform");
        EXPECT_EQ(vm.toNumber(get(t, "ll")), c.ll) << c.pan;
        EXPECT_EQ(vm.toNumber(get(t, "rr")), c.rr) << c.pan;
        EXPECT_EQ(vm.toNumber(call(b, "getPan")), std::clamp(c.pan, -100.0, 100.0)) << c.pan;
    }
    Value mix = Value::object(vm.newObject());
    set(mix, "lr", num(100));
    set(mix, "ll", num(0));
    // Only lr and ll are given; the other channels keep their previous values.
    call(movie, "setTransform", {mix});
    Value t = call(movie, "getTransform");
    EXPECT_EQ(vm.toNumber(get(t, "lr")), 100);
    EXPECT_EQ(vm.toNumber(get(t, "ll")), 0);
    EXPECT_EQ(vm.toNumber(get(t, "rr")), 100);  // not given: unchanged
    EXPECT_EQ(vm.toNumber(call(a, "getVolume")), 40);  // the clip's mix is separate from the movie's
}

// The sound's root is removed and a collection runs; the playing sound must still receive
// completion. Two completions for one channel produce a single onSoundComplete.
TEST_F(SoundTest, CompletionCallsOnSoundCompleteOnce) {
    Value s = make("Sound");
    handle(s, "onSoundComplete", "done");
    call(s, "attachSound", {str("bell")});
    call(s, "start");
    uint32_t channel = sounds.lastChannel;
    vm.extraRoots.erase(std::find_if(vm.extraRoots.begin(), vm.extraRoots.end(),
                                     [&](Value v) { return vm.strictEquals(v, s); }));
    vm.collectGarbage();  // a playing sound stays alive without references
    soundCompleted(vm, channel);
    soundCompleted(vm, channel);
    EXPECT_EQ(host.traces, Lines{"done:"});
}

// Neither load reports until the next tick. The streaming load that succeeds starts playing at
// once on the movie (clip0, no name); the missing one only reports false.
TEST_F(SoundTest, LoadSoundReportsThroughOnLoad) {
    Value ok = make("Sound"), missing = make("Sound");
    handle(ok, "onLoad", "ok");
    handle(missing, "onLoad", "missing");
    call(ok, "loadSound", {str("music.mp3"), Value::boolean(true)});
    call(missing, "loadSound", {str("none.mp3"), Value::boolean(false)});
    EXPECT_TRUE(host.traces.empty());
    tick();
    EXPECT_EQ(host.traces, (Lines{"ok:true", "missing:false"}));
    EXPECT_EQ(sounds.calls, (Lines{"load music.mp3 streaming", "start  clip0 at 0 x1", "load none.mp3"}));
    EXPECT_EQ(vm.toNumber(get(ok, "duration")), 60000);
}

// With the VM's silent host the mix is still stored, but no sound is known, so duration stays
// undefined.
TEST_F(SoundTest, TheSilentHostKeepsTheMix) {
    vm.sound = &vm.silentSound;
    Value s = make("Sound");
    call(s, "setVolume", {num(20)});
    call(s, "attachSound", {str("anything")});
    call(s, "start");
    EXPECT_EQ(vm.toNumber(call(s, "getVolume")), 20);
    EXPECT_TRUE(get(s, "duration").isUndefined());
}

}  // namespace
}  // namespace swftest
