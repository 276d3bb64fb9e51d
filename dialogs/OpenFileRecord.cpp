/*
 * Converts between Qt strings and NUL-delimited text. Filters written with "|" become
 * NUL-separated lists ended by two NULs and then Qt filter strings again. Name buffers are padded
 * with NULs and cut at the first one.
 */
#include "dialogs/OpenFileRecord.h"

namespace mdlDlgBox {

// "SWF|*.swf" becomes "SWF", NUL, "*.swf", NUL, NUL.
QString nulSeparatedFilter(const QString& filter) {
    QString converted = filter;
    converted.replace(QLatin1Char('|'), QChar(0));
    converted.append(QChar(0));
    converted.append(QChar(0));
    return converted;
}

QString nulPaddedBuffer(const QString& text, int length) {
    // Cutting first keeps the pad count non-negative: "abc" with length 5 gets two NULs.
    QString buffer = text.left(length);
    buffer.append(QString(length - buffer.size(), QChar(0)));
    return buffer;
}

QString textBeforeNul(const QString& buffer) {
    const qsizetype end = buffer.indexOf(QChar(0));
    return end < 0 ? buffer : buffer.left(end);
}

QStringList qtNameFilters(const QString& nulFilter) {
    // The list ends at the first empty item (the double NUL).
    const QStringList items = nulFilter.split(QChar(0));
    QStringList filters;
    // "SWF", NUL, "*.swf", NUL, NUL splits into "SWF", "*.swf", "" and "". The pair at 0 is kept;
    // at 2 the description is empty and the loop stops.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString& description = items[i];
        if (description.isEmpty()) break;
        QString patterns = items[i + 1];
        if (patterns.isEmpty()) break;
        // "*.a;*.b" becomes "*.a *.b". simplified trims and collapses blanks.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << description + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

}  // namespace mdlDlgBox
