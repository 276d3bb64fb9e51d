#pragma once
// mdlGlobal: the start procedure Main and the one shared reference to the
// main window.

#include <QStringList>

#include "player/PlayerComponent.h"

namespace app {
class FrmChief;
}

namespace mdlGlobal {

// The main window while it exists; null before Main and after it is closed.
extern app::FrmChief* frmChief;

// Loads and shows the main window centred, then opens the movie named by
// the command line, if any. `arguments` are the process arguments after the
// program's name. An empty factory makes the real player component.
void Main(const QStringList& arguments, const player::PlayerFactory& makePlayer = {});

}  // namespace mdlGlobal
