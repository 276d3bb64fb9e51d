// The markup the player gives for a field's htmlText.

#include <cmath>
#include <cstdio>

#include "swf/text/HtmlText.h"
#include "swf/text/StyledText.h"

namespace swf {
namespace {

// Twips as pixels: whole numbers plainly, others with up to two decimals.
std::string pixels(double twips) {
    // Whole pixel counts print with no decimals and others with two that are then trimmed, so 12.5
    // pixels reads "12.50" and then "12.5".
    const double px = twips / kTwipsPerPixel;
    char buf[32];
    if (px == std::floor(px) && std::abs(px) < 1e9) std::snprintf(buf, sizeof buf, "%.0f", px);
    else std::snprintf(buf, sizeof buf, "%.2f", px);
    std::string s = buf;
    // Trailing zeros are stripped only after a decimal point, so "100" keeps its zeros while
    // "3.00" trims to "3." and then "3".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value that rounds to zero, such as -0.001 pixels, prints "-0.00", trims to
    // "-0" and is written as "0".
    return s == "-0" ? "0" : s;
}

// Quotes are escaped too, because this same helper fills attribute values.
void appendEscaped(std::string& out, const QString& text) { out += escapeMarkup(text.toStdString(), true); }

std::string escapedAttribute(const std::string& v) {
    std::string out;
    appendEscaped(out, QString::fromStdString(v));
    return out;
}

// Left and any value not listed are written as LEFT.
const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "RIGHT";
    case TextAlign::Center: return "CENTER";
    case TextAlign::Justify: return "JUSTIFY";
    default: return "LEFT";
    }
}

// These are exactly the attributes a <FONT> tag carries, so runs that differ only in bold, italic,
// underline or link share one <FONT>.
bool sameFont(const TextFormat& a, const TextFormat& b) {
    return a.face == b.face && a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing &&
           a.kerning == b.kerning;
}

// Each non-zero value adds an attribute led by a space, so an empty result means the paragraph
// needs no <TEXTFORMAT> around it.
std::string textFormatAttributes(const ParagraphFormat& p) {
    std::string out;
    auto add = [&](const char* name, double v) {
        if (v != 0) out += std::string(" ") + name + "=\"" + pixels(v) + "\"";
    };
    add("LEFTMARGIN", p.leftMargin);
    add("RIGHTMARGIN", p.rightMargin);
    add("INDENT", p.indent);
    add("BLOCKINDENT", p.blockIndent);
    add("LEADING", p.leading);
    if (!p.tabStops.empty()) {
        out += " TABSTOPS=\"";
        for (size_t i = 0; i < p.tabStops.size(); ++i) out += (i ? "," : "") + pixels(p.tabStops[i]);
        out += '"';
    }
    return out;
}

void writeParagraph(std::string& out, const TextParagraph& p, const TextFormat& empty, const std::string& ownFont) {
    const std::string layout = textFormatAttributes(p.format);
    if (!layout.empty()) out += "<TEXTFORMAT" + layout + ">";
    // A bullet paragraph is written as <LI>, and its alignment is then not written.
    out += p.format.bullet ? "<LI>" : std::string("<P ALIGN=\"") + alignName(p.format.align) + "\">";
    std::vector<TextRun> runs = p.runs;
    // A paragraph without runs still gets one empty run in `empty`, so its <FONT> shows the format
    // that text typed there would take.
    if (runs.empty()) runs.push_back({QString(), empty});
    // Only the innermost loop advances i, so each outer pass takes the longest stretch of runs
    // that share the font of the run it starts at.
    for (size_t i = 0; i < runs.size();) {
        const TextFormat& f = runs[i].format;
        char color[8];
        // Eight bytes hold "#RRGGBB" and its terminator; alpha is not written.
        std::snprintf(color, sizeof color, "#%02X%02X%02X", f.color.r, f.color.g, f.color.b);
        out += "<FONT FACE=\"" + escapedAttribute(f.face.empty() ? ownFont : f.face) + "\" SIZE=\"" +
               pixels(f.size) + "\" COLOR=\"" + color + "\" LETTERSPACING=\"" + pixels(f.letterSpacing) +
               "\" KERNING=\"" + (f.kerning ? "1" : "0") + "\">";
        for (; i < runs.size() && sameFont(runs[i].format, f);) {
            const TextFormat& link = runs[i].format;
            // Consecutive same-font runs with the same url and target share one <A>, and runs
            // without a url get none.
            const bool linked = !link.url.empty();
            if (linked)
                out += "<A HREF=\"" + escapedAttribute(link.url) + "\" TARGET=\"" + escapedAttribute(link.target) +
                       "\">";
            for (; i < runs.size() && sameFont(runs[i].format, f) && runs[i].format.url == link.url &&
                   runs[i].format.target == link.target;
                 ++i) {
                const TextFormat& r = runs[i].format;
                if (r.bold) out += "<B>";
                if (r.italic) out += "<I>";
                if (r.underline) out += "<U>";
                // Each run opens and closes its own <B>, <I> and <U>, closing them in reverse
                // order, so these tags never cross run boundaries.
                appendEscaped(out, runs[i].text);
                if (r.underline) out += "</U>";
                if (r.italic) out += "</I>";
                if (r.bold) out += "</B>";
            }
            if (linked) out += "</A>";
        }
        out += "</FONT>";
    }
    out += p.format.bullet ? "</LI>" : "</P>";
    if (!layout.empty()) out += "</TEXTFORMAT>";
}

}  // namespace

std::string escapeMarkup(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"':
            if (quotes) out += "&quot;";
            else out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

std::u16string plainFromMarkup(std::string_view html) {
    // Only the text matters here, so a default format and left alignment are enough.
    const std::vector<TextParagraph> paragraphs = parseHtmlText(html, TextFormat{}, TextAlign::Left);
    QString out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += QChar(u'\r');
        for (const TextRun& run : paragraphs[i].runs) out += run.text;
    }
    if (out.endsWith(QChar(u'\r'))) out.chop(1);  // the last paragraph's end
    return out.toStdU16String();
}

std::string writeHtmlText(const StyledText& text, const TextFormat& empty, const std::string& ownFont) {
    std::string out;
    const std::vector<TextParagraph> paragraphs = text.paragraphs(empty);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // An empty paragraph shows the format its text would take.
        const TextFormat blank = i > 0 && !paragraphs[i - 1].runs.empty() ? paragraphs[i - 1].runs.back().format : empty;
        writeParagraph(out, paragraphs[i], blank, ownFont);
    }
    return out;
}

}  // namespace swf
