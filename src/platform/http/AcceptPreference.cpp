// Preference order of media ranges, shared by the negotiation of text answers and of error answers.
#include "platform/http/AcceptPreference.hpp"

#include <algorithm>

namespace quorvane::platform::http {
namespace {

int specificity(const MediaRange& range) {
  if (range.type == "*") return 0;
  if (range.subtype.starts_with('*')) return 1;
  return 2;
}

}  // namespace

std::vector<MediaRange> byPreference(std::vector<MediaRange> ranges) {
  std::erase_if(ranges, [](const MediaRange& range) { return range.quality <= 0; });
  std::stable_sort(ranges.begin(), ranges.end(), [](const MediaRange& a, const MediaRange& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    return specificity(a) > specificity(b);
  });
  return ranges;
}

bool isWildcard(const MediaRange& range) { return range.type == "*" || range.subtype.starts_with('*'); }

}  // namespace quorvane::platform::http
