#pragma once
// Ctrl+C (SIGINT) and SIGTERM during a long export: the signal only raises a
// flag, and the export ends at the next frame with a complete file.

namespace quorvi {

// Catches SIGINT and SIGTERM from now on.
void catchInterrupts();
// The signal caught, or 0.
int interruptSignal();

}  // namespace quorvi
