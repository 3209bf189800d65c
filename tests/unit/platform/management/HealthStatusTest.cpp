// Aggregation of contributor statuses and the HTTP status that shows the result.
#include "platform/management/HealthStatus.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::management {
namespace {

struct AggregationCase {
  std::vector<std::string> statuses;
  std::string aggregate;
  int httpStatus;
};

TEST(HealthStatus, TheFirstStatusOfTheOrderThatAnyContributorNamesWins) {
  const AggregationCase cases[] = {
      {{"UP", "UP", "UP"}, "UP", 200},
      {{"UP", "DOWN", "UP"}, "DOWN", 503},
      {{"UP", "OUT_OF_SERVICE"}, "OUT_OF_SERVICE", 503},
      {{"OUT_OF_SERVICE", "DOWN"}, "DOWN", 503},
      {{"UNKNOWN", "UP"}, "UP", 200},
      // Compared without letter case and without anything but letters and digits.
      {{"up", "out-of-service"}, "OUT_OF_SERVICE", 503},
      {{"Out Of Service"}, "OUT_OF_SERVICE", 503},
      {{"d.o.w.n", "UP"}, "DOWN", 503},
      // Statuses outside the order are ignored; with none left the answer is UNKNOWN.
      {{"WARNING", "UP"}, "UP", 200},
      {{"WARNING"}, "UNKNOWN", 200},
      {{}, "UNKNOWN", 200},
  };
  for (const AggregationCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.statuses));
    const std::string aggregate = aggregateStatus(c.statuses);
    EXPECT_EQ(aggregate, c.aggregate);
    EXPECT_EQ(httpStatusFor(aggregate), c.httpStatus);
  }
}

}  // namespace
}  // namespace quorvane::platform::management
