// The documents must be what their names say to a real XML reader: a bomb that is no bomb, or an entity that
// does not expand, would let a parser test pass for the wrong reason.
#include "support/RdDocuments.hpp"

#include "support/Reply.hpp"

#include <expat.h>
#include <gtest/gtest.h>

#include <map>

namespace quorvane::testsupport {
namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
};

struct ParseResult {
  XML_Error error = XML_ERROR_NONE;
  std::vector<Element> elements;
};

ParseResult parsed(const std::string& text) {
  ParseResult result;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &result);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
    Element element{name, {}};
    for (int i = 0; attributes[i]; i += 2) element.attributes[attributes[i]] = attributes[i + 1];
    static_cast<ParseResult*>(data)->elements.push_back(std::move(element));
  });
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
    result.error = XML_GetErrorCode(parser);
  }
  XML_ParserFree(parser);
  return result;
}

TEST(RdDocuments, DiscoveryDocumentHasTheShapeTheBridgeReads) {
  ParseResult result = parsed(Reply::discovery("READY").body);

  ASSERT_EQ(result.error, XML_ERROR_NONE);
  ASSERT_EQ(result.elements.size(), 3u);
  EXPECT_EQ(result.elements[0].name, "RDService");
  EXPECT_EQ(result.elements[0].attributes["status"], "READY");
  EXPECT_EQ(result.elements[1].name, "Interface");
  EXPECT_EQ(result.elements[1].attributes["id"], "DEVICEINFO");
  EXPECT_EQ(result.elements[1].attributes["path"], kDeviceInfoPath);
  EXPECT_EQ(result.elements[2].attributes["id"], "CAPTURE");
  EXPECT_EQ(result.elements[2].attributes["path"], kCapturePath);
}

TEST(RdDocuments, AbsentValuesLeaveTheirAttributesOut) {
  ParseResult discovery = parsed(rdServiceDocument(std::nullopt, {{"CAPTURE", std::nullopt}}));
  ParseResult capture = parsed(pidDataDocument("5", std::nullopt));

  ASSERT_EQ(discovery.error, XML_ERROR_NONE);
  EXPECT_FALSE(discovery.elements[0].attributes.contains("status"));
  EXPECT_FALSE(discovery.elements[1].attributes.contains("path"));
  ASSERT_EQ(capture.error, XML_ERROR_NONE);
  EXPECT_EQ(capture.elements[1].name, "Resp");
  EXPECT_EQ(capture.elements[1].attributes["errCode"], "5");
  EXPECT_FALSE(capture.elements[1].attributes.contains("errInfo"));
}

TEST(RdDocuments, InternalEntitiesExpandInAttributes) {
  std::string doctype = internalEntitiesDoctype("RDService", {{"st", "READY"}, {"cap", "/rd/entity"}});
  ParseResult result = parsed(rdServiceDocument("&st;", {{"CAPTURE", "&cap;"}}, doctype));

  ASSERT_EQ(result.error, XML_ERROR_NONE);
  EXPECT_EQ(result.elements[0].attributes["status"], "READY");
  EXPECT_EQ(result.elements[1].attributes["path"], "/rd/entity");
}

TEST(RdDocuments, BillionLaughsTripsTheReadersExpansionGuard) {
  for (const std::string& text :
       {rdServiceDocument("READY", {{"CAPTURE", "&lol9;"}}, billionLaughsDoctype("RDService")),
        pidDataDocument("0", "&lol9;", billionLaughsDoctype("PidData"))}) {
    EXPECT_EQ(parsed(text).error, XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
  }
}

}  // namespace
}  // namespace quorvane::testsupport
