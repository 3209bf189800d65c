// The one place where expat's settings are chosen, so both readers of RD service replies share them.
#include "util/ExpatParser.hpp"

#include <stdexcept>
#include <string>

// expat declares its entity-expansion limits only to programs that say they use DTD support; the system's
// expat is built with it.
#define XML_DTD
#include <expat.h>

namespace quorvane::util {
namespace {

// expat's own defaults, set here so that the protection against entity-expansion bombs cannot be lost.
constexpr float kMaximumAmplification = 100.0f;
constexpr unsigned long long kAmplificationThresholdBytes = 8ull << 20;

// Fed in pieces so that a stop inside a handler leaves the rest of a long text unread.
constexpr std::size_t kChunkBytes = 64 * 1024;

XML_Parser create(ExpatParser::Namespaces namespaces) {
  // Naming the encoding overrides whatever the XML declaration names: the text is already UTF-8.
  XML_Parser parser = namespaces == ExpatParser::Namespaces::On ? XML_ParserCreateNS("UTF-8", '\n')
                                                                : XML_ParserCreate("UTF-8");
  if (parser == nullptr) throw std::bad_alloc();
  // Parameter entities stay unparsed (expat's default) and no external entity handler is set, so neither
  // an external DTD nor an external entity is ever fetched.
  if (!XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER) ||
      !XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaximumAmplification) ||
      !XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThresholdBytes)) {
    XML_ParserFree(parser);
    throw std::runtime_error("XML parser without entity-expansion protection");
  }
  return parser;
}

[[noreturn]] void fail(XML_Parser parser) {
  throw std::runtime_error(std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                           std::to_string(XML_GetCurrentColumnNumber(parser)));
}

}  // namespace

ExpatParser::ExpatParser(Namespaces namespaces) : parser_(create(namespaces)) {}

ExpatParser::~ExpatParser() { XML_ParserFree(parser_); }

void ExpatParser::parse(std::string_view text) {
  do {
    const std::size_t length = std::min(text.size(), kChunkBytes);
    const bool last = length == text.size();
    if (XML_Parse(parser_, text.data(), static_cast<int>(length), last) == XML_STATUS_OK) {
      text.remove_prefix(length);
      continue;
    }
    if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) return;
    fail(parser_);
  } while (!text.empty());
}

}  // namespace quorvane::util
