#pragma once
// A stand-in player component that records every call it receives, so tests
// can assert the exact sequence the window makes. Each call is described as
// text with its argument type: "Movie &\"path\"", "Play", "Zoom i32:1",
// "Width f:8175". Width and Height also size its window, as a site does.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "player/PlayerComponent.h"
#include "player/Twips.h"

namespace testsupport {

class RecordingPlayer : public QWidget, public player::PlayerComponent {
public:
    explicit RecordingPlayer(QWidget* parent = nullptr) : QWidget(parent) {}

    QWidget* widget() override { return this; }

    void invoke(player::DispatchId id, const player::Argument& argument) override {
        const player::OperationInfo* info = player::findOperation(id);
        std::string text = info ? std::string(info->name) : "dispid " + std::to_string(id);
        if (const auto* path = std::get_if<QString*>(&argument))
            text += " &\"" + (*path)->toStdString() + "\"";
        else if (const auto* number = std::get_if<std::int32_t>(&argument))
            text += " i32:" + std::to_string(*number);
        else if (const auto* size = std::get_if<float>(&argument))
            text += " f:" + QString::number(static_cast<double>(*size)).toStdString();
        calls.push_back(text);
        // The site sizes the component's window, as the real one does.
        if (id == player::kSiteWidth) resize(player::twipsToPixels(std::get<float>(argument)), height());
        if (id == player::kSiteHeight) resize(width(), player::twipsToPixels(std::get<float>(argument)));
    }

    std::vector<std::string> calls;
};

// A factory for FrmChief that keeps a pointer to the recorder it made.
inline player::PlayerFactory recordingFactory(RecordingPlayer** made) {
    return [made](QWidget* parent) -> player::PlayerComponent* {
        *made = new RecordingPlayer(parent);
        return *made;
    };
}

}  // namespace testsupport
