/*
 * Records the last SIGINT or SIGTERM in a flag that the export reads through interruptSignal,
 * instead of letting the signal end the process.
 */
#include "tools/render/Interrupt.h"

#include <csignal>

namespace quorvi {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

// Only stores to a volatile sig_atomic_t, the kind of write a signal handler may make.
extern "C" void onInterrupt(int signal) { caughtSignal = signal; }

}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return caughtSignal; }

}  // namespace quorvi
