#pragma once
// The program writes nothing. Qt's own file dialog saves its state (last
// folder, history, column widths) in the user's settings when it is
// destroyed; pointing user-scope settings at a path that can never be created
// turns those writes into silent no-ops.

namespace app {

void keepToolkitSettingsUnwritten();

}  // namespace app
