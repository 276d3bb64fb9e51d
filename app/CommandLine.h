#pragma once
// The start-up command line. A Linux process receives separate, unquoted
// arguments; the argument text is rebuilt the way the Windows shell writes it
// for a file association, then the path and file name are cut from it.

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// Each argument in double quotes, joined by single blanks; no arguments give
// the empty text. `arguments` excludes the program's own name.
QString argumentText(const QStringList& arguments);

struct CommandLineMovie {
    QString path;      // the argument text less its first and last character
    QString fileName;  // what follows the path's last "\" or "/"
};

// Nothing when the text names no movie: empty, or one character only.
// Otherwise the first and last characters are dropped unchecked.
std::optional<CommandLineMovie> movieFromArgumentText(const QString& argumentText);

// The characters behind the last "\" or "/"; empty when there is none or the
// path ends in one. "/" counts too: with "\" alone every Linux path would give
// an empty name.
QString fileNameOfPath(const QString& path);

}  // namespace app
