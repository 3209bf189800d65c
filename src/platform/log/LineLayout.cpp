// Fixed-width fields keep the console columns aligned, so lines from different threads read as a table.
#include "platform/log/LineLayout.hpp"

#include "platform/log/LineBreak.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quorvane::platform::log {
namespace {

constexpr size_t kLevelWidth = 5;
constexpr size_t kThreadWidth = 15;
constexpr size_t kLoggerWidth = 40;
// One column short of the field, so an abbreviated name always leaves a blank before the separator.
constexpr size_t kLoggerTarget = 39;

void appendRightAligned(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

void appendLeftAligned(std::string& out, std::string_view text, size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

std::string_view lastCharacters(std::string_view text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

std::vector<std::string> splitAtDots(std::string_view name) {
  std::vector<std::string> segments;
  for (size_t start = 0;;) {
    const size_t dot = name.find('.', start);
    segments.emplace_back(name.substr(start, dot - start));
    if (dot == std::string_view::npos) return segments;
    start = dot + 1;
  }
}

std::string formatOffset(int utcOffsetSeconds) {
  if (utcOffsetSeconds == 0) return "Z";
  const int magnitude = std::abs(utcOffsetSeconds);
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                magnitude % 3600 / 60);
  return text;
}

}  // namespace

std::string abbreviateLoggerName(std::string_view name, size_t width) {
  if (name.size() <= width) return std::string(name);
  std::vector<std::string> segments = splitAtDots(name);
  size_t length = name.size();
  for (size_t i = 0; i + 1 < segments.size() && length > width; ++i) {
    if (segments[i].size() <= 1) continue;
    length -= segments[i].size() - 1;
    segments[i].resize(1);
  }
  std::string shortened = segments.front();
  for (size_t i = 1; i < segments.size(); ++i) shortened += "." + segments[i];
  return shortened;
}

std::string formatTimestamp(std::chrono::system_clock::time_point time, int utcOffsetSeconds) {
  using namespace std::chrono;
  const auto local = floor<milliseconds>(time) + seconds(utcOffsetSeconds);
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{local - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text + formatOffset(utcOffsetSeconds);
}

std::string formatLine(const LogRecord& record) {
  std::string line = formatTimestamp(record.time, record.utcOffsetSeconds);
  line += ' ';
  appendRightAligned(line, levelName(record.level), kLevelWidth);
  line += ' ' + std::to_string(record.pid) + " --- ";
  if (!record.applicationName.empty()) line += "[" + record.applicationName + "] ";
  line += '[';
  appendRightAligned(line, lastCharacters(record.threadName, kThreadWidth), kThreadWidth);
  line += "] ";
  appendLeftAligned(line, abbreviateLoggerName(record.loggerName, kLoggerTarget), kLoggerWidth);
  line += " : ";
  line += record.message;
  line += kLineBreak;
  line += record.causeChain;
  return line;
}

}  // namespace quorvane::platform::log
