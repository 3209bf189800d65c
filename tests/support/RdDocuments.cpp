// Builds the RD service's documents by plain text concatenation, so tests control every byte.
#include "support/RdDocuments.hpp"

namespace quorvane::testsupport {

static std::string attribute(std::string_view name, std::optional<std::string_view> value) {
  if (!value) return {};
  return " " + std::string(name) + "=\"" + std::string(*value) + "\"";
}

std::vector<RdInterface> standardInterfaces() {
  return {{"DEVICEINFO", std::string(kDeviceInfoPath)}, {"CAPTURE", std::string(kCapturePath)}};
}

std::string rdServiceDocument(std::optional<std::string_view> status,
                              const std::vector<RdInterface>& interfaces, std::string_view doctype) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(doctype);
  text += "<RDService" + attribute("status", status) + " info=\"Simulated RD service\">\n";
  for (const RdInterface& entry : interfaces) {
    std::optional<std::string_view> path;
    if (entry.path) path = *entry.path;
    text += "  <Interface" + attribute("id", entry.id) + attribute("path", path) + "/>\n";
  }
  return text + "</RDService>\n";
}

std::string pidDataDocument(std::optional<std::string_view> errCode, std::optional<std::string_view> errInfo,
                            std::string_view doctype) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(doctype);
  text += "<PidData>\n  <Resp" + attribute("errCode", errCode) + attribute("errInfo", errInfo) +
          " fCount=\"1\" fType=\"2\" nmPoints=\"30\" qScore=\"80\"/>\n";
  text +=
      "  <DeviceInfo dpId=\"SIM.DP\" rdsId=\"SIM.RDS\" rdsVer=\"1.0\" dc=\"sim-dc\" mi=\"SIM-1\" "
      "mc=\"sim-mc\"/>\n";
  text += "  <Skey ci=\"20300101\">c2ltdWxhdGVkLXNlc3Npb24ta2V5</Skey>\n";
  text += "  <Hmac>c2ltdWxhdGVkLWhtYWM=</Hmac>\n";
  text += "  <Data type=\"X\">c2ltdWxhdGVkLXBpZC1ibG9jaw==</Data>\n";
  return text + "</PidData>\n";
}

std::string billionLaughsDoctype(std::string_view root) {
  std::string text = "<!DOCTYPE " + std::string(root) + " [\n  <!ENTITY lol \"lol\">\n";
  std::string previous = "lol";
  for (int level = 1; level <= 9; ++level) {
    std::string name = "lol" + std::to_string(level);
    text += "  <!ENTITY " + name + " \"";
    for (int copy = 0; copy < 10; ++copy) text += "&" + previous + ";";
    text += "\">\n";
    previous = name;
  }
  return text + "]>\n";
}

std::string internalEntitiesDoctype(std::string_view root,
                                    const std::vector<std::pair<std::string, std::string>>& entities) {
  std::string text = "<!DOCTYPE " + std::string(root) + " [\n";
  for (const auto& [name, replacement] : entities)
    text += "  <!ENTITY " + name + " \"" + replacement + "\">\n";
  return text + "]>\n";
}

}  // namespace quorvane::testsupport
