#pragma once
// The open-file dialog's record and the text conversions around it: the filter
// pairs, the fixed-length name buffers and the reading of their results.

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace mdlDlgBox {

inline constexpr int kFileBufferLength = 255;
// Explorer style, the folder must exist, no read-only box (overwrite prompt: save dialogs only).
inline constexpr std::uint32_t kOpenDialogFlags = 0x80806;

// What ShowOpenDialog hands to RunOpenDialog; kept for the life of the program.
struct OpenFileRecord {
    QWidget* owner = nullptr;
    QString filter;     // pairs separated by NUL, ended by two NULs
    int filterIndex = 0;  // 0: the first filter
    QString file;       // in: initial text padded with NULs; out: the chosen path
    int maxFile = 0;
    QString fileTitle;  // out: the chosen file's name
    int maxFileTitle = 0;
    QString title;      // null until a run is given a title
    std::uint32_t flags = 0;
};

// Every "|" becomes a NUL, then two NULs are appended.
QString nulSeparatedFilter(const QString& filter);

// `text` followed by NULs up to `length` characters (longer text is cut).
QString nulPaddedBuffer(const QString& text, int length = kFileBufferLength);

// The text before the first NUL, or the whole text when it has none.
QString textBeforeNul(const QString& buffer);

// Qt filter strings from a NUL-separated filter: "SWF Movie (*.SWF)" and
// "*.swf" give "SWF Movie (*.SWF) (*.swf)". Patterns separated by ";" are
// listed with blanks. An unpaired description is dropped.
QStringList qtNameFilters(const QString& nulFilter);

}  // namespace mdlDlgBox
