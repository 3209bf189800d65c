// The bound over the replies that every request of the process reads at once.
#include "platform/client/ReplyMemory.hpp"

#include "platform/client/HttpClient.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::platform::client {
namespace {

TEST(ReplyMemory, RefusesGrowthPastTheProcessBoundUntilAShareEnds) {
  std::string other;
  ReplyMemory second;
  {
    ReplyMemory first;
    std::string large;
    first.reserve(large, kReplyMemoryBound - 1024, kReplyMemoryBound);
    EXPECT_GE(large.capacity(), kReplyMemoryBound - 1024);
    const std::size_t before = other.capacity();
    EXPECT_THROW(second.reserve(other, 4096, 4096), ClientError);
    EXPECT_EQ(other.capacity(), before) << "a refused growth leaves the string as it was";
  }
  second.reserve(other, 4096, 4096);
  EXPECT_GE(other.capacity(), 4096u);
}

TEST(ReplyMemory, GrowsByDoublingButNotPastItsMost) {
  constexpr std::size_t kMost = 1 << 20;
  ReplyMemory memory;
  std::string text = "kept";
  memory.reserve(text, 1000, kMost);
  memory.reserve(text, text.capacity() + 1, kMost);
  EXPECT_GE(text.capacity(), 2000u);
  EXPECT_EQ(text, "kept");
  memory.reserve(text, kMost - 1, kMost);
  memory.reserve(text, kMost + 1, kMost);
  EXPECT_LT(text.capacity(), kMost + 1024) << "past its most a string grows only as far as it must";
}

}  // namespace
}  // namespace quorvane::platform::client
