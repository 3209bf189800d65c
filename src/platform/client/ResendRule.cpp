// HTTP-dates in the three forms RFC 9110 section 5.6.7 requires a recipient to accept.
#include "platform/client/ResendRule.hpp"

#include "platform/text/Ascii.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace quorvane::platform::client {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr milliseconds kDefaultDelay = 1s;

bool isResendStatus(int status) { return status == 429 || status == 503; }

bool isIdempotent(std::string_view method) {
  constexpr std::array<std::string_view, 6> kIdempotent{"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"};
  return std::find(kIdempotent.begin(), kIdempotent.end(), method) != kIdempotent.end();
}

// Saturates at `bound`, so a huge number of seconds cannot overflow the conversion.
static std::optional<milliseconds> deltaSeconds(std::string_view text, milliseconds bound) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  const auto limit = static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::seconds>(bound).count());
  if (error == std::errc::result_out_of_range || seconds > limit) return bound;
  return std::chrono::seconds(seconds);
}

static std::optional<system_clock::time_point> httpDate(const std::string& text) {
  for (const char* format :
       {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    std::tm fields{};
    const char* end = strptime(text.c_str(), format, &fields);
    if (end && *end == '\0') return system_clock::from_time_t(timegm(&fields));
  }
  return std::nullopt;
}

static std::optional<milliseconds> askedDelay(std::string_view value, system_clock::time_point now,
                                              milliseconds bound) {
  if (auto delta = deltaSeconds(value, bound)) return delta;
  if (auto date = httpDate(std::string(value))) return std::chrono::floor<milliseconds>(*date - now);
  return std::nullopt;
}

milliseconds resendDelay(const http::Headers& replyHeaders, system_clock::time_point now,
                         milliseconds bound) {
  const std::optional<std::string_view> value = replyHeaders.get("Retry-After");
  const milliseconds asked =
      value ? askedDelay(text::trimBlanks(*value), now, bound).value_or(kDefaultDelay) : kDefaultDelay;
  return std::min(asked > 0ms ? asked : kDefaultDelay, bound);
}

}  // namespace quorvane::platform::client
