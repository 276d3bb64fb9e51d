#include "swf/render/TextPicture.h"

#include <atomic>

namespace swf {
namespace {

std::atomic<uint64_t> nextStamp{1};
// Outlines beyond this many are left out of a picture (hostile text; a field
// holds at most 64K characters anyway).
constexpr size_t kMaxOutlines = 64 * 1024;

// Memory of a path's points (its data is shared with the cache it came from,
// but a picture may be the last one holding it).
int64_t pathBytes(const QPainterPath& path) { return int64_t(path.elementCount()) * 24; }

}  // namespace

TextPictureBuilder::TextPictureBuilder() : p_(std::make_shared<TextPicture>()) {}

void TextPictureBuilder::add(TextPicture::Outline outline, TextPicture::FillKind kind, Rgba color, bool clipped) {
    TextPicture& p = *p_;
    // What the clip cuts away entirely is not kept (a long line in a narrow field).
    if (clipped && p.clip && kind == TextPicture::FillKind::Outlines && !outline.box.intersects(*p.clip)) return;
    if (p.outlines.size() >= kMaxOutlines) return;
    p.bounds |= outline.box;
    p.bytes += int64_t(sizeof(TextPicture::Outline));
    const uint32_t index = uint32_t(p.outlines.size());
    p.outlines.push_back(std::move(outline));
    if (kind == TextPicture::FillKind::Outlines && !p.fills.empty()) {
        TextPicture::Fill& last = p.fills.back();
        if (last.kind == kind && last.color == color && last.clipped == clipped && last.first + last.count == index) {
            ++last.count;
            return;
        }
    }
    p.fills.push_back({kind, color, clipped, index, 1});
    p.bytes += int64_t(sizeof(TextPicture::Fill));
}

void TextPictureBuilder::glyph(const QPainterPath& path, const QRectF& pathBox, double scale, double x, double y,
                               Rgba color, bool clipped) {
    if (path.isEmpty() || !(scale > 0)) return;
    const QRectF box(x + pathBox.left() * scale, y + pathBox.top() * scale, pathBox.width() * scale,
                     pathBox.height() * scale);
    add({path, scale, x, y, box}, TextPicture::FillKind::Outlines, color, clipped);
}

void TextPictureBuilder::rect(const QRectF& r, Rgba color, bool clipped) {
    if (r.isEmpty()) return;
    QPainterPath path;
    path.addRect(r);
    p_->bytes += pathBytes(path);
    add({path, 1, 0, 0, r}, TextPicture::FillKind::Outlines, color, clipped);
}

void TextPictureBuilder::ellipse(QPointF centre, double radius, Rgba color, bool clipped) {
    if (!(radius > 0)) return;
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    p_->bytes += pathBytes(path);
    add({path, 1, 0, 0, path.boundingRect()}, TextPicture::FillKind::Outlines, color, clipped);
}

void TextPictureBuilder::frame(const QRectF& r, Rgba color) {
    add({{}, 1, 0, 0, r}, TextPicture::FillKind::Frame, color, false);
}

void TextPictureBuilder::caret(QPointF top, QPointF bottom, Rgba color) {
    add({{}, 1, 0, 0, QRectF(top, bottom)}, TextPicture::FillKind::Caret, color, true);
}

std::shared_ptr<const TextPicture> TextPictureBuilder::finish() {
    p_->stamp = nextStamp.fetch_add(1, std::memory_order_relaxed);
    p_->bytes += int64_t(sizeof(TextPicture));
    std::shared_ptr<const TextPicture> out = std::move(p_);
    p_ = std::make_shared<TextPicture>();
    return out;
}

}  // namespace swf
