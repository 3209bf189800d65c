// One counter for the process. A share is charged before its string grows, so no growth takes the replies
// past the bound; what a request frees on the way is counted until it ends.
#include "platform/client/ReplyMemory.hpp"

#include "platform/client/HttpClient.hpp"

#include <algorithm>
#include <atomic>
#include <malloc.h>

namespace quorvane::platform::client {

constexpr int kLargeBlockBytes = 256 * 1024;

// Below this a request's replies were small, and trimming would cost more than it gives back.
constexpr std::size_t kTrimAfterBytes = 1024 * 1024;

static std::atomic<std::size_t> reserved{0};

void returnLargeBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); }

// Trimming takes a while with many threads; the share is kept until it is done, since the reply, which the
// caller still holds, would otherwise be counted nowhere for all that time.
ReplyMemory::~ReplyMemory() {
  if (held_ >= kTrimAfterBytes) malloc_trim(0);
  reserved -= held_;
}

void ReplyMemory::reserve(std::string& text, std::size_t size, std::size_t most) {
  const std::size_t before = text.capacity();
  if (size <= before) return;
  const std::size_t wanted = std::max(size, std::min(2 * before, most));
  charge(wanted - before);
  // Growing `text` itself could double its capacity past `most`; a new string takes exactly what it asks.
  std::string grown;
  grown.reserve(wanted);
  grown.assign(text);
  text.swap(grown);
  // Should the string still round its capacity up, what it took beyond the charge is counted too.
  if (text.capacity() > wanted) {
    reserved += text.capacity() - wanted;
    held_ += text.capacity() - wanted;
  }
}

void ReplyMemory::charge(std::size_t bytes) {
  std::size_t current = reserved.load();
  do {
    if (bytes > kReplyMemoryBound - std::min(current, kReplyMemoryBound)) {
      throw ClientError("Replies being read hold " + std::to_string(current) +
                        " bytes; no room for another " + std::to_string(bytes));
    }
  } while (!reserved.compare_exchange_weak(current, current + bytes));
  held_ += bytes;
}

}  // namespace quorvane::platform::client
