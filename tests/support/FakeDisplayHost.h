/*
 * Clips live in one vector indexed by handle id. Slot 0 is never alive and stands for no clip,
 * slot 1 is the root, and removed slots go onto a free list for reuse. A handle pairs a slot with
 * a generation that is bumped on removal, so alive() rejects handles kept from before the slot was
 * reused. Every DisplayHost override checks alive() first and, on a dead handle, returns an empty
 * value or does nothing. Unset properties read back as fixed defaults.
 */
#pragma once
// A display host for script tests: a tree of named clips with properties kept
// in plain maps, a settable clock, and the trace and URL output recorded.
// Header-only so the script fuzzer (which links only the engine) can use it.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm1/DisplayHost.h"

namespace swftest {

using swf::avm1::ClipHandle;
using swf::avm1::ClipKind;
using swf::avm1::ClipProperty;
using swf::avm1::HostValue;

class FakeDisplayHost : public swf::avm1::DisplayHost {
public:
    // One slot of the tree: children holds slot ids, parent 0 means no parent, and frame is
    // zero-based while the CurrentFrame property reports it one-based.
    struct Clip {
        // Bumped each time the slot's clip is removed; a handle resolves only while its generation
        // equals this.
        uint32_t generation = 1;
        bool alive = false;
        ClipKind kind = ClipKind::MovieClip;
        std::string name, exportName;
        uint32_t parent = 0;
        int depth = 0;
        std::vector<uint32_t> children;
        std::map<int, HostValue> props;  // by ClipProperty
        std::map<std::string, HostValue> fieldProps;
        uint32_t frame = 0, totalFrames = 1;
        bool playing = true;
        std::map<std::string, uint32_t> labels;
        std::vector<std::string> drawing;  // drawing API calls, in order
    };

    // Index 0 stays dead so id 0 never resolves; index 1 is the root with ten frames, returned by
    // both root() and level(0).
    FakeDisplayHost() {
        clips_.resize(2);
        clips_[1].alive = true;
        clips_[1].totalFrames = 10;
    }

    // ---- building the tree in tests
    ClipHandle rootHandle() const { return handle(1); }
    // Takes a free or new slot and appends it as the parent's last child, with ten frames. The
    // parent must be a live slot; the overrides that call this check that first.
    ClipHandle addClip(ClipHandle parent, const std::string& name, int depth = 0, ClipKind kind = ClipKind::MovieClip) {
        uint32_t id = allocate();
        Clip& c = clips_[id];
        c.kind = kind;
        c.name = name;
        c.parent = parent.id;
        c.depth = depth;
        c.totalFrames = 10;
        clips_[parent.id].children.push_back(id);
        return handle(id);
    }
    // Direct slot access for tests; at() throws past the end, but neither the alive flag nor the
    // generation is checked.
    Clip& clip(ClipHandle h) { return clips_.at(h.id); }
    bool removeClip(ClipHandle h) {
        if (!alive(h)) return false;
        // Removes the subtree depth first, iterating over a copy because each recursive call
        // erases that child from this very list.
        for (uint32_t child : std::vector<uint32_t>(clips_[h.id].children)) removeClip(handle(child));
        auto& siblings = clips_[clips_[h.id].parent].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), h.id), siblings.end());
        // Marking the slot dead and bumping its generation makes every outstanding handle to it
        // fail alive(); the id then waits on free_ for allocate().
        clips_[h.id].alive = false;
        ++clips_[h.id].generation;
        free_.push_back(h.id);
        return true;
    }

    std::vector<std::string> traces;
    // One entry per getUrl, loadMovie or unloadMovie call, for example "page.html -> _blank",
    // "load a.swf" or "unload".
    std::vector<std::string> urls;
    // Returned by timerMs(); tests advance it to make timers due.
    double now = 0;
    std::map<std::string, std::string> files;  // readLocalFile contents by URL
    swf::storage::SharedObjectStore* sharedObjects = nullptr;  // SharedObject's store; none: memory only

    // ---- DisplayHost
    bool alive(ClipHandle h) const override {
        // Slot 0 and out-of-range ids fail here; a stale handle fails on the generation check even
        // after allocate() has reused its slot.
        return h.id > 0 && h.id < clips_.size() && clips_[h.id].alive && clips_[h.id].generation == h.generation;
    }
    ClipKind kind(ClipHandle h) const override { return alive(h) ? clips_[h.id].kind : ClipKind::None; }
    ClipHandle root() override { return handle(1); }
    ClipHandle level(int n) override { return n == 0 ? handle(1) : ClipHandle{}; }
    ClipHandle parent(ClipHandle h) override {
        if (!alive(h) || clips_[h.id].parent == 0) return {};
        return handle(clips_[h.id].parent);
    }
    // Returns the first child in insertion order whose name matches, so a later sibling with the
    // same name is shadowed.
    ClipHandle childByName(ClipHandle p, std::string_view name, bool caseSensitive) override {
        if (!alive(p)) return {};
        for (uint32_t c : clips_[p.id].children) {
            if (equalNames(clips_[c].name, name, caseSensitive)) return handle(c);
        }
        return {};
    }
    std::vector<ClipHandle> children(ClipHandle p) override {
        std::vector<ClipHandle> out;
        if (alive(p)) for (uint32_t c : clips_[p.id].children) out.push_back(handle(c));
        return out;
    }
    std::string name(ClipHandle h) override { return alive(h) ? clips_[h.id].name : std::string(); }
    std::string exportName(ClipHandle h) override { return alive(h) ? clips_[h.id].exportName : std::string(); }

    // Unset properties default to true for Visible, 100 for XScale, YScale and Alpha, and 0
    // otherwise. CurrentFrame adds one to the stored index, so frame 0 reads as 1, and
    // FramesLoaded reports the same count as TotalFrames.
    HostValue getProperty(ClipHandle h, ClipProperty p) override {
        if (!alive(h)) return {};
        Clip& c = clips_[h.id];
        switch (p) {
        case ClipProperty::Name: return c.name;
        case ClipProperty::Target: return targetOf(h.id);
        case ClipProperty::CurrentFrame: return double(c.frame + 1);
        case ClipProperty::TotalFrames:
        case ClipProperty::FramesLoaded: return double(c.totalFrames);
        case ClipProperty::Visible: {
            auto it = c.props.find(int(p));
            return it == c.props.end() ? HostValue(true) : it->second;
        }
        case ClipProperty::XScale:
        case ClipProperty::YScale:
        case ClipProperty::Alpha: {
            auto it = c.props.find(int(p));
            return it == c.props.end() ? HostValue(100.0) : it->second;
        }
        default: {
            auto it = c.props.find(int(p));
            return it == c.props.end() ? HostValue(0.0) : it->second;
        }
        }
    }
    void setProperty(ClipHandle h, ClipProperty p, const HostValue& v) override {
        if (!alive(h)) return;
        // Name is stored in the name field, so childByName and Target see the rename; std::get
        // throws bad_variant_access if v does not hold a string.
        if (p == ClipProperty::Name) clips_[h.id].name = std::get<std::string>(v);
        else clips_[h.id].props[int(p)] = v;
    }

    void gotoFrame(ClipHandle h, uint32_t frame, bool play) override {
        if (!alive(h)) return;
        // Clamps to the last frame index: with ten frames, frame 15 lands on index 9.
        clips_[h.id].frame = std::min(frame, clips_[h.id].totalFrames - 1);
        clips_[h.id].playing = play;
    }
    std::optional<uint32_t> frameOfLabel(ClipHandle h, std::string_view label) override {
        if (!alive(h)) return std::nullopt;
        auto it = clips_[h.id].labels.find(std::string(label));
        if (it == clips_[h.id].labels.end()) return std::nullopt;
        return it->second;
    }
    void play(ClipHandle h) override { if (alive(h)) clips_[h.id].playing = true; }
    void stop(ClipHandle h) override { if (alive(h)) clips_[h.id].playing = false; }
    void nextFrame(ClipHandle h) override {
        // Stops at the last frame and halts playback; prevFrame likewise stops at frame 0.
        if (alive(h)) { auto& c = clips_[h.id]; c.frame = std::min(c.frame + 1, c.totalFrames - 1); c.playing = false; }
    }
    void prevFrame(ClipHandle h) override {
        if (alive(h)) { auto& c = clips_[h.id]; c.frame = c.frame ? c.frame - 1 : 0; c.playing = false; }
    }
    bool isPlaying(ClipHandle h) override { return alive(h) && clips_[h.id].playing; }

    // The root cannot be duplicated. The copy gets the original's parent, kind and props, but
    // starts with fresh fieldProps, drawing, labels and frame.
    ClipHandle duplicate(ClipHandle h, std::string_view name, int depth) override {
        if (!alive(h) || clips_[h.id].parent == 0) return {};
        ClipHandle copy = addClip(handle(clips_[h.id].parent), std::string(name), depth, clips_[h.id].kind);
        clips_[copy.id].props = clips_[h.id].props;
        return copy;
    }
    // The root slot can never be removed.
    bool remove(ClipHandle h) override { return h.id != 1 && removeClip(h); }
    ClipHandle createEmptyClip(ClipHandle p, std::string_view name, int depth) override {
        if (!alive(p)) return {};
        return addClip(p, std::string(name), depth);
    }
    ClipHandle attach(ClipHandle p, std::string_view exportName, std::string_view name, int depth) override {
        // Refuses only an empty export name; any other name is accepted with no library lookup.
        if (!alive(p) || exportName.empty()) return {};
        ClipHandle c = addClip(p, std::string(name), depth);
        clips_[c.id].exportName = std::string(exportName);
        return c;
    }
    int depth(ClipHandle h) override { return alive(h) ? clips_[h.id].depth : 0; }
    void swapDepths(ClipHandle h, int d) override { if (alive(h)) clips_[h.id].depth = d; }
    // Exchanges depth values only; the order of each parent's children list is unchanged.
    void swapWith(ClipHandle a, ClipHandle b) override {
        if (alive(a) && alive(b)) std::swap(clips_[a.id].depth, clips_[b.id].depth);
    }
    // One above the highest child depth, never below 0: children at depths 0 and 5 give 6, and no
    // children give 0.
    int nextHighestDepth(ClipHandle p) override {
        int d = 0;
        if (alive(p)) for (uint32_t c : clips_[p.id].children) d = std::max(d, clips_[c].depth + 1);
        return d;
    }
    ClipHandle instanceAtDepth(ClipHandle p, int d) override {
        // Returns the first child at that depth; swapDepths can leave two children at the same
        // depth.
        if (alive(p)) for (uint32_t c : clips_[p.id].children) if (clips_[c].depth == d) return handle(c);
        return {};
    }

    void clearDrawing(ClipHandle h) override { draw(h, "clear"); }
    void lineStyle(ClipHandle h, std::optional<double> t, uint32_t rgb, double a, const swf::avm1::HostFields&) override {
        // Logs the thickness as "none" when absent and the colour in decimal, for example
        // "lineStyle 2 16711680 100".
        draw(h, "lineStyle " + (t ? num(*t) : std::string("none")) + " " + std::to_string(rgb) + " " + num(a));
    }
    void beginFill(ClipHandle h, uint32_t rgb, double a) override { draw(h, "beginFill " + std::to_string(rgb) + " " + num(a)); }
    void beginGradientFill(ClipHandle h, const swf::avm1::GradientFill& g) override {
        // Records only the gradient kind and the number of colours.
        draw(h, std::string("beginGradientFill ") + (g.radial ? "radial " : "linear ") + std::to_string(g.colors.size()));
    }
    void endFill(ClipHandle h) override { draw(h, "endFill"); }
    void moveTo(ClipHandle h, double x, double y) override { draw(h, "moveTo " + num(x) + " " + num(y)); }
    void lineTo(ClipHandle h, double x, double y) override { draw(h, "lineTo " + num(x) + " " + num(y)); }
    void curveTo(ClipHandle h, double cx, double cy, double x, double y) override {
        draw(h, "curveTo " + num(cx) + " " + num(cy) + " " + num(x) + " " + num(y));
    }

    // Width and height are ignored; the field starts with empty text at the given X and Y.
    ClipHandle createTextField(ClipHandle p, std::string_view name, int depth, double x, double y, double, double) override {
        if (!alive(p)) return {};
        ClipHandle t = addClip(p, std::string(name), depth, ClipKind::TextField);
        clips_[t.id].props[int(ClipProperty::X)] = x;
        clips_[t.id].props[int(ClipProperty::Y)] = y;
        clips_[t.id].fieldProps["text"] = std::string();
        return t;
    }
    std::optional<HostValue> getFieldProperty(ClipHandle h, std::string_view name) override {
        if (!alive(h)) return std::nullopt;
        auto& f = clips_[h.id].fieldProps;
        auto it = f.find(std::string(name));
        if (it == f.end()) return std::nullopt;
        return it->second;
    }
    bool setFieldProperty(ClipHandle h, std::string_view name, const HostValue& v) override {
        if (!alive(h)) return false;
        // Only these names are stored and answered with true; any other name is refused with
        // false.
        static const char* const known[] = {"text", "htmlText", "autoSize", "wordWrap", "multiline", "textColor"};
        for (const char* k : known) {
            if (name == k) { clips_[h.id].fieldProps[std::string(name)] = v; return true; }
        }
        return false;
    }
    // One shared format regardless of clip or character range.
    void setTextFormat(ClipHandle, int, int, const swf::avm1::HostFields& f) override { lastFormat = f; }
    swf::avm1::HostFields getTextFormat(ClipHandle, int, int) override { return lastFormat; }

    void startDrag(ClipHandle h, bool, std::optional<swf::avm1::HostRect>) override { dragging = h; }
    void stopDrag() override { dragging = {}; }
    // A fixed 100 by 100 square at the origin, whatever the clip; points on the 100 edges are
    // outside.
    bool hitTestPoint(ClipHandle, double x, double y, bool) override { return x >= 0 && y >= 0 && x < 100 && y < 100; }
    // Reports an overlap whenever both clips are alive.
    bool hitTestClip(ClipHandle a, ClipHandle b) override { return alive(a) && alive(b); }
    swf::avm1::HostRect bounds(ClipHandle, ClipHandle) override { return {0, 0, 100, 50}; }
    swf::avm1::HostPoint localToGlobal(ClipHandle h, swf::avm1::HostPoint p) override {
        // Translates by the clip's own X and Y only, ignoring parents and scale; unset values read
        // as 0, and std::get throws if X or Y was set to a non-number.
        auto x = getProperty(h, ClipProperty::X), y = getProperty(h, ClipProperty::Y);
        return {p.x + std::get<double>(x), p.y + std::get<double>(y)};
    }
    swf::avm1::HostPoint globalToLocal(ClipHandle h, swf::avm1::HostPoint p) override {
        auto x = getProperty(h, ClipProperty::X), y = getProperty(h, ClipProperty::Y);
        return {p.x - std::get<double>(x), p.y - std::get<double>(y)};
    }

    void getUrl(std::string_view url, std::string_view target, swf::avm1::UrlMethod) override {
        urls.push_back(std::string(url) + (target.empty() ? "" : " -> " + std::string(target)));
    }
    void loadMovie(ClipHandle, std::string_view url, swf::avm1::UrlMethod) override { urls.push_back("load " + std::string(url)); }
    void unloadMovie(ClipHandle) override { urls.push_back("unload"); }
    // Needs an exact URL match in files.
    std::optional<std::string> readLocalFile(std::string_view url) override {
        auto it = files.find(std::string(url));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void stopAllSounds() override {}
    void toggleQuality() override {}
    void trace(std::string_view line) override { traces.emplace_back(line); }
    double timerMs() override { return now; }
    swf::storage::SharedObjectStore* sharedObjectStore() override { return sharedObjects; }

    swf::avm1::HostFields lastFormat;
    ClipHandle dragging;

private:
    // Lengths must match first; the case fold is a per-byte std::tolower.
    static bool equalNames(const std::string& a, std::string_view b, bool caseSensitive) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (!caseSensitive) { x = char(std::tolower((unsigned char)x)); y = char(std::tolower((unsigned char)y)); }
            if (x != y) return false;
        }
        return true;
    }
    // Formats with %g, giving up to six significant digits: 0.5 gives "0.5" and 1234567 gives
    // "1.23457e+06".
    static std::string num(double d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", d);
        return buf;
    }
    void draw(ClipHandle h, std::string s) { if (alive(h)) clips_[h.id].drawing.push_back(std::move(s)); }
    // Walks parents up to the root, prepending each name: clip b under a under the root gives
    // "/a/b".
    std::string targetOf(uint32_t id) const {
        if (id == 1) return "/";
        std::string path;
        for (uint32_t c = id; c != 1 && c != 0; c = clips_[c].parent) path = "/" + clips_[c].name + path;
        return path;
    }
    // Uses the slot's current generation, so it yields a handle that alive() accepts only when
    // called for a live slot.
    ClipHandle handle(uint32_t id) const { return ClipHandle{id, clips_[id].generation}; }
    // Reuses the most recently freed slot as a fresh Clip that keeps the bumped generation, so old
    // handles stay invalid; otherwise it appends a new slot.
    uint32_t allocate() {
        if (!free_.empty()) {
            uint32_t id = free_.back();
            free_.pop_back();
            Clip fresh;
            fresh.generation = clips_[id].generation;
            fresh.alive = true;
            clips_[id] = fresh;
            return id;
        }
        clips_.emplace_back();
        clips_.back().alive = true;
        return static_cast<uint32_t>(clips_.size() - 1);
    }

    std::vector<Clip> clips_;
    std::vector<uint32_t> free_;
};

}  // namespace swftest
