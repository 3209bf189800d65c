// The reference is cut at its delimiters as RFC 2396 appendix B does, then each component is checked
// against its grammar, left to right, so the error names the first fault in the text.
#include "platform/uri/Uri.hpp"
#include "platform/uri/UriAuthority.hpp"
#include "platform/uri/UriChars.hpp"

#include <algorithm>

namespace quorvane::platform::uri {
namespace {

using namespace chars;

class Parser {
 public:
  explicit Parser(std::string_view input) : input_(input) {}

  Uri parse() {
    Uri uri;
    uri.text = std::string(input_);
    const std::size_t fragmentAt = input_.find('#');
    const std::size_t end = std::min(fragmentAt, input_.size());
    const std::size_t at = readScheme(uri, end);
    if (uri.scheme && (at == end || input_[at] != '/')) {
      readOpaque(uri, at, end);
    } else {
      readHierarchical(uri, at, end);
    }
    if (fragmentAt != std::string_view::npos) {
      requireAll(input_, fragmentAt + 1, input_.size(), isUric, "Illegal character in fragment");
      uri.fragment = text(fragmentAt + 1, input_.size());
    }
    return uri;
  }

 private:
  std::string text(std::size_t from, std::size_t to) const {
    return std::string(input_.substr(from, to - from));
  }

  std::size_t findIn(char c, std::size_t from, std::size_t to) const {
    return std::min(input_.substr(0, to).find(c, from), to);
  }

  [[noreturn]] void fail(const char* reason, std::size_t index) const {
    throw UriSyntaxError(std::string(input_), reason, static_cast<std::ptrdiff_t>(index));
  }

  // A ":" before any "/" or "?" can only end a scheme: a relative path's first segment holds no ":".
  std::size_t readScheme(Uri& uri, std::size_t end) const {
    const std::size_t colon = std::min(input_.substr(0, end).find_first_of(":/?"), end);
    if (colon == end || input_[colon] != ':') return 0;
    if (colon == 0) fail("Expected scheme name", 0);
    if (!isAlpha(input_[0])) fail("Illegal character in scheme name", 0);
    requireAll(input_, 1, colon, isSchemeChar, "Illegal character in scheme name");
    uri.scheme = text(0, colon);
    return colon + 1;
  }

  // opaque_part = uric_no_slash *uric; its "?" is kept apart as the query, as RFC 3986 reads it.
  void readOpaque(Uri& uri, std::size_t at, std::size_t end) const {
    if (at == end) fail("Expected scheme-specific part", at);
    requireAll(input_, at, end, isUric, "Illegal character in opaque part");
    const std::size_t queryAt = findIn('?', at, end);
    uri.path = text(at, queryAt);
    if (queryAt < end) uri.query = text(queryAt + 1, end);
  }

  void readHierarchical(Uri& uri, std::size_t at, std::size_t end) const {
    const std::size_t queryAt = findIn('?', at, end);
    if (input_.substr(at, 2) == "//" && at + 2 <= queryAt) {
      const std::size_t authorityEnd = std::min(findIn('/', at + 2, queryAt), queryAt);
      parseAuthority(input_, at + 2, authorityEnd, uri);
      at = authorityEnd;
    }
    requireAll(input_, at, queryAt, isPathChar, "Illegal character in path");
    uri.path = text(at, queryAt);
    if (queryAt == end) return;
    requireAll(input_, queryAt + 1, end, isUric, "Illegal character in query");
    uri.query = text(queryAt + 1, end);
  }

  std::string_view input_;
};

}  // namespace

Uri parseUri(std::string_view text) { return Parser(text).parse(); }

}  // namespace quorvane::platform::uri
