#include "swf/timeline/Placement.h"

#include <variant>

namespace swf {

bool isPlaceable(const Character& character) {
    // Fonts are only referenced by text; everything else can be placed.
    return !std::holds_alternative<std::shared_ptr<const FontDefinition>>(character);
}

namespace {

bool characterUsable(const Movie& movie, uint16_t id) {
    const Character* c = movie.find(id);
    return c && isPlaceable(*c);
}

// Copies the properties the command carries; the rest stays as in `p`.
void applyProperties(const PlaceCommand& cmd, Placement& p) {
    if (cmd.matrix) p.matrix = *cmd.matrix;
    if (cmd.colorTransform) p.colorTransform = *cmd.colorTransform;
    if (cmd.ratio) p.ratio = *cmd.ratio;
    if (cmd.clipDepth) p.clipDepth = *cmd.clipDepth;
    if (cmd.visible) p.visible = *cmd.visible;
    if (cmd.blendMode) p.blendMode = *cmd.blendMode;
    if (cmd.filters) p.filters = *cmd.filters;
    if (cmd.cacheAsBitmap) p.cacheAsBitmap = *cmd.cacheAsBitmap;
    if (cmd.opaqueBackground) p.opaqueBackground = *cmd.opaqueBackground;
    if (cmd.name) p.name = *cmd.name;
    if (!cmd.clipActions.empty()) p.clipActions = &cmd.clipActions;
}

}  // namespace

PlaceEffect resolvePlace(const Movie& movie, const PlaceCommand& cmd, const Placement* existing,
                         uint32_t frame, Placement& result) {
    if (cmd.characterId && !characterUsable(movie, *cmd.characterId)) return PlaceEffect::Ignore;

    if (cmd.move && existing) {
        result = *existing;
        applyProperties(cmd, result);
        // A different character at the depth is a new object that inherits the
        // old one's properties; naming the same character again only modifies.
        if (cmd.characterId && *cmd.characterId != existing->characterId) {
            result.characterId = *cmd.characterId;
            result.placedFrame = frame;
            return PlaceEffect::Create;
        }
        return PlaceEffect::Update;
    }

    // A fresh placement. Without a character there is nothing to place (a move
    // of an empty depth included). An occupied depth is replaced, which covers
    // PlaceObject (v1) and the lenient reading of PlaceObject2 without move.
    if (!cmd.characterId) return PlaceEffect::Ignore;
    result = Placement{};
    result.characterId = *cmd.characterId;
    result.placedFrame = frame;
    applyProperties(cmd, result);
    return PlaceEffect::Create;
}

void applyFrameToPlacements(const Movie& movie, const Frame& frame, uint32_t frameIndex,
                            PlacementMap& placements) {
    for (const FrameCommand& command : frame.commands) {
        if (const auto* place = std::get_if<PlaceCommand>(&command)) {
            auto it = placements.find(place->depth);
            Placement next;
            PlaceEffect effect = resolvePlace(movie, *place,
                                              it == placements.end() ? nullptr : &it->second,
                                              frameIndex, next);
            if (effect == PlaceEffect::Ignore) continue;
            if (it == placements.end())
                placements.emplace(place->depth, std::move(next));
            else
                it->second = std::move(next);
        } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
            placements.erase(remove->depth);
        }
    }
}

}  // namespace swf
