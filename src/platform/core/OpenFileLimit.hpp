// The open-file limit the process needs for its connection bounds, raised at start where the system lets it.
#pragma once

#include <cstddef>

namespace quorvane::platform::core {

// Descriptors for `httpConnections` HTTP connections, as many WebSocket connections beside them, and a
// margin for the listening sockets, the RD service connections of busy workers and the I/O contexts' own.
std::size_t openFilesNeeded(std::size_t httpConnections);

// Raises the soft limit on open files to `needed`, never lowers it. When the hard limit is lower, raises it
// that far, logs one warning with both figures, and goes on: the server then accepts fewer connections.
void raiseOpenFileLimit(std::size_t needed);

}  // namespace quorvane::platform::core
