/*
 * Every definition goes into one mutable Movie's dictionary, keyed by character id, so a later
 * call with the same id replaces the earlier one. frames() sets the main timeline. build() hands
 * back that same Movie, so calls made on the builder afterwards still change it. The command
 * helpers fill in only the PlaceCommand or RemoveCommand fields a test names and leave the rest at
 * their defaults. The draw helpers each build a fresh DrawList from a MovieInstance and either
 * return it or turn it into words that tests compare as plain vectors.
 */
#pragma once
// Small helpers that build swf::Movie values in memory for the display list
// tests: characters, frames of commands, and a readable view of a DrawList.

#include <memory>
#include <string>
#include <vector>

#include "swf/core/Movie.h"
#include <QString>

#include "swf/render/DrawList.h"
#include "swf/text/StyledText.h"
#include "swf/render/TextPicture.h"
#include "swf/timeline/MovieInstance.h"

namespace timelinetest {

using namespace swf;

// Only depth, character and matrix are set, so the placement has no name, colour transform or clip
// depth unless a test adds one afterwards, as namedPlace and mask do.
inline PlaceCommand place(uint16_t depth, uint16_t id, Matrix matrix = {}) {
    PlaceCommand c;
    c.depth = depth;
    c.characterId = id;
    c.matrix = matrix;
    return c;
}

// PlaceObject2 with the move flag and no character: modifies the object at `depth`.
inline PlaceCommand modify(uint16_t depth) {
    PlaceCommand c;
    c.depth = depth;
    c.move = true;
    return c;
}

// Built on modify, so it changes only the transform of whatever already sits at the depth and
// places no new character.
inline PlaceCommand moveTo(uint16_t depth, Matrix matrix) {
    PlaceCommand c = modify(depth);
    c.matrix = matrix;
    return c;
}

// A clip depth makes the placed object a mask; in SWF it masks the objects above it up to and
// including clipDepth.
inline PlaceCommand mask(uint16_t depth, uint16_t id, uint16_t clipDepth) {
    PlaceCommand c = place(depth, id);
    c.clipDepth = clipDepth;
    return c;
}

// Only the depth is given; the second field is left empty.
inline RemoveCommand removeAt(uint16_t depth) { return RemoveCommand{depth, std::nullopt}; }

inline StartSoundCommand startSound(uint16_t id) { return StartSoundCommand{id, {}}; }

// The frame has commands only and no action blocks; tests that need actions push them onto
// f.actions afterwards.
inline Frame frame(std::vector<FrameCommand> commands = {}) {
    Frame f;
    f.commands = std::move(commands);
    return f;
}

// Every shape is a 200 by 200 box from the origin with matching edge bounds and one empty style
// table, so shapes differ only by id.
inline std::shared_ptr<const ShapeDefinition> makeShape(uint16_t id) {
    auto s = std::make_shared<ShapeDefinition>();
    s->id = id;
    s->bounds = {0, 200, 0, 200};
    s->edgeBounds = s->bounds;
    s->styleTables.resize(1);
    return s;
}

// Each method returns *this so calls chain, and the order of calls does not matter except that a
// repeated id keeps the last definition.
class MovieBuilder {
public:
    MovieBuilder() : movie_(std::make_shared<Movie>()) {}

    MovieBuilder& shape(uint16_t id) {
        movie_->dictionary[id] = makeShape(id);
        return *this;
    }
    MovieBuilder& sprite(uint16_t id, std::vector<Frame> frames) {
        auto s = std::make_shared<SpriteDefinition>();
        s->id = id;
        // The header count follows the number of frames given; the cast keeps only the low 16
        // bits, so more than 65535 frames would wrap.
        s->headerFrameCount = static_cast<uint16_t>(frames.size());
        s->timeline.frames = std::move(frames);
        movie_->dictionary[id] = std::shared_ptr<const SpriteDefinition>(s);
        return *this;
    }
    // One straight edge from (0,0) to (startX,0) at ratio 0 and (endX,0) at ratio 1.
    MovieBuilder& morph(uint16_t id, double startX, double endX) {
        auto m = std::make_shared<MorphShapeDefinition>();
        m->id = id;
        // Bounds take startX and endX truncated toward zero, while the edges keep the exact
        // doubles.
        m->startBounds = {0, static_cast<int32_t>(startX), 0, 0};
        m->endBounds = {0, static_cast<int32_t>(endX), 0, 0};
        FillStyle fill;
        m->startStyles.fills = {fill};
        m->endStyles.fills = {fill};
        StyledPath path;
        // The path fills with style 1, the single fill style set on both ends.
        path.fill1 = 1;
        path.edges = {Edge{{0, 0}, {}, {startX, 0}, false}};
        m->startPaths = {path};
        path.edges = {Edge{{0, 0}, {}, {endX, 0}, false}};
        m->endPaths = {path};
        movie_->dictionary[id] = std::shared_ptr<const MorphShapeDefinition>(m);
        return *this;
    }
    MovieBuilder& text(uint16_t id) {
        auto t = std::make_shared<TextDefinition>();
        t->id = id;
        movie_->dictionary[id] = std::shared_ptr<const TextDefinition>(t);
        return *this;
    }
    MovieBuilder& editText(uint16_t id, std::string initial) {
        auto t = std::make_shared<EditTextDefinition>();
        t->id = id;
        // hasText is set so the definition's initialText is what a fresh instance shows, as in
        // "E5:initial".
        t->hasText = true;
        t->initialText = std::move(initial);
        movie_->dictionary[id] = std::shared_ptr<const EditTextDefinition>(t);
        return *this;
    }
    MovieBuilder& bitmap(uint16_t id) {
        auto b = std::make_shared<BitmapDefinition>();
        b->id = id;
        movie_->dictionary[id] = std::shared_ptr<const BitmapDefinition>(b);
        return *this;
    }
    MovieBuilder& font(uint16_t id) {
        auto f = std::make_shared<FontDefinition>();
        f->id = id;
        movie_->dictionary[id] = std::shared_ptr<const FontDefinition>(f);
        return *this;
    }
    MovieBuilder& frames(std::vector<Frame> frames) {
        movie_->timeline.frames = std::move(frames);
        return *this;
    }
    // The builder's own pointer is returned, not a copy, which is why tests can const_pointer_cast
    // it and edit exports or the dictionary before making an instance.
    std::shared_ptr<const Movie> build() { return movie_; }

private:
    std::shared_ptr<Movie> movie_;
};

// The text an edit text item shows (UTF-8), as its picture was laid out from.
inline std::string shownText(const DrawItem& item) {
    // Items without a laid-out picture, or a picture without source text, give an empty string, so
    // they read as "E<id>:".
    if (!item.textPicture || !item.textPicture->source) return {};
    const std::u16string& t = item.textPicture->source->text();
    // The UTF-16 text is converted through Qt, so non-ASCII content comes out as UTF-8 bytes.
    return QString::fromUtf16(t.data(), qsizetype(t.size())).toStdString();
}

// One word per item: "S<id>" shape, "T<id>" text, "E<id>:<content>" edit
// text, "V<id>" video, "[" begin mask, "|" end of mask shapes, "]" pop mask.
// text, "[" begin mask, "|" end of mask shapes, "]" pop mask, "<" ">" a layer.
inline std::vector<std::string> describe(const DrawList& list) {
    std::vector<std::string> words;
    for (const DrawItem& item : list.items) {
        switch (item.kind) {
        case DrawItem::Kind::Shape: words.push_back("S" + std::to_string(item.shape->id)); break;
        case DrawItem::Kind::Text: words.push_back("T" + std::to_string(item.text->id)); break;
        case DrawItem::Kind::EditText:
            words.push_back("E" + std::to_string(item.editText->id) + ":" + shownText(item));
            break;
        case DrawItem::Kind::BeginMask: words.push_back("["); break;
        case DrawItem::Kind::EndMaskShapes: words.push_back("|"); break;
        case DrawItem::Kind::PopMask: words.push_back("]"); break;
        case DrawItem::Kind::Video: words.push_back("V" + std::to_string(item.video->id)); break;
        case DrawItem::Kind::BeginLayer: words.push_back("<"); break;
        case DrawItem::Kind::EndLayer: words.push_back(">"); break;
        }
    }
    return words;
}

// Both draw and drawList start from an empty DrawList, so nothing carries over between calls.
inline std::vector<std::string> draw(MovieInstance& instance) {
    DrawList list;
    instance.buildDrawList(list);
    return describe(list);
}

inline DrawList drawList(MovieInstance& instance) {
    DrawList list;
    instance.buildDrawList(list);
    return list;
}

// Everything a renderer sees of an item, for whole-list comparisons.
inline bool sameItems(const DrawList& a, const DrawList& b) {
    if (a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const DrawItem& x = a.items[i];
        const DrawItem& y = b.items[i];
        // Definitions are compared by pointer, so two equal definitions that are separate objects
        // count as different, while text is compared by the shown string and not by picture
        // identity.
        if (x.kind != y.kind || !(x.matrix == y.matrix) || !(x.colorTransform == y.colorTransform) ||
            x.shape != y.shape || x.text != y.text || x.editText != y.editText ||
            shownText(x) != shownText(y))
            return false;
    }
    return true;
}

}  // namespace timelinetest
