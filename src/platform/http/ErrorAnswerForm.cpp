// The form choice of the generic error answer, apart from writing either form.
#include "platform/http/ErrorAnswerForm.hpp"

#include "platform/http/AcceptPreference.hpp"

#include <algorithm>

namespace quorvane::platform::http {
namespace {

bool anyAdmits(const std::vector<MediaRange>& ranges, std::string_view type, std::string_view subtype) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const MediaRange& range) { return range.admits(type, subtype); });
}

ErrorAnswerForm firstDeciding(const std::vector<MediaRange>& ranges) {
  for (const MediaRange& range : ranges) {
    if (range.type == "text" && (range.subtype == "html" || range.subtype == "*"))
      return ErrorAnswerForm::Html;
    if (range.type == "*") return ErrorAnswerForm::Json;
  }
  return ErrorAnswerForm::Html;
}

}  // namespace

ErrorAnswerForm errorAnswerForm(const Request& request) {
  const std::optional<std::string> accept = request.listHeader("Accept");
  if (!accept || trimBlanks(*accept).empty()) return ErrorAnswerForm::Json;
  const std::optional<std::vector<MediaRange>> parsed = parseAccept(*accept);
  if (!parsed) return ErrorAnswerForm::Empty;
  const std::vector<MediaRange> ranges = byPreference(*parsed);
  if (anyAdmits(ranges, "text", "html")) return firstDeciding(ranges);
  if (anyAdmits(ranges, "application", "json")) return ErrorAnswerForm::Json;
  return ErrorAnswerForm::Empty;
}

}  // namespace quorvane::platform::http
