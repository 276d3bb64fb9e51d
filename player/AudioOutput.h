#pragma once
// Plays the engine's mixer through the default audio device with Qt
// Multimedia's QAudioSink, on a thread of its own with a buffer of about
// 100 ms. While nothing plays the sink is suspended and the thread sleeps.
// Without a device, start() says so and the player keeps its silent clock.

#include <QThread>
#include <atomic>
#include <memory>

namespace swf {
class Mixer;
}

namespace player {

class AudioOutput {
public:
    static constexpr int kBufferMs = 100;

    explicit AudioOutput(std::shared_ptr<swf::Mixer> mixer);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output device; false when there is none (or the
    // environment variable QUORVI_NO_AUDIO is set).
    bool start();
    void stop();
    bool running() const { return thread_ != nullptr; }

private:
    class Thread;
    std::shared_ptr<swf::Mixer> mixer_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace player
