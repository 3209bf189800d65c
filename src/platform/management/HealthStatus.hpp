// Health statuses: how the statuses of several contributors make one, and the HTTP status that shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::management {

// The first of "DOWN", "OUT_OF_SERVICE", "UP", "UNKNOWN" that any of `statuses` names, compared without
// regard to letter case and to every character other than a letter or a digit ("out-of-service" names
// "OUT_OF_SERVICE"); statuses outside that list are ignored, and with none left the answer is "UNKNOWN".
std::string aggregateStatus(const std::vector<std::string>& statuses);

// 503 for "DOWN" and "OUT_OF_SERVICE", 200 for every other status.
int httpStatusFor(std::string_view status);

}  // namespace quorvane::platform::management
