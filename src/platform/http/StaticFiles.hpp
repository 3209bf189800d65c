// Files served by path from the resources built into the program, below "static/".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

struct StaticFile {
  // Where the file lives among the resources ("static/index.html").
  std::string location;
  std::string_view bytes;
  std::string_view contentType;
};

class StaticFiles {
 public:
  // Finds the bytes of a resource by its path below the resource root ("static/index.html").
  using Lookup = std::function<std::optional<std::string_view>(std::string_view path)>;

  // The program's embedded resources.
  StaticFiles();
  explicit StaticFiles(Lookup lookup);

  // The file for a request path: "/index.html" is "static/index.html". Nothing for "/" and for paths with
  // no file. The content type follows the extension; an unknown one is "application/octet-stream".
  std::optional<StaticFile> find(std::string_view requestPath) const;

 private:
  Lookup lookup_;
};

}  // namespace quorvane::platform::http
