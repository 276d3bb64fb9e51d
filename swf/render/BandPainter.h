#pragma once
// Draws a planned frame within one clip rectangle (a horizontal band, or a
// changed area): masks become coverage buffers over the area they cover,
// layers become buffers handed to the compositor; shapes, text and video all
// go through the scan converter, reading only what the plan prepared. Several BandPainters may
// work on disjoint clips of one target at once.

#include <QImage>
#include <QRect>

#include "swf/core/Movie.h"
#include "swf/render/FramePlan.h"
#include "swf/render/Layer.h"
#include "swf/render/ScanConverter.h"
#include "swf/render/Surface.h"

namespace swf {


class BandPainter {
public:
    BandPainter(ScanConverter& converter, const LayerCompositor& compositor) : sc_(converter), compositor_(compositor) {}

    void paint(const FramePlan& plan, const Surface& target, const QRect& clip) {
        paint(plan, target, clip, 0, plan.items.size());
    }
    // Only the items [begin, end) (the content of a layer drawn whole).
    void paint(const FramePlan& plan, const Surface& target, const QRect& clip, size_t begin, size_t end);

private:
    void drawShape(const PlannedItem& p, const Surface& s, bool antialias);
    void drawSprite(const PlannedItem& p, const Surface& s);
    void drawText(const PlannedItem& p, const Surface& s);
    void drawVideoItem(const PlannedItem& p, const Surface& s);
    void addCoverage(const PlannedItem& p, CoverageMask& mask, const QRect& clip, bool antialias);

    ScanConverter& sc_;
    const LayerCompositor& compositor_;
    std::vector<Paint> paints_;
    bool antialias_ = true;
    QTransform stageToDevice_;  // the plan's (widths of lines that do not scale)
};

}  // namespace swf
