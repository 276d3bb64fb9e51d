#include "swf/text/EditText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "swf/text/HtmlText.h"
#include "swf/text/StyledText.h"

namespace swf {
namespace {

constexpr double kGutter = 2 * kTwipsPerPixel;  // fields keep 2 px free inside their bounds
constexpr size_t kMaxChars = 64 * 1024;        // longer contents are cut off
constexpr double kDefaultTabStep = 36 * kTwipsPerPixel;  // tab stops where a paragraph sets none

// How one text format is drawn and measured.
struct FontFace {
    TextFormat format;
    std::shared_ptr<const FontDefinition> embedded;  // set when drawing glyph outlines
    double glyphScale = 0;                           // twips per glyph unit
    std::optional<QFont> font;                       // system font (pixel size = twips)
    std::optional<QFontMetricsF> metrics;
    double ascent = 0, descent = 0;
    // Kerning is a format's choice (TextFormat.kerning, <font kerning="1">), off by
    // default, and only an embedded font's own pair table gives the adjustments:
    // fields drawn with system fonts keep plain advances.
    bool kerning = false;

    // The change to the advance of `left` when `right` follows it, in twips.
    double kerningBetween(char16_t left, char16_t right, GlyphPathCache& glyphs) const {
        if (!kerning) return 0;
        return glyphs.kerning(embedded, uint16_t(left), uint16_t(right)) * glyphScale;
    }

    double advance(char16_t c, GlyphPathCache& glyphs) const {
        if (embedded) {
            const int i = glyphs.indexForCode(embedded, c);
            if (i < 0) return c == ' ' ? format.size / 4 : 0;
            const Glyph& g = embedded->glyphs[size_t(i)];
            if (embedded->hasLayout) return g.advance * glyphScale;
            // No layout table: the outline's right edge plus a little spacing.
            const QPainterPath* p = glyphs.path(embedded, uint32_t(i));
            return (p ? p->boundingRect().right() * glyphScale : 0) + format.size / 20;
        }
        if (metrics) return metrics->horizontalAdvance(QChar(c));
        return 0;
    }
};

constexpr uint32_t kNoIndex = UINT32_MAX;

struct PlacedChar {
    char16_t ch;
    uint32_t face;
    double x, advance;  // the advance includes `kern`
    uint32_t index;     // in the field's text
    double kern = 0;    // kerning with the next character on the line
};

struct Line {
    std::vector<PlacedChar> chars;
    TextAlign align = TextAlign::Left;
    double left = 0;   // from the text area's left edge: margin, block indent, indent, bullet
    double avail = 0;  // width left for the characters
    double leading = 0;
    double ascent = 0, descent = 0;
    bool bullet = false;   // the first line of a bulleted paragraph
    bool wrapped = false;  // ends where word wrap broke the paragraph
    uint32_t endIndex = kNoIndex;  // the index just past the paragraph, on its last line
    double x0 = 0, top = 0;        // placed by FieldLayout::place()
    double width() const {  // trailing spaces do not count
        for (size_t i = chars.size(); i-- > 0;)
            if (chars[i].ch != ' ') return chars[i].x + chars[i].advance;
        return 0;
    }
};

// Widens the spaces between the line's first and last words so that the line
// grows by `room`. Returns false (leaving the line as it was) when it has no
// such spaces.
bool justify(Line& line, double room) {
    size_t first = 0, last = line.chars.size();
    while (first < last && line.chars[first].ch == ' ') ++first;
    while (last > first && line.chars[last - 1].ch == ' ') --last;
    const auto gaps = std::count_if(line.chars.begin() + long(first), line.chars.begin() + long(last),
                                    [](const PlacedChar& c) { return c.ch == ' '; });
    if (gaps == 0) return false;
    const double extra = room / double(gaps);
    double shift = 0;
    for (size_t i = first; i < line.chars.size(); ++i) {
        PlacedChar& c = line.chars[i];
        c.x += shift;
        if (c.ch == ' ' && i < last) {
            c.advance += extra;
            shift += extra;
        }
    }
    return true;
}

bool sameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

class FieldLayout {
public:
    FieldLayout(const EditTextDefinition& field, const Movie* movie, GlyphPathCache& glyphs,
                DeviceGlyphCache* device = nullptr)
        : field_(field), movie_(movie), glyphs_(glyphs), device_(device) {
        if (movie && field.hasFont) font_ = movie->get<FontDefinition>(field.fontId);
        systemFonts_ = QGuiApplication::instance() != nullptr;
    }

    // `starts` holds the text index of each paragraph's first character.
    void layout(const std::vector<TextParagraph>& paragraphs, const std::vector<uint32_t>& starts,
                const TextFormat& base) {
        const double area = field_.bounds.width() - 2 * kGutter;
        const bool wrap = field_.wordWrap && field_.multiline;
        size_t budget = kMaxChars;
        for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
            const TextParagraph& para = paragraphs[pi];
            const ParagraphFormat& pf = para.format;
            uint32_t index = pi < starts.size() ? starts[pi] : kNoIndex;
            const uint32_t firstFace = faceFor(para.runs.empty() ? base : para.runs.front().format);
            const double bulletIndent = pf.bullet ? faces_[firstFace].format.size : 0;
            auto startLine = [&](Line& line, bool first) {
                line.align = pf.align;
                line.left = pf.leftMargin + pf.blockIndent + bulletIndent + (first ? pf.indent : 0);
                line.avail = area - line.left - pf.rightMargin;
                line.leading = pf.leading;
                line.bullet = first && pf.bullet;
            };
            Line line;
            startLine(line, true);
            includeMetrics(line, firstFace);
            double x = 0;
            int lastSpace = -1;
            for (const TextRun& run : para.runs) {
                const uint32_t face = faceFor(run.format);
                for (QChar qc : run.text) {
                    if (budget == 0) break;
                    --budget;
                    const char16_t c = field_.password ? u'*' : char16_t(qc.unicode());
                    const double adv = c == u'\t' ? tabAdvance(x, pf) : faces_[face].advance(c, glyphs_) +
                                                                          run.format.letterSpacing;
                    double kern = kerningBefore(line, face, c);
                    if (wrap && c != ' ' && !line.chars.empty() && x + kern + adv > line.avail) {
                        Line next;
                        startLine(next, false);
                        // Break after the last space, or before this character in a long word.
                        const size_t cut = lastSpace >= 0 ? size_t(lastSpace) + 1 : line.chars.size();
                        next.chars.assign(line.chars.begin() + long(cut), line.chars.end());
                        line.chars.resize(cut);
                        // A line's last character kerns with nothing.
                        if (!line.chars.empty()) {
                            line.chars.back().advance -= line.chars.back().kern;
                            line.chars.back().kern = 0;
                        }
                        line.wrapped = true;
                        recomputeMetrics(line, firstFace);
                        finishLine(std::move(line));
                        line = std::move(next);
                        x = 0;
                        for (PlacedChar& pc : line.chars) {
                            pc.x = x;
                            x += pc.advance;
                        }
                        recomputeMetrics(line, face);
                        lastSpace = -1;
                        kern = kerningBefore(line, face, c);
                    }
                    if (kern != 0) {
                        line.chars.back().advance += kern;
                        line.chars.back().kern = kern;
                        x += kern;
                    }
                    includeMetrics(line, face);
                    line.chars.push_back({c, face, x, adv, index});
                    if (index != kNoIndex) ++index;
                    if (c == ' ') lastSpace = int(line.chars.size()) - 1;
                    x += adv;
                }
            }
            line.endIndex = index;
            finishLine(std::move(line));
        }
        place();
    }

    // Caret stops for indices 0..length.
    EditTextGeometry geometry(uint32_t length) const {
        EditTextGeometry g;
        const Rect& b = field_.bounds;
        g.textBox = {b.xMin + int32_t(kGutter + field_.leftMargin), b.xMax - int32_t(kGutter + field_.rightMargin),
                     b.yMin + int32_t(kGutter), b.yMax - int32_t(kGutter)};
        g.stops.assign(size_t(length) + 1, CaretStop{0, 0, -1, 0});
        auto set = [&](uint32_t index, double x, const Line& line, uint32_t li) {
            if (index > length || g.stops[index].bottom >= g.stops[index].top) return;
            g.stops[index] = {x, line.top, line.top + line.ascent + line.descent, li};
        };
        for (uint32_t li = 0; li < lines_.size(); ++li) {
            const Line& line = lines_[li];
            g.lineTops.push_back(line.top);
            g.lineBottoms.push_back(line.top + line.ascent + line.descent);
            g.textWidth = std::max(g.textWidth, line.width());
            // Margins, indents and the line: what the text area would need to show it unscrolled.
            g.contentWidth = std::max(g.contentWidth, line.width() + b.width() - 2 * kGutter - line.avail);
            for (const PlacedChar& c : line.chars) set(c.index, line.x0 + c.x, line, li);
            const double end = line.chars.empty() ? 0 : line.chars.back().x + line.chars.back().advance;
            set(line.endIndex, line.x0 + end, line, li);
        }
        if (!lines_.empty()) g.textHeight = g.lineBottoms.back() - g.lineTops.front();
        // Indices nothing was placed for (the second unit of a line break,
        // text past the size limit) share the stop before them.
        CaretStop last{double(g.textBox.xMin), double(g.textBox.yMin), double(g.textBox.yMin + field_.fontHeight), 0};
        for (CaretStop& stop : g.stops) {
            if (stop.bottom < stop.top) stop = last;
            last = stop;
        }
        return g;
    }

    // Adds the visible lines as seen through `view`: bullets, selection
    // bands and glyphs, all cut to the field's box.
    void paint(TextPictureBuilder& out, const EditTextView* view) {
        const Rect& b = field_.bounds;
        const size_t firstLine = view ? std::min<size_t>(view->scrollLine, lines_.size()) : 0;
        const double scrollY = firstLine < lines_.size() ? lines_[firstLine].top - lines_.front().top : 0;
        const double scrollX = view ? view->scrollX : 0;
        const uint32_t selBegin = view ? view->selectionBegin : 0, selEnd = view ? view->selectionEnd : 0;
        auto selected = [&](const PlacedChar& c) { return c.index >= selBegin && c.index < selEnd; };
        Line stretched;
        for (size_t li = firstLine; li < lines_.size(); ++li) {
            const Line& laid = lines_[li];
            const double y = laid.top - scrollY;
            if (y > b.yMax) break;
            const double baseline = y + laid.ascent;
            const double x0 = laid.x0 - scrollX;
            const double room = laid.avail - laid.width();
            if (laid.bullet) paintBullet(out, laid, x0, baseline);
            // Justified lines fill the width, except a paragraph's last line.
            const Line* line = &laid;
            if (laid.align == TextAlign::Justify && laid.wrapped && room > 0) {
                stretched = laid;
                if (justify(stretched, room)) line = &stretched;
            }
            const std::vector<PlacedChar>& chars = line->chars;
            if (selEnd > selBegin) {
                // The selection is shown inverted: a black band under white text.
                for (const PlacedChar& c : chars)
                    if (selected(c))
                        out.rect(QRectF(x0 + c.x, y, c.advance, laid.ascent + laid.descent), Rgba{0, 0, 0, 255}, true);
            }
            // Runs of characters sharing a face and selection share an underline.
            // Tabs end runs too: nothing is drawn for them.
            for (size_t i = 0; i < chars.size();) {
                size_t j = i;
                while (j < chars.size() && chars[j].face == chars[i].face && selected(chars[j]) == selected(chars[i]) &&
                       chars[j].ch != u'\t')
                    ++j;
                if (j == i) {  // a tab
                    ++i;
                    continue;
                }
                paintRun(out, *line, i, j, x0, baseline, selected(chars[i]));
                i = j;
            }
        }
    }

    // Places every line: its left edge after alignment and its top.
    void place() {
        const Rect& b = field_.bounds;
        double y = b.yMin + kGutter;
        for (Line& line : lines_) {
            line.x0 = b.xMin + kGutter + line.left;
            const double room = line.avail - line.width();
            if (line.align == TextAlign::Right) line.x0 += room;
            else if (line.align == TextAlign::Center) line.x0 += room / 2;
            line.top = y;
            y += line.ascent + line.descent + line.leading;
        }
    }

private:
    // The next tab stop after `x`: the paragraph's own, then every half inch.
    static double tabAdvance(double x, const ParagraphFormat& pf) {
        for (double stop : pf.tabStops)
            if (stop > x) return stop - x;
        const double last = pf.tabStops.empty() ? 0 : std::max(0.0, pf.tabStops.back());
        return std::floor((x - last) / kDefaultTabStep + 1) * kDefaultTabStep + last - x;
    }

    void paintBullet(TextPictureBuilder& out, const Line& line, double x0, double baseline) {
        if (line.chars.empty()) return;
        const FontFace& face = faces_[line.chars.front().face];
        const double size = face.format.size;
        out.ellipse(QPointF(x0 - size / 2, baseline - size * 0.3), size / 8, face.format.color, true);
    }

    // An embedded font with outlines of the field's movie by name (any case;
    // the lowest id of several).
    std::shared_ptr<const FontDefinition> fontNamed(const std::string& name) const {
        if (!movie_ || name.empty()) return nullptr;
        std::shared_ptr<const FontDefinition> best;
        uint16_t bestId = 0;
        for (const auto& [id, character] : movie_->dictionary)
            if (const auto* font = std::get_if<std::shared_ptr<const FontDefinition>>(&character))
                if (*font && !(*font)->glyphs.empty() && sameName((*font)->name, name) && (!best || id < bestId)) {
                    best = *font;
                    bestId = id;
                }
        return best;
    }

    uint32_t faceFor(const TextFormat& format) {
        for (uint32_t i = 0; i < faces_.size(); ++i)
            if (faces_[i].format.sameCharacters(format)) return i;
        FontFace f;
        f.format = format;
        const bool embeddedName = format.face.empty() || (font_ && sameName(format.face, font_->name));
        // A face naming another font of the field's movie takes that font's outlines.
        const std::shared_ptr<const FontDefinition> font =
            embeddedName ? font_ : field_.useOutlines ? fontNamed(format.face) : nullptr;
        if (field_.useOutlines && font && !font->glyphs.empty() && font->emSquare > 0) {
            f.embedded = font;
            f.glyphScale = format.size / font->emSquare;
            f.kerning = format.kerning && !font->kerning.empty();
            if (font->hasLayout && font->ascent > 0) {
                f.ascent = font->ascent * f.glyphScale;
                f.descent = font->descent * f.glyphScale;
            } else {
                f.ascent = format.size * 0.8;
                f.descent = format.size * 0.2;
            }
        } else if (systemFonts_) {
            const std::string& name = format.face.empty() && font_ ? font_->name : format.face;
            QFont q(systemFontFamily(name));
            q.setPixelSize(std::max(1, int(format.size + 0.5)));
            q.setBold(format.bold || (format.face.empty() && font_ && font_->bold));
            q.setItalic(format.italic || (format.face.empty() && font_ && font_->italic));
            q.setUnderline(format.underline);
            q.setHintingPreference(QFont::PreferNoHinting);
            // Advances are measured without the spacing (the layout adds it) and drawn with it.
            f.metrics.emplace(q);
            if (format.letterSpacing != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, format.letterSpacing);
            f.font = q;
            f.ascent = f.metrics->ascent();
            f.descent = f.metrics->descent();
        }
        faces_.push_back(std::move(f));
        return uint32_t(faces_.size() - 1);
    }

    // The kerning between the line's last character and `c` in `face`: only
    // between characters set in one embedded font at one size (the pair table
    // is the font's own), whatever else of their format differs.
    double kerningBefore(const Line& line, uint32_t face, char16_t c) {
        if (line.chars.empty() || c == u'\t' || line.chars.back().ch == u'\t') return 0;
        const FontFace& before = faces_[line.chars.back().face];
        const FontFace& now = faces_[face];
        if (before.embedded != now.embedded || before.glyphScale != now.glyphScale) return 0;
        // The adjustment goes to the first character's advance: its format decides.
        return before.kerningBetween(line.chars.back().ch, c, glyphs_);
    }
    void includeMetrics(Line& line, uint32_t face) const {
        line.ascent = std::max(line.ascent, faces_[face].ascent);
        line.descent = std::max(line.descent, faces_[face].descent);
    }
    void recomputeMetrics(Line& line, uint32_t fallbackFace) const {
        line.ascent = line.descent = 0;
        if (line.chars.empty()) includeMetrics(line, fallbackFace);
        for (const PlacedChar& c : line.chars) includeMetrics(line, c.face);
    }
    void finishLine(Line&& line) {
        if (!field_.multiline && !lines_.empty()) {
            // Single-line fields run every paragraph into one line.
            Line& only = lines_.front();
            double x = only.chars.empty() ? 0 : only.chars.back().x + only.chars.back().advance;
            for (PlacedChar c : line.chars) {
                c.x = x;
                x += c.advance;
                only.chars.push_back(c);
            }
            only.endIndex = line.endIndex;
            only.ascent = std::max(only.ascent, line.ascent);
            only.descent = std::max(only.descent, line.descent);
            return;
        }
        lines_.push_back(std::move(line));
    }

    void paintRun(TextPictureBuilder& out, const Line& line, size_t from, size_t to, double x0, double baseline,
                  bool inverted) {
        const FontFace& face = faces_[line.chars[from].face];
        const Rgba color = inverted ? Rgba{255, 255, 255, 255} : face.format.color;
        double underlineOffset = 0, thickness = 0;
        if (face.embedded) {
            for (size_t i = from; i < to; ++i) {
                const PlacedChar& c = line.chars[i];
                const int g = glyphs_.indexForCode(face.embedded, c.ch);
                const QPainterPath* path = g >= 0 ? glyphs_.path(face.embedded, uint32_t(g)) : nullptr;
                if (!path || path->isEmpty()) continue;
                out.glyph(*path, path->boundingRect(), face.glyphScale, x0 + c.x, baseline, color, true);
            }
            thickness = std::max(face.format.size / 16, 20.0);
            underlineOffset = thickness;
        } else if (face.font && device_) {
            for (size_t i = from; i < to; ++i) {
                const PlacedChar& c = line.chars[i];
                char32_t code = c.ch;
                // A surrogate pair is one character, drawn at its first unit.
                if (QChar::isHighSurrogate(c.ch) && i + 1 < line.chars.size() &&
                    QChar::isLowSurrogate(line.chars[i + 1].ch))
                    code = QChar::surrogateToUcs4(c.ch, line.chars[i + 1].ch);
                else if (QChar::isSurrogate(c.ch))
                    continue;
                if (code == u' ') continue;
                const DeviceGlyphCache::Glyph g = device_->glyph(*face.font, code, face.font->pixelSize());
                out.glyph(g.path, g.box, g.scale, x0 + c.x, baseline, color, true);
            }
            underlineOffset = face.metrics->underlinePos();
            thickness = face.metrics->lineWidth();
        }
        if (face.format.underline && thickness > 0) {
            const PlacedChar& last = line.chars[to - 1];
            out.rect(QRectF(x0 + line.chars[from].x, baseline + underlineOffset, last.x + last.advance - line.chars[from].x,
                            thickness),
                     color, true);
        }
    }

    const EditTextDefinition& field_;
    const Movie* movie_;
    GlyphPathCache& glyphs_;
    DeviceGlyphCache* device_;
    std::shared_ptr<const FontDefinition> font_;
    bool systemFonts_ = false;
    std::vector<FontFace> faces_;
    std::vector<Line> lines_;
};

// A field's text laid out.
struct LaidOutField {
    FieldLayout layout;
    uint32_t length = 0;  // UTF-16 units of the text the indices count

    LaidOutField(const EditTextDefinition& field, const StyledText& text, const Movie* movie, GlyphPathCache& glyphs,
                 DeviceGlyphCache* device = nullptr)
        : layout(field, movie, glyphs, device), length(text.length()) {
        std::vector<uint32_t> starts;
        const TextFormat base = fieldTextFormat(field);
        layout.layout(text.paragraphs(base, &starts), starts, base);
    }
};

}  // namespace

TextFormat fieldTextFormat(const EditTextDefinition& field) {
    TextFormat f;
    f.size = field.fontHeight;
    if (field.hasTextColor) f.color = field.textColor;
    f.paragraph.align = field.align;
    f.paragraph.leftMargin = field.leftMargin;
    f.paragraph.rightMargin = field.rightMargin;
    f.paragraph.indent = field.indent;
    f.paragraph.leading = field.leading;
    return f;
}

StyledText styledContent(const EditTextDefinition& field, const std::string& content) {
    const TextFormat base = fieldTextFormat(field);
    const std::string_view text(content.data(), std::min(content.size(), kMaxChars * 4));
    if (field.html) return StyledText::fromParagraphs(parseHtmlText(text, base, field.align), base);
    const QString plain = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return StyledText(plain.toStdU16String(), base);
}

QString systemFontFamily(const std::string& swfName) {
    if (swfName.empty() || swfName == "_sans") return QStringLiteral("DejaVu Sans");
    if (swfName == "_serif") return QStringLiteral("DejaVu Serif");
    if (swfName == "_typewriter") return QStringLiteral("DejaVu Sans Mono");
    return QString::fromStdString(swfName);
}

std::shared_ptr<const TextPicture> layOutEditText(const EditTextDefinition& field,
                                                  std::shared_ptr<const StyledText> text, const Movie* movie,
                                                  TextGlyphCaches& caches, const EditTextView* view) {
    TextPictureBuilder out;
    const Rect& b = field.bounds;
    if (!text) text = std::make_shared<const StyledText>();
    if (!b.empty()) {
        const QRectF box(b.xMin, b.yMin, b.width(), b.height());
        if (field.border) {
            out.rect(box, Rgba{255, 255, 255, 255}, false);
            out.frame(box, Rgba{0, 0, 0, 255});
        }
        out.setClip(box);
        LaidOutField laid(field, *text, movie, caches.embedded, &caches.device);
        laid.layout.paint(out, view);
        if (view && view->caret >= 0) {
            const EditTextGeometry g = laid.layout.geometry(laid.length);
            const CaretStop& stop = g.stops[std::min<size_t>(size_t(view->caret), g.stops.size() - 1)];
            const double scrollY =
                view->scrollLine < g.lineTops.size() ? g.lineTops[view->scrollLine] - g.lineTops[0] : 0;
            const double x = stop.x - view->scrollX;
            out.caret(QPointF(x, stop.top - scrollY), QPointF(x, stop.bottom - scrollY),
                      field.hasTextColor ? field.textColor : Rgba{0, 0, 0, 255});
        }
    }
    out.setSource(std::move(text));
    return out.finish();
}

EditTextGeometry editTextGeometry(const EditTextDefinition& field, const std::string& content, const Movie* movie,
                                  GlyphPathCache& glyphs) {
    return editTextGeometry(field, styledContent(field, content), movie, glyphs);
}

EditTextGeometry editTextGeometry(const EditTextDefinition& field, const StyledText& text, const Movie* movie,
                                  GlyphPathCache& glyphs) {
    LaidOutField laid(field, text, movie, glyphs);
    return laid.layout.geometry(laid.length);
}

uint32_t EditTextGeometry::indexAt(Point field, const EditTextView& view) const {
    if (stops.empty()) return 0;
    const double scrollY = view.scrollLine < lineTops.size() ? lineTops[view.scrollLine] - lineTops[0] : 0;
    const double x = field.x + view.scrollX, y = field.y + scrollY;
    // The line under the point (the first or last one beyond them), then the
    // stop on it nearest to the point.
    uint32_t line = 0;
    for (uint32_t i = 0; i < lineTops.size(); ++i)
        if (y >= lineTops[i]) line = i;
    uint32_t best = 0;
    double bestDistance = -1;
    for (uint32_t i = 0; i < stops.size(); ++i) {
        if (stops[i].line != line) continue;
        const double d = std::abs(stops[i].x - x);
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

}  // namespace swf
