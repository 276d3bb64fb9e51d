#pragma once
// Outlines of device fonts (fields without embedded glyphs), taken from Qt's
// font engine once per font, character and size range and kept within a byte
// budget, least recently used first out. Outlines are unhinted, so one taken
// at a range's size scales exactly to any size in the range.

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace swf {

class DeviceGlyphCache {
public:
    static constexpr int64_t kDefaultBudget = 8ll * 1024 * 1024;
    explicit DeviceGlyphCache(int64_t byteBudget = kDefaultBudget) : budget_(byteBudget) {}

    struct Glyph {
        QPainterPath path;  // at the range's size, the baseline at y = 0
        QRectF box;         // its bounding box
        double scale = 0;   // to the size asked for
    };
    // The outline of `code` in `font` (family, weight, style) at `pixelSize`;
    // fonts that lack the character fall back as Qt's text drawing does.
    // Needs a QGuiApplication; without one every outline is empty.
    Glyph glyph(const QFont& font, char32_t code, double pixelSize);

    int64_t bytes() const { return bytes_; }
    size_t size() const { return entries_.size(); }
    uint64_t misses() const { return misses_; }
    void clear();

    // The size outlines are taken at for `pixelSize`: powers of two from 8 to 4096.
    static int rangeSize(double pixelSize);

private:
    struct Key {
        QString family;
        int weight = 0;
        bool italic = false;
        char32_t code = 0;
        int size = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        QPainterPath path;
        QRectF box;
        int64_t bytes = 0;
    };

    int64_t budget_;
    int64_t bytes_ = 0;
    uint64_t misses_ = 0;
    std::list<Entry> lru_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> entries_;
};

}  // namespace swf
