// Insert-only hash tables of atomic slots: a slot, once set, never changes, so a reader that sees a pointer
// may use it until the registry is destroyed, and probing stops at the first empty slot.
#include "platform/management/RequestTimers.hpp"

#include "platform/log/Logger.hpp"

#include <algorithm>
#include <functional>
#include <string>

namespace quorvane::platform::management {
namespace {

// Counts served requests by tag combination without a lock. record finds or creates the timer of
// the tags by probing a hash table, then adds to the stripe of the calling thread, and readings
// sums the stripes again. New entries are published by compare-and-swap with release order and
// loaded with acquire order, so a thread that sees a pointer also sees the finished object behind
// it. The counters themselves need no such order and are relaxed.
constexpr std::size_t kStripes = 16;

// On a cache line of its own, so that threads adding to different stripes do not contend.
struct alignas(64) Stripe {
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> totalNanos{0};
  std::atomic<std::uint64_t> maxNanos{0};
};

// Threads take stripes in turn, once each; with more threads than stripes some share one, still correctly.
std::size_t threadStripe() {
  static std::atomic<std::size_t> next{0};
  // The initializer runs once per thread, and the number serves for every timer. The seventeenth
  // thread gets 16 % 16 = 0 and shares with the first.
  thread_local const std::size_t stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
  return stripe;
}

std::size_t hashOf(const RequestTags& tags) {
  const std::hash<std::string_view> text;
  std::size_t hash = text(tags.method);
  for (const std::size_t part : {text(tags.uri), text(tags.exception), std::hash<int>()(tags.status)}) {
    // Each step depends on the hash so far, so the order of the parts matters and equal texts in
    // two tags do not cancel out.
    hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

// 404 gives "CLIENT_ERROR"; a status outside 100 to 599, such as 0, gives "UNKNOWN".
std::string_view outcomeOf(int status) {
  if (status >= 100 && status < 200) return "INFORMATIONAL";
  if (status >= 200 && status < 300) return "SUCCESS";
  if (status >= 300 && status < 400) return "REDIRECTION";
  if (status >= 400 && status < 500) return "CLIENT_ERROR";
  if (status >= 500 && status < 600) return "SERVER_ERROR";
  return "UNKNOWN";
}

void raiseTo(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
  std::uint64_t present = maximum.load(std::memory_order_relaxed);
  // A failed exchange reloads `present`, so the loop checks again against the newest maximum. When
  // raising 5 to 9 while another thread stores 12, it sees 12 and stops without lowering it.
  while (present < value && !maximum.compare_exchange_weak(present, value, std::memory_order_relaxed)) {
  }
}

double seconds(std::uint64_t nanos) { return static_cast<double>(nanos) / 1e9; }

const log::Logger& logger() {
  static const log::Logger instance("quorvane.platform.management.RequestTimers");
  return instance;
}

}  // namespace

// Owns copies of the tag texts, because RequestTags only holds views and the timer outlives the
// request. Once published, only the stripes change.
struct RequestTimers::Timer {
  std::string method;
  std::string uri;
  std::string exception;
  int status;
  std::size_t hash;
  std::array<Stripe, kStripes> stripes{};

  Timer(const RequestTags& tags, std::size_t tagsHash)
      : method(tags.method), uri(tags.uri), exception(tags.exception), status(tags.status), hash(tagsHash) {}

  bool matches(const RequestTags& tags, std::size_t tagsHash) const {
    // The hash rejects most other timers cheaply, but different tags can share a hash, so the tags
    // themselves decide.
    return hash == tagsHash && status == tags.status && method == tags.method && uri == tags.uri &&
           exception == tags.exception;
  }
};

struct RequestTimers::UriValue {
  std::string text;
};

// make_unique value-initializes the arrays, so every slot starts as null, which probing takes for
// empty.
RequestTimers::RequestTimers()
    : timers_(std::make_unique<std::array<std::atomic<Timer*>, kSlots>>()),
      uris_(std::make_unique<std::array<std::atomic<UriValue*>, kUriSlots>>()) {}

// Nothing here waits for other threads: no record or readings call may still be running.
RequestTimers::~RequestTimers() {
  for (auto& slot : *timers_) delete slot.load();
  for (auto& slot : *uris_) delete slot.load();
}

void RequestTimers::record(const RequestTags& tags, std::chrono::nanoseconds elapsed) {
  // A call that passed this check just before close may still add its request.
  if (closed_.load(std::memory_order_relaxed)) return;
  Timer* timer = findOrAdd(tags);
  if (timer == nullptr) return;
  // A negative duration counts as 0; converted to unsigned it would become a huge time.
  const auto nanos = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  Stripe& stripe = timer->stripes[threadStripe()];
  stripe.count.fetch_add(1, std::memory_order_relaxed);
  stripe.totalNanos.fetch_add(nanos, std::memory_order_relaxed);
  raiseTo(stripe.maxNanos, nanos);
}

RequestTimers::Timer* RequestTimers::findOrAdd(const RequestTags& tags) {
  const std::size_t hash = hashOf(tags);
  // Wraps around at the end, from slot 1023 to slot 0. With at most 512 timers in 1024 slots, at
  // least half stay empty, so a search for unknown tags meets an empty slot.
  for (std::size_t probe = 0; probe < kSlots; ++probe) {
    std::atomic<Timer*>& slot = (*timers_)[(hash + probe) % kSlots];
    Timer* present = slot.load(std::memory_order_acquire);
    if (present == nullptr) {
      // Every timer of these tags would sit before this empty slot, so the combination is new.
      if (!admitUri(tags.uri)) return nullptr;
      // The place is reserved before the insertion, so that racing threads cannot pass the limit
      // together. A former count of 511 admits the 512th timer, 512 is refused, and each path that
      // does not insert gives its place back.
      if (timerCount_.fetch_add(1, std::memory_order_relaxed) >= kMaxTimers) {
        timerCount_.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
      }
      auto fresh = std::make_unique<Timer>(tags, hash);
      // On success the table takes over the timer; on failure `fresh` deletes it and `present`
      // receives the winner's pointer.
      if (slot.compare_exchange_strong(present, fresh.get(), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        return fresh.release();
      }
      // Another thread filled the slot first; `present` is its timer, maybe one of these very tags.
      timerCount_.fetch_sub(1, std::memory_order_relaxed);
    }
    // After a lost race this tests the winner's timer; if its tags differ, the search goes on with
    // the next slot.
    if (present->matches(tags, hash)) return present;
  }
  return nullptr;
}

// Asked only for a new tag combination. A value once admitted stays so: it is found before an
// empty slot is reached, even when the limit is used up.
bool RequestTimers::admitUri(std::string_view uri) {
  const std::size_t hash = std::hash<std::string_view>()(uri);
  for (std::size_t probe = 0; probe < kUriSlots; ++probe) {
    std::atomic<UriValue*>& slot = (*uris_)[(hash + probe) % kUriSlots];
    UriValue* present = slot.load(std::memory_order_acquire);
    if (present == nullptr) {
      if (uriCount_.fetch_add(1, std::memory_order_relaxed) >= kMaxUriValues) {
        uriCount_.fetch_sub(1, std::memory_order_relaxed);
        // exchange returns the former value, so just one thread sees false and writes the warning.
        if (!uriLimitLogged_.exchange(true, std::memory_order_relaxed)) {
          logger().warn("Reached the maximum of " + std::to_string(kMaxUriValues) +
                        " distinct 'uri' values for '" + std::string(kName) +
                        "'; requests with further values are not recorded");
        }
        return false;
      }
      auto fresh = std::make_unique<UriValue>(UriValue{std::string(uri)});
      if (slot.compare_exchange_strong(present, fresh.get(), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        fresh.release();
        return true;
      }
      uriCount_.fetch_sub(1, std::memory_order_relaxed);
    }
    // Also true when another thread has just inserted the same value first.
    if (present->text == uri) return true;
  }
  return false;
}

// Runs alongside record, whose three updates are separate steps, so a reading may already count a
// request whose time is not yet in the total.
std::vector<MeterReading> RequestTimers::readings() const {
  std::vector<MeterReading> found;
  for (const auto& slot : *timers_) {
    const Timer* timer = slot.load(std::memory_order_acquire);
    if (timer == nullptr) continue;
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    std::uint64_t maximum = 0;
    for (const Stripe& stripe : timer->stripes) {
      count += stripe.count.load(std::memory_order_relaxed);
      total += stripe.totalNanos.load(std::memory_order_relaxed);
      maximum = std::max(maximum, stripe.maxNanos.load(std::memory_order_relaxed));
    }
    MeterReading reading;
    reading.name = std::string(kName);
    // Written in ascending key order, as Tags demands; a new tag has to go in its sorted place.
    reading.tags = {{"exception", timer->exception},
                    {"method", timer->method},
                    {"outcome", std::string(outcomeOf(timer->status))},
                    {"status", std::to_string(timer->status)},
                    {"uri", timer->uri}};
    reading.baseUnit = "seconds";
    reading.measurements = {
        {"COUNT", static_cast<double>(count)}, {"TOTAL_TIME", seconds(total)}, {"MAX", seconds(maximum)}};
    found.push_back(std::move(reading));
  }
  return found;
}

}  // namespace quorvane::platform::management
