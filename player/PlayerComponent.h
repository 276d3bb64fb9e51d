#pragma once
// What the main window requires of the movie-player component it hosts. The
// window calls it only through the typed calls below, which all go through the
// dispatch table (PlayerCalls.h) and end in invoke(); a test substitutes a
// recorder for the real component by implementing invoke().

#include <QString>
#include <cstdint>
#include <functional>

#include "player/PlayerCalls.h"

class QWidget;

namespace player {

class PlayerComponent {
public:
    virtual ~PlayerComponent();

    // The component's window, placed by the host at 0,0 of its client area.
    virtual QWidget* widget() = 0;

    // Receives one call by dispatch identifier. The argument has the kind the
    // table gives for that identifier. Must accept every call whether or not a
    // movie is loaded.
    virtual void invoke(DispatchId id, const Argument& argument) = 0;

    // Typed calls, in the host's vocabulary.
    void putMovie(QString& path);
    void play();
    void stopPlay();
    void rewind();
    void forward();
    void back();
    void zoom(std::int32_t factor);
    void putScaleMode(std::int32_t mode);
    void putQuality(std::int32_t level);
    void putWidth(float twips);
    void putHeight(float twips);

private:
    void call(Operation op, const Argument& argument);
};

// Makes the component for a main window; it is created as a child of `parent`.
using PlayerFactory = std::function<PlayerComponent*(QWidget* parent)>;

}  // namespace player
