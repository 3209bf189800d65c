// An expat parser set up the way every RD service reply is read: the text taken as the UTF-8 it already is,
// entities of the document's own DTD expanded with expat's expansion limits, nothing external ever loaded.
#pragma once

#include <string_view>

struct XML_ParserStruct;

namespace quorvane::util {

class ExpatParser {
 public:
  enum class Namespaces { Off, On };

  // With Namespaces::On, a qualified name reaches the handlers as "<namespace URI>\n<local name>", and an
  // unbound prefix is a syntax error.
  explicit ExpatParser(Namespaces namespaces);
  ~ExpatParser();
  ExpatParser(const ExpatParser&) = delete;
  ExpatParser& operator=(const ExpatParser&) = delete;

  // For setting handlers and user data; the parser stays owned by this object.
  XML_ParserStruct* handle() const noexcept { return parser_; }

  // Parses all of `text` as one document. Returns when the end is reached or a handler called
  // XML_StopParser; throws std::runtime_error with expat's message and position when the text is not
  // well-formed (the empty text included) or an entity expands beyond the limits.
  void parse(std::string_view text);

 private:
  XML_ParserStruct* parser_;
};

}  // namespace quorvane::util
