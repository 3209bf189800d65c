// View lookup and its cache; the lock guards only the cache, never a handler.
#include "platform/http/TemplateViews.hpp"

#include "platform/resources/Resources.hpp"

namespace quorvane::platform::http {

TemplateViews::TemplateViews() : lookup_(resources::find) {}

TemplateViews::TemplateViews(Lookup lookup) : lookup_(std::move(lookup)) {}

void TemplateViews::render(std::string_view viewName, Response& response) const {
  const std::string_view text = page(viewName);
  response.setHeader("Content-Type", "text/html;charset=UTF-8");
  response.setBody(std::string(text));
}

std::string_view TemplateViews::page(std::string_view viewName) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (const auto cached = cache_.find(viewName); cached != cache_.end()) return cached->second;
  const std::optional<std::string_view> found = lookup_("templates/" + std::string(viewName) + ".html");
  if (!found) throw ViewNotFoundError("No template for the view '" + std::string(viewName) + "'");
  return cache_.emplace(std::string(viewName), *found).first->second;
}

}  // namespace quorvane::platform::http
