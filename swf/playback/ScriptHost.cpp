// The display host: the tree, display properties, timelines, dynamic clips,
// the drawing API, geometry and the outside world. Text fields are in
// ScriptHostText.cpp.

#include "swf/playback/ScriptHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "swf/playback/LocalFiles.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/ShapeDrawing.h"

namespace swf {

using avm1::ClipHandle;
using avm1::ClipKind;
using avm1::ClipProperty;
using avm1::DisplayHost;
using avm1::GradientFill;
using avm1::HostFields;
using avm1::HostPoint;
using avm1::HostRect;
using avm1::HostValue;
using avm1::UrlMethod;

namespace {

// Twips per pixel: script coordinates are in pixels, the instance's are in twips.
constexpr double kTwips = 20;
// loadVariables and friends read at most this much of a local file.
constexpr size_t kMaxLocalFileBytes = 16u << 20;
// What getBounds reports for a clip that draws nothing.
constexpr double kEmptyBounds = 6710886.35;

// ASCII case-insensitive comparison. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "_levelN" (any case) names level N.
std::optional<int> levelNumber(std::string_view target) {
    // The length bounds allow one to seven digits after the prefix, so n cannot overflow int. For
    // example "_LEVEL12" gives 12, while "_level" and "_level1a" give nothing.
    if (target.size() < 7 || target.size() > 13 || !sameText(target.substr(0, 6), "_level")) return std::nullopt;
    int n = 0;
    for (char c : target.substr(6)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The leading space lets the result be appended directly to a trace line; any other method adds
// nothing.
std::string methodName(UrlMethod m) { return m == UrlMethod::Get ? " GET" : m == UrlMethod::Post ? " POST" : ""; }

// Script numbers can be anything; depths stay in the range the instance keeps.
int32_t clampDepth(int depth) { return std::clamp(depth, -16384, 2130690045); }

}  // namespace

// Maps character id to export name; if several names export the same id, emplace keeps the first
// one seen.
ScriptHost::ScriptHost(MovieInstance& instance, std::string movieFolder)
    : instance_(instance), folder_(std::move(movieFolder)) {
    for (const auto& [name, id] : instance_.movie().exports) exportNames_.emplace(id, name);
}

void ScriptHost::setUnloading(ClipHandle clip, std::string targetPath) {
    // While set, this clip stays alive(), reports itself as a movie clip, and answers _target and
    // _name from the path, even after its display object is gone.
    unloading_ = clip;
    unloadingPath_ = std::move(targetPath);
}

bool ScriptHost::scriptable(ObjectHandle h) const {
    const DisplayObject* o = instance_.object(h);
    if (!o) return false;
    // Only clips, buttons, edit texts and videos are visible to scripts; shapes, static text and
    // the like are skipped.
    return o->isClip() || o->button || std::holds_alternative<std::shared_ptr<const EditTextDefinition>>(o->character) ||
           std::holds_alternative<std::shared_ptr<const VideoStreamDefinition>>(o->character);
}

// ---------------------------------------------------------------- the tree

bool ScriptHost::alive(ClipHandle clip) const {
    if (!clip.valid()) return false;
    // The clip in its unload event counts as alive even though the instance no longer holds it.
    if (clip == unloading_) return true;
    return instance_.object(toInstance(clip)) != nullptr;
}

ClipKind ScriptHost::kind(ClipHandle clip) const {
    const DisplayObject* o = instance_.object(toInstance(clip));
    // A clip that is missing is None, unless it is the one unloading.
    if (!o) return clip == unloading_ ? ClipKind::MovieClip : ClipKind::None;
    if (o->isClip()) return ClipKind::MovieClip;
    if (o->button) return ClipKind::Button;
    if (std::holds_alternative<std::shared_ptr<const EditTextDefinition>>(o->character)) return ClipKind::TextField;
    if (std::holds_alternative<std::shared_ptr<const VideoStreamDefinition>>(o->character)) return ClipKind::Video;
    return ClipKind::Other;
}

ClipHandle ScriptHost::root() { return toScript(instance_.root()); }
ClipHandle ScriptHost::level(int n) { return toScript(instance_.level(n)); }
ClipHandle ScriptHost::parent(ClipHandle clip) { return toScript(instance_.parent(toInstance(clip))); }

ClipHandle ScriptHost::childByName(ClipHandle parent, std::string_view name, bool caseSensitive) {
    const ObjectHandle p = toInstance(parent);
    const ObjectHandle found = instance_.childByName(p, name);
    auto matches = [&](const DisplayObject& o) { return caseSensitive ? o.name == name : sameText(o.name, name); };
    // The instance's lookup is used only if its hit is a script object and also matches the
    // caller's case rule.
    if (found && scriptable(found) && matches(*instance_.object(found))) return toScript(found);
    if (!found) {
        // The children were looked up by the case rule of the movie holding
        // them; code of a movie with the other rule looks again by its own.
        const auto holder = instance_.timelineMovie(p);
        // Version 7 movies compare names case-sensitively. When the holder uses the caller's own
        // rule, a miss is final. Example: a case-insensitive lookup of "Box" in a version 7 holder
        // whose child is "box" misses here, the rules differ, and the scan below finds it.
        if (!holder || (holder->header.version >= 7) == caseSensitive) return {};
    }
    // A shape of that name hides nothing: look for a script object behind it.
    for (ObjectHandle c : instance_.children(p)) {
        const DisplayObject* o = instance_.object(c);
        // The scan returns the first scriptable child whose name matches under the caller's rule.
        if (o && scriptable(c) && matches(*o)) return toScript(c);
    }
    return {};
}

std::vector<ClipHandle> ScriptHost::children(ClipHandle parent) {
    std::vector<ClipHandle> out;
    for (ObjectHandle c : instance_.children(toInstance(parent)))
        if (scriptable(c)) out.push_back(toScript(c));
    return out;
}

std::string ScriptHost::name(ClipHandle clip) {
    if (const DisplayObject* o = instance_.object(toInstance(clip))) return o->name;
    // The name is the last segment of the stored target path, e.g. "/a/b" gives "b". With no '/',
    // npos + 1 is 0 and the whole path is returned.
    if (clip == unloading_) return unloadingPath_.substr(unloadingPath_.rfind('/') + 1);
    return {};
}

std::string ScriptHost::exportName(ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    // Objects without a parent (level roots) have no export name.
    if (!o || !o->parent) return {};
    const Movie& movie = instance_.movieOf(toInstance(clip));
    // The cached map covers only the main movie's exports; a loaded movie's list is searched
    // linearly.
    if (&movie != &instance_.movie()) {
        // A loaded movie's ids name its own exports.
        for (const auto& [exported, id] : movie.exports)
            if (id == o->placement.characterId) return exported;
        return {};
    }
    auto it = exportNames_.find(o->placement.characterId);
    return it == exportNames_.end() ? std::string() : it->second;
}

avm1::CodeOrigin ScriptHost::codeOrigin(ClipHandle clip, bool placement) {
    const ObjectHandle h = toInstance(clip);
    avm1::CodeOrigin origin;
    // placement picks the movie that placed the object, not the movie whose timeline holds it. The
    // version stays at its default when there is no movie.
    origin.movie = placement ? instance_.placingMovie(h) : instance_.timelineMovie(h);
    if (origin.movie) origin.version = origin.movie->header.version;
    return origin;
}

// ---------------------------------------------------------------- properties

HostValue ScriptHost::getProperty(ClipHandle clip, ClipProperty p) {
    const ObjectHandle h = toInstance(clip);
    auto value = instance_.property(h, static_cast<Property>(p));
    if (!value) {
        // A clip in its unload event still knows where it was.
        if (clip == unloading_ && p == ClipProperty::Target) return unloadingPath_;
        if (clip == unloading_ && p == ClipProperty::Name) return name(clip);
        return std::monostate{};
    }
    if (const double* d = std::get_if<double>(&*value)) return *d;
    if (const bool* b = std::get_if<bool>(&*value)) return *b;
    // Any value that is neither double nor bool is taken to be a string.
    return std::get<std::string>(*value);
}

void ScriptHost::setProperty(ClipHandle clip, ClipProperty p, const HostValue& v) {
    PropertyValue value;
    if (const double* d = std::get_if<double>(&v)) value = *d;
    else if (const bool* b = std::get_if<bool>(&v)) value = *b;
    else if (const std::string* s = std::get_if<std::string>(&v)) value = *s;
    else value = std::numeric_limits<double>::quiet_NaN();  // undefined: ignored by numeric properties
    instance_.setProperty(toInstance(clip), static_cast<Property>(p), value);
}

// ---------------------------------------------------------------- timelines

void ScriptHost::gotoFrame(ClipHandle clip, uint32_t frame, bool play) {
    instance_.gotoFrame(toInstance(clip), frame, play);
}

std::optional<uint32_t> ScriptHost::frameOfLabel(ClipHandle clip, std::string_view label) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    // Objects without a sprite timeline have no labels.
    if (!o || !o->sprite || !o->sprite->timeline) return std::nullopt;
    const auto& frames = o->sprite->timeline->frames;
    for (size_t f = 0; f < frames.size(); ++f)
        if (frames[f].label && sameText(*frames[f].label, label)) return static_cast<uint32_t>(f);
    return std::nullopt;
}

void ScriptHost::play(ClipHandle clip) { instance_.play(toInstance(clip)); }
void ScriptHost::stop(ClipHandle clip) { instance_.stop(toInstance(clip)); }
void ScriptHost::nextFrame(ClipHandle clip) { instance_.nextFrame(toInstance(clip)); }
void ScriptHost::prevFrame(ClipHandle clip) { instance_.prevFrame(toInstance(clip)); }
bool ScriptHost::isPlaying(ClipHandle clip) { return instance_.isPlaying(toInstance(clip)); }

std::vector<const ActionBlock*> ScriptHost::frameActions(ClipHandle clip, uint32_t frame) {
    std::vector<const ActionBlock*> out;
    const DisplayObject* o = instance_.object(toInstance(clip));
    // An out-of-range frame gives an empty list rather than an error.
    if (!o || !o->sprite || !o->sprite->timeline || frame >= o->sprite->timeline->frames.size()) return out;
    for (const ActionBlock& block : o->sprite->timeline->frames[frame].actions)
        if (!block.initSpriteId) out.push_back(&block);
    return out;
}

// ---------------------------------------------------------------- dynamic clips

// Only movie clips have a class constructor and a Construct event that would run it.
bool ScriptHost::constructs(ClipHandle made) const {
    // Nothing is constructed while no hook is set.
    return made.valid() && constructHook_ && kind(made) == ClipKind::MovieClip;
}

ClipHandle ScriptHost::duplicate(ClipHandle clip, std::string_view name, int depth) {
    const ClipHandle made =
        toScript(instance_.duplicateMovieClip(toInstance(clip), std::string(name), clampDepth(depth)));
    // The hook runs right after the clip is placed, so its constructor sees the new clip already
    // in the tree.
    if (constructs(made)) constructHook_(made);
    return made;
}

bool ScriptHost::remove(ClipHandle clip) { return instance_.removeMovieClip(toInstance(clip)); }

ClipHandle ScriptHost::createEmptyClip(ClipHandle parent, std::string_view name, int depth) {
    // Unlike duplicate and attach, an empty clip does not call the construct hook.
    return toScript(instance_.createEmptyMovieClip(toInstance(parent), std::string(name), clampDepth(depth)));
}

ClipHandle ScriptHost::attach(ClipHandle parent, std::string_view exportName, std::string_view name, int depth) {
    const ClipHandle made =
        toScript(instance_.attachMovie(toInstance(parent), exportName, std::string(name), clampDepth(depth)));
    if (constructs(made)) constructHook_(made);
    return made;
}

// Objects off the display list report depth 0.
int ScriptHost::depth(ClipHandle clip) { return instance_.depth(toInstance(clip)).value_or(0); }
void ScriptHost::swapDepths(ClipHandle clip, int depth) { instance_.swapDepths(toInstance(clip), clampDepth(depth)); }
void ScriptHost::swapWith(ClipHandle clip, ClipHandle other) {
    instance_.swapDepths(toInstance(clip), toInstance(other));
}
int ScriptHost::nextHighestDepth(ClipHandle parent) { return instance_.nextHighestDepth(toInstance(parent)); }
ClipHandle ScriptHost::instanceAtDepth(ClipHandle parent, int depth) {
    const ObjectHandle h = instance_.instanceAtDepth(toInstance(parent), depth);
    // An object at that depth that scripts cannot see comes back as no clip.
    return h && scriptable(h) ? toScript(h) : ClipHandle{};
}

// ---------------------------------------------------------------- drawing API

void ScriptHost::clearDrawing(ClipHandle clip) {
    // Each drawing call is ignored when the object has no drawing.
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->clear();
}

void ScriptHost::lineStyle(ClipHandle clip, std::optional<double> thickness, uint32_t rgb, double alpha,
                           const HostFields&) {
    // Caps, joints and hinting are not kept by the drawing: lines get round ends.
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->lineStyle(thickness, rgb, alpha);
}

void ScriptHost::beginFill(ClipHandle clip, uint32_t rgb, double alpha) {
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->beginFill(rgb, alpha);
}

void ScriptHost::beginGradientFill(ClipHandle clip, const GradientFill& fill) {
    ShapeDrawing* d = instance_.drawing(toInstance(clip));
    if (!d) return;
    std::vector<GradientEntry> entries;
    // Only as many stops as the shortest of the three arrays are used.
    const size_t n = std::min({fill.colors.size(), fill.alphas.size(), fill.ratios.size()});
    for (size_t i = 0; i < n; ++i) {
        // Ratios are clamped to 0–255 and rounded, and NaN or infinity becomes 0. Example: 300.4
        // becomes 255 and 12.6 becomes 13.
        const double ratio = std::isfinite(fill.ratios[i]) ? std::clamp(fill.ratios[i], 0.0, 255.0) : 0.0;
        entries.push_back({fill.colors[i], fill.alphas[i], static_cast<int>(std::lround(ratio))});
    }
    // The script's matrix maps a gradient square 81.92 units wide (the file's
    // 32768-twip square over 400) to pixels; the drawing wants twips both sides.
    auto finite = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0; };
    // Example: a = 1 gives 0.05, and tx = 10 pixels gives 200 twips.
    const Matrix m{finite(fill.a) / 20, finite(fill.b) / 20, finite(fill.c) / 20, finite(fill.d) / 20,
                   finite(fill.tx) * kTwips, finite(fill.ty) * kTwips};
    d->beginGradientFill(fill.radial ? GradientKind::Radial : GradientKind::Linear, entries, m);
}

void ScriptHost::endFill(ClipHandle clip) {
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->endFill();
}

void ScriptHost::moveTo(ClipHandle clip, double x, double y) {
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->moveTo(x, y);
}

void ScriptHost::lineTo(ClipHandle clip, double x, double y) {
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->lineTo(x, y);
}

void ScriptHost::curveTo(ClipHandle clip, double cx, double cy, double x, double y) {
    if (ShapeDrawing* d = instance_.drawing(toInstance(clip))) d->curveTo(cx, cy, x, y);
}

// ---------------------------------------------------------------- geometry

void ScriptHost::startDrag(ClipHandle clip, bool lockCenter, std::optional<HostRect> rect) {
    std::optional<Bounds> limits;
    // A rectangle with any non-finite edge is dropped and the drag has no limits.
    if (rect && std::isfinite(rect->xMin) && std::isfinite(rect->yMin) && std::isfinite(rect->xMax) &&
        std::isfinite(rect->yMax)) {
        limits = Bounds{};
        // The limits are built from the two corners, scaled from pixels to twips.
        limits->add(Point{rect->xMin * kTwips, rect->yMin * kTwips});
        limits->add(Point{rect->xMax * kTwips, rect->yMax * kTwips});
    }
    instance_.startDrag(toInstance(clip), lockCenter, limits);
}

void ScriptHost::stopDrag() { instance_.stopDrag(); }

bool ScriptHost::hitTestPoint(ClipHandle clip, double x, double y, bool shapeFlag) {
    // A non-finite point never hits anything.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    return instance_.hitTest(toInstance(clip), Point{x * kTwips, y * kTwips}, shapeFlag);
}

bool ScriptHost::hitTestClip(ClipHandle clip, ClipHandle other) {
    return instance_.hitTest(toInstance(clip), toInstance(other));
}

HostRect ScriptHost::bounds(ClipHandle clip, ClipHandle space) {
    const Bounds b = instance_.bounds(toInstance(clip), toInstance(space));
    // All four edges report the same fixed value when nothing is drawn.
    if (b.empty) return {kEmptyBounds, kEmptyBounds, kEmptyBounds, kEmptyBounds};
    return {b.xMin / kTwips, b.yMin / kTwips, b.xMax / kTwips, b.yMax / kTwips};
}

HostPoint ScriptHost::localToGlobal(ClipHandle clip, HostPoint p) {
    // Pixels go to twips, through the instance's transform, and back to pixels.
    const Point q = instance_.localToGlobal(toInstance(clip), Point{p.x * kTwips, p.y * kTwips});
    return {q.x / kTwips, q.y / kTwips};
}

HostPoint ScriptHost::globalToLocal(ClipHandle clip, HostPoint p) {
    const Point q = instance_.globalToLocal(toInstance(clip), Point{p.x * kTwips, p.y * kTwips});
    return {q.x / kTwips, q.y / kTwips};
}

// ---------------------------------------------------------------- outside world

void ScriptHost::getUrl(std::string_view url, std::string_view target, UrlMethod method) {
    // Nothing is opened or run: the request shows in the trace output.
    if (url.size() >= 10 && sameText(url.substr(0, 10), "FSCommand:")) {
        // Example: url "fscommand:quit" with target "true" traces "fscommand: quit true".
        std::string line = "fscommand: " + std::string(url.substr(10));
        if (!target.empty()) line += " " + std::string(target);
        trace(line);
        return;
    }
    // The level request carries no target object, only the level number.
    if (auto level = levelNumber(target); level && movieRequests_) {
        // getURL and loadMovieNum into "_levelN" load (an empty URL unloads) that level.
        movieRequests_(MovieRequest{{}, level, std::string(url)});
        return;
    }
    std::string line = "getURL: " + std::string(url);
    if (!target.empty()) line += " " + std::string(target);
    // Example: url "page.html" with target "_blank" and Post traces "getURL: page.html _blank
    // POST".
    trace(line + methodName(method));
}

void ScriptHost::loadMovie(ClipHandle target, std::string_view url, UrlMethod method) {
    // Without a request handler the call is only traced, with the target's path.
    if (!movieRequests_) {
        trace("loadMovie: " + std::string(url) + " " + instance_.targetPath(toInstance(target)) + methodName(method));
        return;
    }
    // Variables are not sent anywhere: only local files load.
    if (!url.empty()) movieRequests_(MovieRequest{toInstance(target), std::nullopt, std::string(url)});
}

bool ScriptHost::requestMovie(uint32_t ticket, ClipHandle target, std::optional<int> level, std::string_view url) {
    if (!movieRequests_) return false;
    // Requests aimed at a clip need that clip to exist; a level request does not.
    if (!level && !instance_.object(toInstance(target))) return false;
    movieRequests_(MovieRequest{level ? ObjectHandle{} : toInstance(target), level, std::string(url), ticket});
    return true;
}

std::optional<DisplayHost::MovieBytes> ScriptHost::movieBytes(ClipHandle clip) {
    const auto movie = instance_.timelineMovie(toInstance(clip));
    if (!movie) return std::nullopt;
    // Files are read whole before they play: all of a movie is there.
    const double length = movie->header.declaredLength;
    // Both loaded and total bytes are the header's declared length.
    return MovieBytes{length, length};
}

void ScriptHost::unloadMovie(ClipHandle target) {
    if (!movieRequests_) {
        trace("unloadMovie: " + instance_.targetPath(toInstance(target)));
        return;
    }
    // An empty URL in the request means unload.
    movieRequests_(MovieRequest{toInstance(target), std::nullopt, {}});
}

std::optional<std::string> ScriptHost::readLocalFile(std::string_view url) {
    // The path is resolved by readLocalFile against the movie's folder, and reads are capped at
    // kMaxLocalFileBytes.
    return swf::readLocalFile(folder_, url, kMaxLocalFileBytes);
}

void ScriptHost::stopAllSounds() {
    if (stopAllSounds_) stopAllSounds_();
}

void ScriptHost::toggleQuality() {
    auto q = instance_.property(instance_.root(), Property::HighQuality);
    // A missing value counts as high quality; the value is taken to be a double.
    const double current = q ? std::get<double>(*q) : 1.0;
    // 0 becomes 1 and any other value becomes 0, so a missing value becomes 0.
    instance_.setProperty(instance_.root(), Property::HighQuality, current == 0 ? 1.0 : 0.0);
}

void ScriptHost::trace(std::string_view line) {
    // Lines are dropped while no sink is set.
    if (sink_) sink_(line);
}

}  // namespace swf
