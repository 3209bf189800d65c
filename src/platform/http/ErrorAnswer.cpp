// Both forms of the generic error answer and the choice between them. Pages see only the status and its
// phrase, never what failed.
#include "platform/http/ErrorAnswer.hpp"

#include "platform/http/AcceptHeader.hpp"
#include "platform/http/HttpStatusText.hpp"
#include "platform/json/JsonObjectWriter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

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

using Clock = std::chrono::system_clock;

// What the answer tells: the status and its phrase, and the path when a failed request is behind it.
struct ErrorFacts {
  int status;
  std::string error;
  std::optional<std::string> path;
};

ErrorFacts factsOf(const Request& request, int status) {
  if (!request.isInternalForward()) return {999, "None", std::nullopt};
  const std::optional<std::string_view> phrase = reasonPhrase(status);
  return {status, phrase ? std::string(*phrase) : "Http Status " + std::to_string(status), request.path()};
}

// UTC with milliseconds, as "2026-03-04T05:06:07.089+00:00".
std::string isoTimestamp(Clock::time_point now) {
  const std::time_t seconds = Clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(millis));
  return std::string(text, length) + fraction + "+00:00";
}

// The local time as "Mon Mar 04 05:06:07 CET 2026".
std::string localTime(Clock::time_point now) {
  const std::time_t seconds = Clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Z %Y", &local);
  return std::string(text, length);
}

std::string escapeHtml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string htmlPage(const ErrorFacts& facts, Clock::time_point now) {
  return "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Error</title></head><body>"
         "<h1>Error</h1>"
         "<p>This service has no page of its own for this error.</p>"
         "<p>" +
         escapeHtml(localTime(now)) +
         "</p>"
         "<p>" +
         escapeHtml(facts.error) + " (status " + escapeHtml(std::to_string(facts.status)) +
         ")</p>"
         "</body></html>";
}

std::string jsonObject(const ErrorFacts& facts, Clock::time_point now) {
  json::JsonObjectWriter writer;
  writer.member("timestamp", isoTimestamp(now)).member("status", facts.status).member("error", facts.error);
  if (facts.path) writer.member("path", *facts.path);
  return writer.text();
}

}  // namespace

void plainStatusAnswer(const Request&, Response& response, int status) {
  response.setStatus(status);
  response.setBody({});
}

ErrorAnswerForm errorAnswerForm(const Request& request) {
  const std::optional<std::string> accept = request.listHeader("Accept");
  if (!accept || text::trimBlanks(*accept).empty()) return ErrorAnswerForm::Json;
  const std::optional<std::vector<MediaRange>> parsed = parseAccept(*accept);
  if (!parsed) return ErrorAnswerForm::Empty;
  const std::vector<MediaRange> ranges = byPreference(*parsed);
  if (anyAdmits(ranges, "text", "html")) return firstDeciding(ranges);
  if (anyAdmits(ranges, "application", "json")) return ErrorAnswerForm::Json;
  return ErrorAnswerForm::Empty;
}

void genericErrorAnswer(const Request& request, Response& response, int status) {
  response.setStatus(status);
  response.setBody({});
  const ErrorFacts facts = factsOf(request, status);
  const Clock::time_point now = Clock::now();
  switch (errorAnswerForm(request)) {
    case ErrorAnswerForm::Html:
      response.setHeader("Content-Type", "text/html;charset=UTF-8");
      return response.setBody(htmlPage(facts, now));
    case ErrorAnswerForm::Json:
      response.setHeader("Content-Type", "application/json");
      return response.setBody(jsonObject(facts, now));
    case ErrorAnswerForm::Empty:
      return;
  }
}

}  // namespace quorvane::platform::http
