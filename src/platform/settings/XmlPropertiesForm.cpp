// The XML properties form, with expat. Parameter entities stay unparsed, so the external DTD subset is never
// asked for; a reference to an external general entity fails the document instead of being loaded; expat's
// own guard limits the expansion of internal entities.
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <expat.h>

#include <cstring>
#include <memory>

namespace quorvane::platform::settings {
namespace {

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class XmlPropertiesReader {
 public:
  XmlPropertiesReader(std::string_view description) : description_(description) {}

  std::vector<FileEntry> read(std::string_view bytes) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw SettingsFileError("Cannot create an XML parser for " + description_);
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlPropertiesReader::onStart, &XmlPropertiesReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &XmlPropertiesReader::onText);
    XML_SetSkippedEntityHandler(parser_, &XmlPropertiesReader::onSkippedEntity);
    XML_SetExternalEntityRefHandler(parser_, &XmlPropertiesReader::onExternalEntity);
    const int length = static_cast<int>(bytes.size());
    if (XML_Parse(parser_, bytes.data(), length, XML_TRUE) != XML_STATUS_OK) {
      const std::string reason = error_.empty() ? XML_ErrorString(XML_GetErrorCode(parser_)) : error_;
      throw SettingsFileError("Cannot read the XML properties in " + description_ + " - line " +
                              std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " + reason);
    }
    return std::move(entries_);
  }

 private:
  static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<XmlPropertiesReader*>(self)->start(name, attributes);
  }
  static void onEnd(void* self, const XML_Char* /*name*/) { static_cast<XmlPropertiesReader*>(self)->end(); }
  static void onText(void* self, const XML_Char* text, int length) {
    static_cast<XmlPropertiesReader*>(self)->characters(std::string_view(text, static_cast<size_t>(length)));
  }
  static void onSkippedEntity(void* self, const XML_Char* name, int /*isParameterEntity*/) {
    static_cast<XmlPropertiesReader*>(self)->fail("reference to the undeclared entity '" + std::string(name) +
                                                  "'");
  }

  static int onExternalEntity(XML_Parser parser, const XML_Char* /*context*/, const XML_Char* /*base*/,
                              const XML_Char* systemId, const XML_Char* /*publicId*/) {
    auto* self = static_cast<XmlPropertiesReader*>(XML_GetUserData(parser));
    self->error_ = "the external entity '" + std::string(systemId ? systemId : "") + "' is not loaded";
    return XML_STATUS_ERROR;
  }

  void start(const char* name, const char** attributes) {
    ++depth_;
    const std::string_view element(name);
    if (depth_ == 1) {
      if (element != "properties")
        fail("the root element is <" + std::string(element) + ">, not <properties>");
      return;
    }
    if (depth_ > 2)
      return fail("<" + std::string(element) + "> inside <" + (inEntry_ ? "entry" : "comment") + ">");
    if (element == "comment") {
      if (sawComment_ || !entries_.empty()) fail("<comment> after the first element");
      sawComment_ = true;
      return;
    }
    if (element != "entry") return fail("unexpected element <" + std::string(element) + ">");
    const char* key = nullptr;
    for (const char** a = attributes; a[0] != nullptr; a += 2) {
      if (std::strcmp(a[0], "key") == 0) key = a[1];
    }
    if (key == nullptr) return fail("<entry> without the attribute key");
    inEntry_ = true;
    current_ = {key, "", static_cast<int>(XML_GetCurrentLineNumber(parser_)), 0};
  }

  void end() {
    if (depth_ == 2 && inEntry_) {
      entries_.push_back(std::move(current_));
      inEntry_ = false;
    }
    --depth_;
  }

  void characters(std::string_view text) {
    if (depth_ == 2 && inEntry_) {
      current_.value += text;
      return;
    }
    if (depth_ != 1) return;
    for (char c : text) {
      if (!isXmlBlank(c)) return fail("text outside <entry>");
    }
  }

  void fail(const std::string& reason) {
    if (error_.empty()) error_ = reason;
    XML_StopParser(parser_, XML_FALSE);
  }

  std::string description_;
  XML_Parser parser_ = nullptr;
  std::vector<FileEntry> entries_;
  FileEntry current_;
  std::string error_;
  int depth_ = 0;
  bool inEntry_ = false;
  bool sawComment_ = false;
};

}  // namespace

std::vector<FileEntry> parseXmlPropertiesForm(std::string_view bytes, std::string_view description) {
  return XmlPropertiesReader(description).read(bytes);
}

}  // namespace quorvane::platform::settings
