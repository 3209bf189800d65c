// Pages rendered by view name from the templates built into the program: view N is "templates/N.html".
#pragma once

#include "platform/http/Response.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

// No template of that name exists.
class ViewNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Templates are HTML in UTF-8 and hold no expressions, so rendering yields the template's text. A template
// is looked up once, on first use, and kept. Safe to use from every worker at once.
class TemplateViews {
 public:
  // Finds a resource by its path below the resource root ("templates/index.html").
  using Lookup = std::function<std::optional<std::string_view>(std::string_view path)>;

  // The program's embedded resources.
  TemplateViews();
  explicit TemplateViews(Lookup lookup);

  // The page as the answer, "text/html;charset=UTF-8". Throws ViewNotFoundError.
  void render(std::string_view viewName, Response& response) const;

 private:
  std::string_view page(std::string_view viewName) const;

  Lookup lookup_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string_view, std::less<>> cache_;
};

}  // namespace quorvane::platform::http
