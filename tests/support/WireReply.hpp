// A Reply turned into the bytes the simulator writes, and the point where a broken reply stops.
#pragma once

#include "support/Reply.hpp"

#include <cstddef>
#include <string>

namespace quorvane::testsupport {

// The status line, headers and body; adds "Connection: close" when closing and no Connection header is set.
std::string wireBytes(const Reply& reply, bool closing);

// True when the reply's own headers say "Connection: close", which a server must then honour.
bool announcesClose(const Reply& reply);

// How many of the wire bytes a reply cut in the middle sends: the head and half the body, or half of
// everything when the body is empty.
std::size_t midReplyCut(const Reply& reply, const std::string& bytes);

}  // namespace quorvane::testsupport
