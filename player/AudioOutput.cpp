/*
 * Feeds the shared mixer to the default output device from a thread of its own. start() creates
 * the Thread, whose run() builds a QAudioSink and a read-only MixerDevice that the sink pulls
 * from; each pull mixes straight into the sink's buffer and reports how much audio is still queued
 * as the mixer's output latency. A quarter-second timer suspends the sink while the mixer is
 * inactive and blocks the thread until it becomes active again. stop() flags the thread, waits for
 * it to finish, then clears the latency.
 */
#include "player/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <chrono>

#include "swf/sound/Mixer.h"

namespace player {

namespace {

// What the sink reads: the mixer, pulled a period at a time.
class MixerDevice : public QIODevice {
public:
    // Takes the sink pointer by reference, so that run() nulling it is seen on the next read.
    MixerDevice(swf::Mixer& mixer, QAudioSink*& sink) : mixer_(mixer), sink_(sink) {}

protected:
    // Only whole frames are mixed and returned. If kMixChannels is 2, a frame is 4 bytes, so a
    // request of 4098 bytes yields 1024 frames and 4096 bytes.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frameBytes = swf::kMixChannels * 2;
        const size_t frames = size_t(maxSize / frameBytes);
        if (sink_) {
            // What the device still holds is not heard yet: the stream clock allows for it.
            const qint64 held = sink_->bufferSize() - sink_->bytesFree();
            mixer_.setOutputLatency(size_t(std::max<qint64>(held, 0) / frameBytes));
        }
        mixer_.mix(reinterpret_cast<int16_t*>(data), frames);
        return qint64(frames) * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 bytesAvailable() const override { return 1 << 16; }  // always something: silence when idle

private:
    swf::Mixer& mixer_;
    QAudioSink*& sink_;
};

}  // namespace

class AudioOutput::Thread : public QThread {
public:
    Thread(std::shared_ptr<swf::Mixer> mixer, QAudioDevice device)
        : mixer_(std::move(mixer)), device_(std::move(device)) {}

    void requestEnd() {
        ending_ = true;
        quit();
    }

protected:
    void run() override {
        QAudioFormat format;
        format.setSampleRate(swf::kMixRate);
        format.setChannelCount(swf::kMixChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        QAudioSink sink(device_, format);
        // Buffer size in bytes for kBufferMs of 16-bit audio. At 44100 Hz stereo this would be
        // 44100 * 2 * 2 * 100 / 1000 = 17640.
        sink.setBufferSize(swf::kMixRate * swf::kMixChannels * 2 * kBufferMs / 1000);
        QAudioSink* sinkPtr = &sink;
        MixerDevice source(*mixer_, sinkPtr);
        source.open(QIODevice::ReadOnly);
        sink.start(&source);
        // Every quarter of a second: with nothing to play, suspend the sink and
        // sleep until a sound starts (the event loop waits meanwhile).
        QTimer idleCheck;
        QObject::connect(&idleCheck, &QTimer::timeout, [&] {
            if (mixer_->active()) return;
            sink.suspend();
            // The wait blocks this thread's event loop. The 500 ms timeout lets a requestEnd() be
            // noticed, after which exec() sees the quit and returns.
            while (!ending_ && !mixer_->waitActive(std::chrono::milliseconds(500))) {}
            if (!ending_) sink.resume();
        });
        idleCheck.start(250);
        exec();
        // Nulled before the sink stops, so no read after this point queries it.
        sinkPtr = nullptr;
        sink.stop();
    }

private:
    std::shared_ptr<swf::Mixer> mixer_;
    QAudioDevice device_;
    // Written by requestEnd() from another thread and read inside the idle wait.
    std::atomic<bool> ending_{false};
};

AudioOutput::AudioOutput(std::shared_ptr<swf::Mixer> mixer) : mixer_(std::move(mixer)) {}

AudioOutput::~AudioOutput() { stop(); }

bool AudioOutput::start() {
    // Repeated calls while running succeed without creating a second thread.
    if (thread_) return true;
    if (qEnvironmentVariableIsSet("QUORVI_NO_AUDIO")) return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    thread_ = std::make_unique<Thread>(mixer_, device);
    thread_->start();
    return true;
}

void AudioOutput::stop() {
    if (!thread_) return;
    thread_->requestEnd();
    thread_->wait();
    thread_.reset();
    // With no device buffer left, nothing holds audio back.
    mixer_->setOutputLatency(0);
}

}  // namespace player
