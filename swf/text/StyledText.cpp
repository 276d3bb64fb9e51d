/*
 * Keeps UTF-16 text together with runs, each a length and a full TextFormat, whose lengths add up
 * to the text length. Range edits (apply, replace) first split runs at the range ends with
 * splitAt, then rewrite or swap the runs in between. They then call normalize, which gives every
 * character the paragraph format of its paragraph's first character and merges equal neighbours;
 * fromParagraphs ends the same way. paragraphs() cuts the text back at its breaks for layout and
 * markup, and hash() folds the text and every run's format into one value.
 */
#include "swf/text/StyledText.h"

#include <algorithm>
#include <functional>

namespace swf {

// CR and LF each count alone; paragraphEnd treats a CR LF pair as one break.
bool isParagraphBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

namespace {

// The index just past the break that ends the paragraph holding `index`
// (the text's length for the last paragraph).
uint32_t paragraphEnd(const std::u16string& text, uint32_t index) {
    uint32_t i = index;
    while (i < text.size() && !isParagraphBreak(text[i])) ++i;
    // A CR followed by LF is stepped over as one break: in "a\r\nb" from index 0 the scan stops at
    // 1 and returns 3, the start of "b".
    if (i < text.size()) i += (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
    return i;
}

// The index of the first character of the paragraph holding `index`.
uint32_t paragraphStart(const std::u16string& text, uint32_t index) {
    // The index is clamped to the length, and a break just before it ends the previous paragraph,
    // so an index right after a break is a paragraph start.
    uint32_t i = std::min<uint32_t>(index, uint32_t(text.size()));
    while (i > 0 && !isParagraphBreak(text[i - 1])) --i;
    return i;
}

// With the paragraph fields cleared, applying this over a sub-range can never change paragraph
// properties.
PartialTextFormat characterPart(PartialTextFormat f) {
    f.align.reset();
    f.leftMargin.reset();
    f.rightMargin.reset();
    f.indent.reset();
    f.blockIndent.reset();
    f.leading.reset();
    f.bullet.reset();
    f.tabStops.reset();
    return f;
}

PartialTextFormat paragraphPart(const PartialTextFormat& f) {
    PartialTextFormat p;
    p.align = f.align;
    p.leftMargin = f.leftMargin;
    p.rightMargin = f.rightMargin;
    p.indent = f.indent;
    p.blockIndent = f.blockIndent;
    p.leading = f.leading;
    p.bullet = f.bullet;
    p.tabStops = f.tabStops;
    return p;
}

}  // namespace

StyledText::StyledText(std::u16string text, const TextFormat& format) : text_(std::move(text)) {
    // Empty text keeps no run at all, which keeps the lengths equal to the text's.
    if (!text_.empty()) runs_.push_back({length(), format});
}

StyledText StyledText::fromParagraphs(const std::vector<TextParagraph>& paragraphs, const TextFormat& base) {
    StyledText out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const TextParagraph& p = paragraphs[i];
        // `last` ends as the format of the paragraph's last non-empty run, or `base` if it has
        // none, so the joining CR is styled like the text before it.
        TextFormat last = base;
        for (const TextRun& r : p.runs) {
            // Empty runs are skipped so that no zero-length run is stored.
            if (r.text.isEmpty()) continue;
            out.text_.append(reinterpret_cast<const char16_t*>(r.text.utf16()), size_t(r.text.size()));
            out.runs_.push_back({uint32_t(r.text.size()), r.format});
            out.runs_.back().format.paragraph = p.format;
            last = out.runs_.back().format;
        }
        // No break follows the last paragraph: N paragraphs give N-1 CRs.
        if (i + 1 < paragraphs.size()) {
            last.paragraph = p.format;
            out.text_ += u'\r';
            out.runs_.push_back({1, last});
        }
    }
    out.normalize();
    return out;
}

// A linear scan over the run lengths; an index at or past the end falls through to the last run.
const TextFormat& StyledText::formatAt(uint32_t index, const TextFormat& fallback) const {
    if (runs_.empty()) return fallback;
    uint32_t end = 0;
    for (const Run& r : runs_) {
        end += r.length;
        if (index < end) return r.format;
    }
    return runs_.back().format;
}

PartialTextFormat StyledText::common(uint32_t begin, uint32_t end) const {
    end = std::min(end, length());
    if (begin >= end) return {};
    PartialTextFormat out;
    bool first = true;
    uint32_t at = 0;
    for (const Run& r : runs_) {
        const uint32_t runEnd = at + r.length;
        // A run overlaps [begin, end) when it ends after begin and starts before end; the first
        // such run seeds the result, and later ones keep only the properties they match.
        if (runEnd > begin && at < end) {
            if (first) out = PartialTextFormat::of(r.format), first = false;
            else out.keepCommon(r.format);
        }
        at = runEnd;
        if (at >= end) break;
    }
    return out;
}

void StyledText::splitAt(uint32_t index) {
    uint32_t at = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        // If a boundary already lies at index nothing changes; runs of 5 and 3 split at 6 become
        // 5, 1 and 2, and an index at or past the end changes nothing.
        if (index == at) return;
        if (index < at + runs_[i].length) {
            Run tail = runs_[i];
            tail.length = at + runs_[i].length - index;
            runs_[i].length = index - at;
            runs_.insert(runs_.begin() + long(i) + 1, std::move(tail));
            return;
        }
        at += runs_[i].length;
    }
}

void StyledText::apply(uint32_t begin, uint32_t end, const PartialTextFormat& format) {
    end = std::min(end, length());
    // An empty range or an empty format changes nothing and skips normalize.
    if (begin >= end || format.empty()) return;
    auto applyOn = [this](uint32_t from, uint32_t to, const PartialTextFormat& part) {
        if (part.empty()) return;
        // Splitting at both ends makes every run lie wholly inside or outside [from, to), so
        // testing each run's start is enough.
        splitAt(from);
        splitAt(to);
        uint32_t at = 0;
        for (Run& r : runs_) {
            if (at >= from && at < to) part.applyTo(r.format);
            at += r.length;
        }
    };
    applyOn(begin, end, characterPart(format));
    if (format.touchesParagraph())
        applyOn(paragraphStart(text_, begin), paragraphEnd(text_, end - 1), paragraphPart(format));
    normalize();
}

void StyledText::replace(uint32_t begin, uint32_t end, std::u16string_view text, const TextFormat& format) {
    begin = std::min(begin, length());
    // A reversed range becomes an insertion at begin, and both ends stay within the text.
    end = std::clamp(end, begin, length());
    splitAt(begin);
    splitAt(end);
    std::vector<Run> runs;
    uint32_t at = 0;
    bool inserted = false;
    // The new run goes in once, before the first run at or after begin; empty text adds no run,
    // which makes the call a deletion.
    auto insert = [&] {
        if (!text.empty()) runs.push_back({uint32_t(text.size()), format});
        inserted = true;
    };
    for (Run& r : runs_) {
        if (at >= begin && !inserted) insert();
        // The splits made the runs inside [begin, end) whole, so dropping them removes exactly
        // that span.
        if (at < begin || at >= end) runs.push_back(std::move(r));
        at += r.length;
    }
    // When begin is at the end of the text, or there are no runs, the insertion goes last.
    if (!inserted) insert();
    runs_ = std::move(runs);
    text_.replace(begin, end - begin, text);
    // normalize reads text_ for paragraph ends, so it has to follow the text change.
    normalize();
}

void StyledText::normalize() {
    // Every character takes the paragraph format of its paragraph's first one.
    std::vector<Run> out;
    out.reserve(runs_.size());
    uint32_t at = 0;
    ParagraphFormat current;
    uint32_t nextStart = 0;  // the next paragraph start at or after `at`
    for (Run& r : runs_) {
        const uint32_t runEnd = at + r.length;
        // Runs are cut at paragraph starts: one run over "ab\rc" becomes pieces [0, 3) and [3, 4),
        // each taking the paragraph format of the run at its paragraph's start.
        while (at < runEnd) {
            if (at == nextStart) {
                current = r.format.paragraph;
                nextStart = paragraphEnd(text_, at);
            }
            const uint32_t pieceEnd = std::min(runEnd, nextStart > at ? nextStart : runEnd);
            Run piece{pieceEnd - at, r.format};
            piece.format.paragraph = current;
            // Equal neighbours merge, so the runs never hold two adjacent runs with the same
            // format.
            if (!out.empty() && out.back().format == piece.format) out.back().length += piece.length;
            else out.push_back(std::move(piece));
            at = pieceEnd;
        }
    }
    runs_ = std::move(out);
}

std::vector<TextParagraph> StyledText::paragraphs(const TextFormat& base, std::vector<uint32_t>* starts) const {
    std::vector<TextParagraph> out;
    if (starts) starts->clear();
    uint32_t start = 0;
    size_t run = 0;
    uint32_t runStart = 0;
    while (true) {
        // `end` is past the break, and `textEnd` walks back over the CR and LF so that neither
        // appears in the paragraph's text.
        const uint32_t end = paragraphEnd(text_, start);
        uint32_t textEnd = end;
        while (textEnd > start && isParagraphBreak(text_[textEnd - 1])) --textEnd;
        TextParagraph p;
        p.format = start < length() ? formatAt(start, base).paragraph
                   : runs_.empty()  ? base.paragraph
                                    : runs_.back().format.paragraph;
        while (run < runs_.size() && runStart + runs_[run].length <= start) runStart += runs_[run++].length;
        for (size_t i = run, at = runStart; i < runs_.size() && at < textEnd; at += runs_[i++].length) {
            const uint32_t from = std::max<uint32_t>(uint32_t(at), start);
            const uint32_t to = std::min<uint32_t>(uint32_t(at) + runs_[i].length, textEnd);
            // A run that overlaps only the break adds nothing.
            if (to > from)
                p.runs.push_back({QString::fromUtf16(text_.data() + from, qsizetype(to - from)), runs_[i].format});
        }
        out.push_back(std::move(p));
        if (starts) starts->push_back(start);
        if (end >= length()) {
            // Text ending in a break has an empty paragraph after it.
            if (end > start && end == length() && isParagraphBreak(text_[end - 1])) {
                TextParagraph last;
                last.format = runs_.back().format.paragraph;
                out.push_back(std::move(last));
                if (starts) starts->push_back(end);
            }
            break;
        }
        start = end;
    }
    return out;
}

size_t StyledText::hash() const {
    size_t h = std::hash<std::u16string>{}(text_);
    // Each value is mixed in by multiplying by a constant and xoring, so the order of runs changes
    // the result.
    auto mix = [&h](size_t v) { h = h * 1000003u ^ v; };
    for (const Run& r : runs_) {
        const TextFormat& f = r.format;
        const ParagraphFormat& p = f.paragraph;
        mix(r.length);
        mix(std::hash<std::string>{}(f.face) ^ std::hash<std::string>{}(f.url) * 31 ^ std::hash<std::string>{}(f.target));
        mix(std::hash<double>{}(f.size) ^ std::hash<double>{}(f.letterSpacing) * 7);
        mix(size_t(f.color.r) << 24 | size_t(f.color.g) << 16 | size_t(f.color.b) << 8 | f.color.a);
        // The flags and the alignment are packed into one word, with alignment above bit 5.
        mix(size_t(f.bold) | size_t(f.italic) << 1 | size_t(f.underline) << 2 | size_t(f.kerning) << 3 |
            size_t(p.bullet) << 4 | size_t(p.align) << 5);
        for (double v : {p.leftMargin, p.rightMargin, p.indent, p.blockIndent, p.leading}) mix(std::hash<double>{}(v));
        for (double v : p.tabStops) mix(std::hash<double>{}(v));
    }
    return h;
}

}  // namespace swf
