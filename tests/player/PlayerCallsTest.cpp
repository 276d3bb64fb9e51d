// The call interface: identifiers and argument types are a contract with the
// component, and every typed call must reach invoke() with them.

#include <gtest/gtest.h>

#include "player/PlayerCalls.h"
#include "tests/player/RecordingPlayer.h"

namespace {

using player::ArgumentKind;
using player::Operation;

// One row of the expected table: an operation, its dispatch identifier and the kind of argument it
// carries.
struct ExpectedOperation {
    Operation operation;
    player::DispatchId id;
    ArgumentKind argument;
};

TEST(PlayerCalls, TableHoldsTheComponentsIdentifiersAndTypes) {
    const ExpectedOperation expected[] = {
        {Operation::Movie, 102, ArgumentKind::StringByRef},
        {Operation::Play, 112, ArgumentKind::None},
        {Operation::StopPlay, 126, ArgumentKind::None},
        {Operation::Rewind, 116, ArgumentKind::None},
        {Operation::Forward, 115, ArgumentKind::None},
        {Operation::Back, 114, ArgumentKind::None},
        {Operation::Zoom, 118, ArgumentKind::Int32},
        {Operation::ScaleMode, 120, ArgumentKind::Int32},
        {Operation::Quality, 105, ArgumentKind::Int32},
        {Operation::Width, 0x80010005u, ArgumentKind::Float},
        {Operation::Height, 0x80010006u, ArgumentKind::Float},
    };
    // The sizes must match, so an operation added to kOperations without a row here fails the
    // test.
    ASSERT_EQ(std::size(expected), player::kOperations.size());
    for (const auto& e : expected) {
        const auto& info = player::operationInfo(e.operation);
        EXPECT_EQ(info.dispatchId, e.id) << info.name;
        EXPECT_EQ(info.argument, e.argument) << info.name;
        // findOperation is the reverse lookup and must return the very same table entry, not an
        // equal copy.
        EXPECT_EQ(player::findOperation(e.id), &info) << info.name;
    }
    // An identifier not in the table gives nullptr.
    EXPECT_EQ(player::findOperation(999), nullptr);
}

TEST(PlayerCalls, TypedCallsReachInvokeWithTheirIdentifierAndArgument) {
    // The recorder writes each call as its operation name plus its argument. A string by reference
    // gets "&" and quotes, an integer "i32:", a float "f:".
    testsupport::RecordingPlayer recorder;
    QString path = QStringLiteral("/movies/a b.swf");
    recorder.putMovie(path);
    recorder.play();
    recorder.stopPlay();
    recorder.rewind();
    recorder.forward();
    recorder.back();
    recorder.zoom(1);
    recorder.putScaleMode(3);
    recorder.putQuality(5);
    // A float with no fractional part is recorded without one: 8175.0f appears as "f:8175".
    recorder.putWidth(8175.0f);
    recorder.putHeight(5840.0f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                  "Movie &\"/movies/a b.swf\"", "Play", "StopPlay", "Rewind", "Forward", "Back",
                                  "Zoom i32:1", "ScaleMode i32:3", "Quality i32:5", "Width f:8175",
                                  "Height f:5840"}));
}

TEST(PlayerCalls, MoviePassesTheCallersOwnText) {
    struct PathCatcher : testsupport::RecordingPlayer {
        const QString* seen = nullptr;
        // The Movie argument holds a QString pointer. It is caught here and still forwarded to the
        // base, so recording goes on as usual.
        void invoke(player::DispatchId id, const player::Argument& argument) override {
            if (const auto* path = std::get_if<QString*>(&argument)) seen = *path;
            RecordingPlayer::invoke(id, argument);
        }
    } catcher;
    QString path = QStringLiteral("x.swf");
    catcher.putMovie(path);
    // Pointer equality shows the callee gets the caller's own string.
    EXPECT_EQ(catcher.seen, &path);  // by reference, not a copy
}

}  // namespace
