/*
 * Caches device font outlines keyed by family, weight, italic, character and a power-of-two size.
 * A hit moves the entry to the front of lru_ and returns it. A miss draws the character with Qt at
 * the range's size, estimates its bytes and puts it at the front, then evicts from the back while
 * over budget_. entries_ holds iterators into lru_, which splice and push_front leave valid.
 */
#include "swf/text/DeviceGlyphs.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace swf {

int DeviceGlyphCache::rangeSize(double pixelSize) {
    // The negated test also sends NaN, zero and negatives to 8.
    if (!(pixelSize > 8)) return 8;
    if (pixelSize >= 4096) return 4096;
    // 100 px: log2 is about 6.64, which rounds to 7, giving 128. 90 px: log2 is about 6.49, which
    // rounds to 6, giving 64, and the scale is 90/64 = 1.40625.
    return 1 << int(std::lround(std::log2(pixelSize)));
}

size_t DeviceGlyphCache::KeyHash::operator()(const Key& k) const {
    size_t h = qHash(k.family);
    for (uint64_t v : {uint64_t(k.weight), uint64_t(k.italic), uint64_t(k.code), uint64_t(k.size)})
        h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return h;
}

DeviceGlyphCache::Glyph DeviceGlyphCache::glyph(const QFont& font, char32_t code, double pixelSize) {
    const int size = rangeSize(pixelSize);
    Key key{font.family(), font.weight(), font.italic(), code, size};
    // A non-positive or non-finite size gives scale 0, drawing nothing at any range.
    const double scale = pixelSize > 0 && std::isfinite(pixelSize) ? pixelSize / size : 0;
    if (auto it = entries_.find(key); it != entries_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return {it->second->path, it->second->box, scale};
    }
    ++misses_;
    Entry e;
    e.key = key;
    if (QGuiApplication::instance()) {
        QFont f(font);
        f.setPixelSize(size);
        f.setUnderline(false);
        f.setStrikeOut(false);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        f.setHintingPreference(QFont::PreferNoHinting);
        const char32_t units[] = {code};
        e.path.addText(QPointF(0, 0), f, QString::fromUcs4(units, 1));
        e.path.setFillRule(Qt::WindingFill);
        e.box = e.path.boundingRect();
    }
    // A byte estimate rather than a measurement: 24 per path element, plus the entry, 64 bytes of
    // overhead and two per family character.
    e.bytes = int64_t(e.path.elementCount()) * 24 + int64_t(sizeof(Entry)) + 64 + key.family.size() * 2;
    bytes_ += e.bytes;
    lru_.push_front(std::move(e));
    entries_[key] = lru_.begin();
    Glyph out{lru_.front().path, lru_.front().box, scale};
    // Over budget: the least recently used go (never the one just made).
    while (bytes_ > budget_ && lru_.size() > 1) {
        bytes_ -= lru_.back().bytes;
        entries_.erase(lru_.back().key);
        lru_.pop_back();
    }
    return out;
}

void DeviceGlyphCache::clear() {
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
}

}  // namespace swf
