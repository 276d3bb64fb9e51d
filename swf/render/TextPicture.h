#pragma once
// Text laid out for drawing: glyph outlines and rectangles, each with its
// place, grouped into fills of one colour in drawing order. Made once when a
// field's text, format, size or view changes (not on every frame) and filled
// by the scan converter like a shape. Everything is in the picture's own
// twips; `toItem` maps them to the item's space.
// The text layout (swf/text) makes these and the renderer fills them; the type
// lives with the renderer so that text depends on render and never the reverse.

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/core/Geometry.h"

namespace swf {

class StyledText;

struct TextPicture {
    // An outline placed by scaling it, then moving it.
    struct Outline {
        QPainterPath path;  // glyph units, or picture twips when scale is 1 (rectangles, bullets)
        double scale = 1;
        double x = 0, y = 0;
        QRectF box;         // picture twips it covers (for skipping what a band does not show)

        QTransform toPicture() const { return QTransform(scale, 0, 0, scale, x, y); }
    };
    enum class FillKind : uint8_t {
        Outlines,  // the outlines [first, first + count), filled together with the non-zero rule
        Frame,     // a one-device-pixel frame on the outermost pixels of outline `first`'s box
        Caret,     // a one-device-pixel line from the top to the bottom of outline `first`'s box
    };
    struct Fill {
        FillKind kind = FillKind::Outlines;
        Rgba color;             // before the item's colour transform
        bool clipped = false;   // cut to `clip`
        uint32_t first = 0, count = 0;
    };

    QTransform toItem;             // picture twips to the item's (static text's own matrix)
    std::vector<Outline> outlines;
    std::vector<Fill> fills;       // in drawing order
    std::optional<QRectF> clip;    // picture twips clipped fills are cut to (a field's box)
    QRectF bounds;                 // picture twips of everything drawn
    // Edit text: the text shown, with its formats (for readers of the draw
    // list; the renderer never looks at it).
    std::shared_ptr<const StyledText> source;
    // Different for every picture made: an item showing the same stamp as on
    // the last frame draws the same pixels.
    uint64_t stamp = 0;
    int64_t bytes = 0;             // rough memory held (paths shared with glyph caches not counted twice)
};

// Collects the parts of a picture; neighbouring parts of one colour share a fill.
class TextPictureBuilder {
public:
    TextPictureBuilder();
    // `path` scaled by `scale` and moved to (x, y); `pathBox` is its bounding box before that.
    void glyph(const QPainterPath& path, const QRectF& pathBox, double scale, double x, double y, Rgba color,
               bool clipped);
    void rect(const QRectF& r, Rgba color, bool clipped);
    void ellipse(QPointF centre, double radius, Rgba color, bool clipped);
    void frame(const QRectF& r, Rgba color);
    void caret(QPointF top, QPointF bottom, Rgba color);
    void setClip(const QRectF& r) { p_->clip = r; }
    void setToItem(const QTransform& t) { p_->toItem = t; }
    void setSource(std::shared_ptr<const StyledText> s) { p_->source = std::move(s); }
    size_t outlineCount() const { return p_->outlines.size(); }

    std::shared_ptr<const TextPicture> finish();

private:
    void add(TextPicture::Outline outline, TextPicture::FillKind kind, Rgba color, bool clipped);
    std::shared_ptr<TextPicture> p_;
};

}  // namespace swf
