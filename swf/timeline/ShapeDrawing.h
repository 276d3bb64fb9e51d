#pragma once
// The drawing API of a movie clip (beginFill, lineStyle, moveTo, lineTo,
// curveTo, endFill, clear) recorded as a ShapeDefinition. The shape is rebuilt
// only after a change, so renderer caches keyed by shape pointer stay valid
// while nothing is drawn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/core/Shape.h"

namespace swf {

enum class GradientKind : uint8_t { Linear, Radial };

struct GradientEntry {
    uint32_t rgb = 0;
    double alpha = 100;  // percent
    int ratio = 0;       // 0..255
};

class ShapeDrawing {
public:
    // Coordinates and thicknesses are in pixels of the clip's space, alphas in percent.
    void beginFill(uint32_t rgb, double alpha = 100);
    // `matrix` maps the gradient square (-16384..16384 twips) into the clip (twips).
    void beginGradientFill(GradientKind kind, const std::vector<GradientEntry>& entries,
                           const Matrix& matrix);
    void endFill();
    // No thickness: no lines from here on. Thickness 0 is a hairline.
    void lineStyle(std::optional<double> thickness, uint32_t rgb = 0, double alpha = 100);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);
    void clear();

    bool empty() const { return paths_.empty(); }
    // The drawing so far (open fills shown closed), or null when nothing is drawn.
    std::shared_ptr<const ShapeDefinition> shape();

    // The gradient box of beginGradientFill's "box" matrix, in pixels and radians.
    static Matrix gradientBox(double width, double height, double rotation, double x, double y);

    // Hostile scripts draw forever; past this many edges further drawing is ignored.
    static constexpr size_t kMaxEdges = 200000;

private:
    void addEdge(const Edge& edge);
    void closeFill();
    void startPath();

    StyleTable styles_;
    std::vector<StyledPath> paths_;
    uint32_t fill_ = 0;  // 1-based, 0: none
    uint32_t line_ = 0;
    Point pen_;
    Point fillStart_;
    bool fillHasEdges_ = false;
    size_t edgeCount_ = 0;
    bool runOpen_ = false;
    std::shared_ptr<const ShapeDefinition> shape_;
};

}  // namespace swf
