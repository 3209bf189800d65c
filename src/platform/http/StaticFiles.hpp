// What is served from the resources built into the program: files by path below "static/", and pages by
// view name from "templates/".
#pragma once

#include "platform/http/Response.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

// Finds the bytes of a resource by its path below the resource root ("static/index.html").
using ResourceLookup = std::function<std::optional<std::string_view>(std::string_view path)>;

struct StaticFile {
  // Where the file lives among the resources ("static/index.html").
  std::string location;
  std::string_view bytes;
  std::string_view contentType;
};

class StaticFiles {
 public:
  // The program's embedded resources.
  StaticFiles();
  explicit StaticFiles(ResourceLookup lookup);

  // The file for a request path: "/index.html" is "static/index.html". Nothing for "/" and for paths with
  // no file. The content type follows the extension; an unknown one is "application/octet-stream".
  std::optional<StaticFile> find(std::string_view requestPath) const;

 private:
  ResourceLookup lookup_;
};

// Pages by view name: view N is "templates/N.html".
// No template of that name exists.
class ViewNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Templates are HTML in UTF-8 and hold no expressions, so rendering yields the template's text. The
// templates are built into the program and never change, so nothing is kept between renders, and every
// worker may render at once.
class TemplateViews {
 public:
  // The program's embedded resources.
  TemplateViews();
  explicit TemplateViews(ResourceLookup lookup);

  // The page as the answer, "text/html;charset=UTF-8". Throws ViewNotFoundError.
  void render(std::string_view viewName, Response& response) const;

 private:
  ResourceLookup lookup_;
};

}  // namespace quorvane::platform::http
