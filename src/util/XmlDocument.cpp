// Elements are stored flat in document order, each with its count of descendants, so neither building
// nor dropping a deeply nested document recurses.
#include "util/XmlDocument.hpp"

#include "util/ExpatParser.hpp"

#include <expat.h>

namespace quorvane::util {
namespace {

struct Builder {
  std::vector<XmlElement>& elements;
  std::vector<std::size_t> open;
};

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& builder = *static_cast<Builder*>(data);
  XmlElement element{name, {}, 0};
  for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
    element.attributes.emplace_back(pair[0], pair[1]);
  }
  builder.open.push_back(builder.elements.size());
  builder.elements.push_back(std::move(element));
}

void onEnd(void* data, const XML_Char*) {
  auto& builder = *static_cast<Builder*>(data);
  const std::size_t index = builder.open.back();
  builder.open.pop_back();
  builder.elements[index].descendantCount = builder.elements.size() - index - 1;
}

}  // namespace

XmlDocument XmlDocument::parse(std::string_view text) {
  XmlDocument document;
  Builder builder{document.elements_, {}};
  ExpatParser parser(ExpatParser::Namespaces::Off);
  XML_SetUserData(parser.handle(), &builder);
  XML_SetElementHandler(parser.handle(), onStart, onEnd);
  parser.parse(text);
  return document;
}

}  // namespace quorvane::util
