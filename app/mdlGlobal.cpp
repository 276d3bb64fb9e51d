#include "app/mdlGlobal.h"

#include "app/CommandLine.h"
#include "app/FrmChief.h"

namespace mdlGlobal {

app::FrmChief* frmChief = nullptr;

void Main(const QStringList& arguments, const player::PlayerFactory& makePlayer) {
    frmChief = new app::FrmChief(makePlayer);  // Form_Load runs here
    // Closing the window unloads it; with it gone the program ends.
    frmChief->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(frmChief, &QObject::destroyed, [] { frmChief = nullptr; });
    frmChief->showCentred();

    const QString text = app::argumentText(arguments);
    std::optional<app::CommandLineMovie> movie = app::movieFromArgumentText(text);
    if (!movie) return;
    frmChief->OpenMovie(movie->path, movie->fileName);
}

}  // namespace mdlGlobal
