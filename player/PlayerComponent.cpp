/*
 * Implements the typed host calls by routing each one through the operation table. call() looks up
 * the operation's entry, checks that the argument's variant alternative matches the kind the table
 * expects, and passes the entry's dispatch identifier to the subclass's invoke().
 */
#include "player/PlayerComponent.h"

#include <stdexcept>

namespace player {

ArgumentKind argumentKind(const Argument& argument) {
    // Indices follow the order of the Argument variant's alternatives; index 0, the monostate,
    // means no argument.
    switch (argument.index()) {
    case 1: return ArgumentKind::StringByRef;
    case 2: return ArgumentKind::Int32;
    case 3: return ArgumentKind::Float;
    default: return ArgumentKind::None;
    }
}

PlayerComponent::~PlayerComponent() = default;

void PlayerComponent::call(Operation op, const Argument& argument) {
    const OperationInfo& info = operationInfo(op);
    // A mismatch is a programming error in this file, not a user-facing one.
    if (argumentKind(argument) != info.argument)
        throw std::logic_error("player call with the wrong argument type");
    // Through this path, invoke() receives only table identifiers with matching argument kinds.
    invoke(info.dispatchId, argument);
}

// Only the address of path is passed, so the string must stay alive until invoke() returns.
void PlayerComponent::putMovie(QString& path) { call(Operation::Movie, &path); }
void PlayerComponent::play() { call(Operation::Play, {}); }
void PlayerComponent::stopPlay() { call(Operation::StopPlay, {}); }
void PlayerComponent::rewind() { call(Operation::Rewind, {}); }
void PlayerComponent::forward() { call(Operation::Forward, {}); }
void PlayerComponent::back() { call(Operation::Back, {}); }
void PlayerComponent::zoom(std::int32_t factor) { call(Operation::Zoom, factor); }
void PlayerComponent::putScaleMode(std::int32_t mode) { call(Operation::ScaleMode, mode); }
void PlayerComponent::putQuality(std::int32_t level) { call(Operation::Quality, level); }
void PlayerComponent::putWidth(float twips) { call(Operation::Width, twips); }
void PlayerComponent::putHeight(float twips) { call(Operation::Height, twips); }

}  // namespace player
