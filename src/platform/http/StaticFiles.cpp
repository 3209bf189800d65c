// Static-file lookup with content types by file extension, and view lookup among the templates.
#include "platform/http/StaticFiles.hpp"

#include "platform/resources/Resources.hpp"

#include <array>
#include <utility>

namespace quorvane::platform::http {
namespace {

std::string_view contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".json", "application/json"},
      {".txt", "text/plain"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace

StaticFiles::StaticFiles() : lookup_(resources::find) {}

StaticFiles::StaticFiles(ResourceLookup lookup) : lookup_(std::move(lookup)) {}

std::optional<StaticFile> StaticFiles::find(std::string_view requestPath) const {
  // Files are found by their exact name, so a path with ".." segments names none and cannot leave "static/".
  if (!requestPath.starts_with('/') || requestPath.ends_with('/')) return std::nullopt;
  std::string location = "static" + std::string(requestPath);
  const std::optional<std::string_view> bytes = lookup_(location);
  if (!bytes) return std::nullopt;
  const std::string_view contentType = contentTypeFor(location);
  return StaticFile{std::move(location), *bytes, contentType};
}

TemplateViews::TemplateViews() : lookup_(resources::find) {}

TemplateViews::TemplateViews(ResourceLookup lookup) : lookup_(std::move(lookup)) {}

void TemplateViews::render(std::string_view viewName, Response& response) const {
  const std::optional<std::string_view> page = lookup_("templates/" + std::string(viewName) + ".html");
  if (!page) throw ViewNotFoundError("No template for the view '" + std::string(viewName) + "'");
  response.setHeader("Content-Type", "text/html;charset=UTF-8");
  response.setBody(std::string(*page));
}

}  // namespace quorvane::platform::http
