// Display object properties as scripts read and write them (_x, _xscale,
// _rotation, _width, _alpha, _name, _target, ...), and the transforms behind them.

#include <cmath>
#include <numbers>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "swf/timeline/MovieInstanceImpl.h"

namespace swf {

namespace {

// Positions and sizes are kept in twips, 20 to the pixel.
constexpr double kTwips = 20;
constexpr double kDegrees = 180 / std::numbers::pi;

// std::remainder gives -pi..pi, and -pi itself is moved to +pi, so the range is (-pi, pi]; for
// example 3pi/2 becomes -pi/2.
double wrapAngle(double radians) {
    double r = std::remainder(radians, 2 * std::numbers::pi);  // -pi..pi
    if (r <= -std::numbers::pi) r += 2 * std::numbers::pi;
    return r;
}

// Scales are the lengths of the two columns, and rotation is the x axis's angle. For a plain 90
// degree turn (a=0, b=1, c=-1, d=0): both scales are 1, rotation is pi/2, yAngle is pi/2 and skew
// is 0. A zero scale gives rotation 0, or skew 0.
TransformParts decompose(const Matrix& m) {
    TransformParts p;
    p.xScale = std::hypot(m.a, m.b);
    p.yScale = std::hypot(m.c, m.d);
    p.rotation = p.xScale > 0 ? std::atan2(m.b, m.a) : 0;
    // The y axis points at rotation + 90 degrees + skew.
    const double yAngle = p.yScale > 0 ? std::atan2(-m.c, m.d) : p.rotation;
    p.skew = wrapAngle(yAngle - p.rotation);
    return p;
}

// Rebuilds the matrix from decompose's parts with the given translation, so decomposing and
// composing round-trips.
Matrix compose(const TransformParts& p, double tx, double ty) {
    const double yAngle = p.rotation + p.skew;
    return {p.xScale * std::cos(p.rotation), p.xScale * std::sin(p.rotation),
            -p.yScale * std::sin(yAngle),    p.yScale * std::cos(yAngle), tx, ty};
}

// The parts stay cached until partsValid is cleared. setParts stores its edited parts back, so a
// rotation set after scaling to 0 is still kept, though the matrix no longer holds it.
const TransformParts& partsOf(DisplayObject& o) {
    if (!o.partsValid) {
        o.parts = decompose(o.placement.matrix);
        o.partsValid = true;
    }
    return o.parts;
}

// Booleans become 1 or 0. A string must parse in full, so "12px" and "" are rejected; strtod
// accepts leading spaces.
std::optional<double> number(const PropertyValue& v) {
    double d;
    if (const double* n = std::get_if<double>(&v)) d = *n;
    else if (const bool* b = std::get_if<bool>(&v)) d = *b ? 1 : 0;
    else {
        const std::string& s = std::get<std::string>(v);
        char* end = nullptr;
        d = std::strtod(s.c_str(), &end);
        if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;  // the player ignores NaN and infinities here
    return d;
}

// Numbers print with up to 15 significant digits, so 0.1 gives "0.1".
std::string text(const PropertyValue& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(v));
    return buf;
}

// Strings go through number, so "0", "" and "abc" are all false.
bool truthy(const PropertyValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const double* d = std::get_if<double>(&v)) return *d != 0 && !std::isnan(*d);
    auto n = number(v);
    return n && *n != 0;
}

}  // namespace

std::optional<PropertyValue> MovieInstance::property(ObjectHandle h, Property p) const {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return std::nullopt;
    const Matrix& m = o->placement.matrix;
    const TimelineState* tl = o->sprite.get();
    switch (p) {
    case Property::X: return m.tx / kTwips;
    case Property::Y: return m.ty / kTwips;
    case Property::XScale: return partsOf(*o).xScale * 100;
    case Property::YScale: return partsOf(*o).yScale * 100;
    case Property::Rotation: return wrapAngle(partsOf(*o).rotation) * kDegrees;
    // Frame numbers are 1-based, and an object without a timeline reports one frame.
    case Property::CurrentFrame: return tl ? double(tl->frame + 1) : 1.0;
    case Property::TotalFrames:
    case Property::FramesLoaded: return tl ? double(tl->frameCount()) : 1.0;
    case Property::Alpha: return double(o->placement.colorTransform.aMul) * 100;
    case Property::Visible: return o->placement.visible;
    case Property::Width:
    // The size is the box of the local bounds under the object's own matrix, so it is in the
    // parent's space and includes the object's scale and rotation.
    case Property::Height: {
        const Bounds b = impl_->localBounds(*o).transformed(m);
        if (b.empty) return 0.0;
        return (p == Property::Width ? b.xMax - b.xMin : b.yMax - b.yMin) / kTwips;
    }
    case Property::Target: return impl_->targetPath(*o);
    case Property::Name: return o->name;
    case Property::DropTarget: return impl_->dropTarget;
    case Property::Url: {
        // The file the nearest loaded movie came from; the first movie's is the instance's.
        for (const DisplayObject* a = o; a; a = a->parent)
            if (a->ownContent && !a->ownContent->url.empty()) return a->ownContent->url;
        return impl_->url;
    }
    case Property::Quality: return impl_->quality;
    case Property::HighQuality:
        // LOW reads as 0, BEST as 2 and every other quality as 1.
        return impl_->quality == "LOW" ? 0.0 : impl_->quality == "BEST" ? 2.0 : 1.0;
    case Property::FocusRect: return impl_->focusRect;
    case Property::SoundBufTime: return impl_->soundBufTime;
    case Property::XMouse:
    case Property::YMouse: {
        const Point local = globalToLocal(h, impl_->mouse);
        return (p == Property::XMouse ? local.x : local.y) / kTwips;
    }
    }
    return std::nullopt;
}

bool MovieInstance::setProperty(ObjectHandle h, Property p, const PropertyValue& value) {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return false;
    Impl& s = *impl_;
    // The parts are edited and stored back, then the matrix is rebuilt keeping its translation.
    // The write is flagged as a script transform.
    auto setParts = [&](auto change) {
        TransformParts parts = partsOf(*o);
        change(parts);
        o->parts = parts;
        o->placement.matrix = compose(parts, o->placement.matrix.tx, o->placement.matrix.ty);
        o->scriptTransform = true;
        s.dirty = true;
    };
    const std::optional<double> n = number(value);
    switch (p) {
    case Property::X:
    case Property::Y:
        if (!n) return false;
        (p == Property::X ? o->placement.matrix.tx : o->placement.matrix.ty) = std::clamp(*n, -1e8, 1e8) * kTwips;
        o->scriptTransform = true;
        s.dirty = true;
        return true;
    case Property::XScale:
        if (!n) return false;
        setParts([&](TransformParts& t) { t.xScale = *n / 100; });
        return true;
    case Property::YScale:
        if (!n) return false;
        setParts([&](TransformParts& t) { t.yScale = *n / 100; });
        return true;
    case Property::Rotation:
        if (!n) return false;
        setParts([&](TransformParts& t) { t.rotation = wrapAngle(*n / kDegrees); });
        return true;
    case Property::Width:
    case Property::Height: {
        if (!n) return false;
        const bool width = p == Property::Width;
        // The scale changes by the ratio of the asked size to the current one: a width of 50 asked
        // to be 100 doubles xScale. At a size of 0 the ratio is undefined, so the call fails.
        auto current = property(h, p);
        const double now = current ? std::get<double>(*current) : 0;
        if (now == 0) return false;  // nothing to scale
        setParts([&](TransformParts& t) { (width ? t.xScale : t.yScale) *= *n / now; });
        return true;
    }
    case Property::Alpha:
        if (!n) return false;
        // Alpha 50 is stored as a multiplier of 0.5; the value is not clamped.
        o->placement.colorTransform.aMul = static_cast<float>(*n / 100);
        o->scriptTransform = true;
        s.dirty = true;
        return true;
    case Property::Visible:
        o->placement.visible = truthy(value);
        s.dirty = true;
        return true;
    case Property::Name:
        o->name = text(value);
        // A new name makes the parent's name index stale.
        if (o->parent) o->parent->sprite->nameIndexValid = false;
        return true;
    case Property::Quality:
    case Property::HighQuality: {
        std::string q = text(value);
        // For _highquality a non-number gives HIGH, 0 gives LOW, 2 or more gives BEST, and
        // anything else, such as 1.5, gives HIGH. Either property is then upper-cased, so "medium"
        // is accepted as MEDIUM.
        if (p == Property::HighQuality) q = !n ? "HIGH" : *n == 0 ? "LOW" : *n >= 2 ? "BEST" : "HIGH";
        for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (q != "LOW" && q != "MEDIUM" && q != "HIGH" && q != "BEST") return false;
        s.quality = q;
        return true;
    }
    case Property::FocusRect:
        s.focusRect = truthy(value);
        return true;
    case Property::SoundBufTime:
        if (!n) return false;
        // A negative buffer time is stored as 0.
        s.soundBufTime = std::max(0.0, *n);
        return true;
    case Property::DropTarget:
        s.dropTarget = text(value);  // the host's drag code sets it
        return true;
    default:
        return false;  // read-only
    }
}

std::optional<Matrix> MovieInstance::matrix(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? std::optional<Matrix>(o->placement.matrix) : std::nullopt;
}

std::optional<ColorTransform> MovieInstance::colorTransform(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? std::optional<ColorTransform>(o->placement.colorTransform) : std::nullopt;
}

// Like the other writes, this counts as a script transform and marks the instance dirty.
void MovieInstance::setColorTransform(ObjectHandle h, const ColorTransform& c) {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return;
    o->placement.colorTransform = c;
    o->scriptTransform = true;
    impl_->dirty = true;
}

// This stage position is what _xmouse and _ymouse convert into each object's space.
void MovieInstance::setMousePosition(Point stage) { impl_->mouse = stage; }
void MovieInstance::setUrl(std::string url) { impl_->url = std::move(url); }

}  // namespace swf
