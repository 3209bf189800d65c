// The discovery reply is matched on element names as written and on attribute values only.
#include "util/RDServicerParserUtil.hpp"

#include "platform/text/Ascii.hpp"
#include "util/XmlDocument.hpp"

#include <algorithm>

namespace quorvane::util {
namespace {

const XmlElement* findRdService(const XmlDocument& document) {
  const auto& elements = document.elements();
  const auto found = std::ranges::find(elements, "RDService", &XmlElement::name);
  return found == elements.end() ? nullptr : &*found;
}

}  // namespace

std::optional<model::RdServiceInfo> RDServicerParserUtil::parseRdServiceXml(std::string_view xml,
                                                                            const std::string& baseUrl,
                                                                            std::int32_t port) {
  const XmlDocument document = XmlDocument::parse(xml);
  const XmlElement* service = findRdService(document);
  if (service == nullptr) return std::nullopt;
  if (!platform::text::equalsIgnoreCase(service->attribute("status").value_or(""), "READY"))
    return std::nullopt;
  const std::optional<std::string> devicePath = getInterfacePath(*service, "DEVICEINFO");
  const std::optional<std::string> capturePath = getInterfacePath(*service, "CAPTURE");
  if (!devicePath || !capturePath) return std::nullopt;
  const std::string prefix = baseUrl + ":" + std::to_string(port);
  model::RdServiceInfo info;
  info.setReady(true);
  info.setDevicePath(prefix + *devicePath);
  info.setCapturePath(prefix + *capturePath);
  info.setBaseUrl(baseUrl);
  return info;
}

std::optional<std::string> RDServicerParserUtil::getInterfacePath(const XmlElement& parent,
                                                                  std::string_view id) {
  for (const XmlElement& element : parent.descendants()) {
    if (element.name == "Interface" && element.attribute("id").value_or("") == id) {
      return std::string(element.attribute("path").value_or(""));
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::util
