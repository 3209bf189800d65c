// Clock readings and the statistics that every benchmark reports: medians of repeated runs.
#pragma once

#include <chrono>
#include <vector>

namespace quorvane::bench {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);

// The middle value (the mean of the two middle ones for an even count); 0 for no values.
double median(std::vector<double> values);

}  // namespace quorvane::bench
