// Texts of the XML documents an RD service answers with: the discovery document and the capture result.
// Values are inserted as written, with no escaping, so tests can place entity references and odd bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

struct RdInterface {
  std::string id;
  // Absent: the element is written without a "path" attribute.
  std::optional<std::string> path;
};

inline constexpr std::string_view kDeviceInfoPath = "/rd/info";
inline constexpr std::string_view kCapturePath = "/rd/capture";

// DEVICEINFO at kDeviceInfoPath and CAPTURE at kCapturePath.
std::vector<RdInterface> standardInterfaces();

// <RDService status="..."> with one <Interface id path/> per entry; doctype, when given, goes before the
// root. An absent status writes the element without a "status" attribute.
std::string rdServiceDocument(std::optional<std::string_view> status,
                              const std::vector<RdInterface>& interfaces, std::string_view doctype = {});

// <PidData><Resp errCode errInfo/>...</PidData>; an absent value leaves its attribute out.
std::string pidDataDocument(std::optional<std::string_view> errCode, std::optional<std::string_view> errInfo,
                            std::string_view doctype = {});

// A DOCTYPE for the given root that defines the internal entities "lol1" to "lol9", each ten times the one
// before: &lol9; expands to 10^9 characters unless the reader guards against entity expansion.
std::string billionLaughsDoctype(std::string_view root);

// A DOCTYPE for the given root that defines each name as an internal entity with the given replacement text.
std::string internalEntitiesDoctype(std::string_view root,
                                    const std::vector<std::pair<std::string, std::string>>& entities);

}  // namespace quorvane::testsupport
