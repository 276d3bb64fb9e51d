/*
 * Rebuilds one quoted argument text from separate arguments and cuts a movie back out of it:
 * movieFromArgumentText strips one character from each end and passes the path to fileNameOfPath.
 */
#include "app/CommandLine.h"

#include <algorithm>

namespace app {

QString argumentText(const QStringList& arguments) {
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& argument : arguments) quoted << QLatin1Char('"') + argument + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

std::optional<CommandLineMovie> movieFromArgumentText(const QString& text) {
    if (text.size() < 2) return std::nullopt;
    CommandLineMovie movie;
    movie.path = text.mid(1, text.size() - 2);
    movie.fileName = fileNameOfPath(movie.path);
    return movie;
}

QString fileNameOfPath(const QString& path) {
    // Whichever separator comes later wins, since lastIndexOf gives -1 for a missing one;
    // "C:\a/b.swf" gives b.swf.
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (separator < 0) return {};
    return path.mid(separator + 1);
}

}  // namespace app
