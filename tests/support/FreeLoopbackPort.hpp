// A port that was free on 127.0.0.1 and ::1 a moment ago, for programs that must be given a port to listen
// on.
#pragma once

#include <cstdint>

namespace quorvane::testsupport {

// Binds 127.0.0.1:0, reads the port the system chose, checks that ::1 has it free as well (else asks again)
// and closes the sockets again.
std::uint16_t freeLoopbackPort();

}  // namespace quorvane::testsupport
