// What the bodies of the replies being read hold together, across every request of the process.
#pragma once

#include <cstddef>
#include <string>

namespace quorvane::platform::client {

// Room for eight replies of the largest size, raw and decoded, at once. RD services answer a few kilobytes,
// so only hostile peers come near it, and however many requests they are sent at once, the replies being
// read cannot take more.
inline constexpr std::size_t kReplyMemoryBound = 32 * 1024 * 1024;

// One request's share of the bound, held until the request ends. When a large share ends, the memory the
// request freed is handed back to the system, which the allocator would otherwise keep for the process.
class ReplyMemory {
 public:
  ReplyMemory() = default;
  ~ReplyMemory();
  ReplyMemory(const ReplyMemory&) = delete;
  ReplyMemory& operator=(const ReplyMemory&) = delete;

  // Makes `text` able to hold `size` bytes without another allocation. It grows as a string grows, by
  // doubling, though not past `most` bytes unless `size` needs more. Throws ClientError, leaving `text`
  // as it was, when the growth would take every request together past the bound.
  void reserve(std::string& text, std::size_t size, std::size_t most);

 private:
  void charge(std::size_t bytes);

  std::size_t held_ = 0;
};

// Has the allocator map each block of a quarter megabyte or more from the system on its own and unmap it when
// it is freed, so that a large reply, and every copy made of it, goes back to the system once freed. Left to
// itself, the allocator raises that threshold after the first such block is freed and keeps later ones for
// the process. Once, at start-up.
void returnLargeBlocksWhenFreed();

}  // namespace quorvane::platform::client
