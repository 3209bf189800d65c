// A port that was free on 127.0.0.1 and ::1 a moment ago, for programs that must be given a port to listen
// on.
#pragma once

#include <cstdint>

namespace quorvane::testsupport {

// A port below the ephemeral range that 127.0.0.1 and ::1 both have free; no two calls in a process give the
// same port until the whole range has been walked.
std::uint16_t freeLoopbackPort();

// The lowest port of the range the system hands to port-0 listeners and outgoing connections.
int firstEphemeralPort();

}  // namespace quorvane::testsupport
