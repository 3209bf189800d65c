// Turns interrupt and termination requests into the orderly shutdown and the exit statuses 130 and 143.
#pragma once

#include <functional>

namespace quorvane::platform::core {

// The exit status after a shutdown that began with `signal` (128 + the interrupt or termination number).
int exitStatusFor(int signal);

// Blocks the shutdown signals in the calling thread, so every thread started afterwards inherits the mask
// and only the watcher receives them. Call before any other thread exists.
void blockShutdownSignals();

// Starts the thread that waits for the first shutdown signal, runs `shutdown` once on it and ends the process
// with exitStatusFor(signal). Later signals stay blocked and pending, so they change nothing.
void watchShutdownSignals(std::function<void()> shutdown);

}  // namespace quorvane::platform::core
