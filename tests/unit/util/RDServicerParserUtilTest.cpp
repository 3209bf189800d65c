// The discovery reply parser: which replies describe a ready RD service, the URLs it forms, and how it
// treats malformed, hostile and external-reference replies.
#include "util/RDServicerParserUtil.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace quorvane::util {
namespace {

const std::string kBase = "https://127.0.0.1";

std::string service(const std::string& status, const std::string& interfaces) {
  return "<RDService status=\"" + status + "\" info=\"x\">" + interfaces + "</RDService>";
}

const std::string kBoth =
    "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"/rd/capture\"/>";

struct Case {
  const char* name;
  std::string xml;
  std::optional<std::string> capturePath;  // nothing: no ready record expected
  std::string devicePath = "https://127.0.0.1:11100/rd/info";
};

TEST(RDServicerParserUtil, ReadyOnlyForTheFirstRdServiceWithReadyStatusAndBothInterfaces) {
  const std::optional<std::string> none;
  const std::string capture = "https://127.0.0.1:11100/rd/capture";
  const Case cases[] = {
      {"ready root", "<?xml version=\"1.0\"?>" + service("READY", kBoth), capture},
      {"lower-case status", service("ready", kBoth), capture},
      {"mixed-case status", service("Ready", kBoth), capture},
      {"not ready", service("NOTREADY", kBoth), none},
      {"empty status", service("", kBoth), none},
      {"missing status", "<RDService>" + kBoth + "</RDService>", none},
      {"blank before status", service(" READY", kBoth), none},
      {"blank after status", service("READY ", kBoth), none},
      {"capture id in lower case",
       service("READY",
               "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"capture\" path=\"/c\"/>"),
       none},
      {"no device info", service("READY", "<Interface id=\"CAPTURE\" path=\"/rd/capture\"/>"), none},
      {"first of two captures", service("READY", kBoth + "<Interface id=\"CAPTURE\" path=\"/second\"/>"),
       capture},
      {"capture without path",
       service("READY", "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\"/>"),
       "https://127.0.0.1:11100"},
      {"capture with empty path",
       service("READY",
               "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"\"/>"),
       "https://127.0.0.1:11100"},
      {"path without leading slash",
       service("READY",
               "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"cap\"/>"),
       "https://127.0.0.1:11100cap"},
      {"path kept with its blanks",
       service("READY",
               "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\" /c \"/>"),
       "https://127.0.0.1:11100 /c "},
      {"interfaces at any depth", service("READY", "<a><b>" + kBoth + "</b></a>"), capture},
      {"nested in another root", "<Reply><Head/>" + service("READY", kBoth) + "</Reply>", capture},
      {"interfaces as siblings are not seen", "<Reply>" + service("READY", "") + kBoth + "</Reply>", none},
      {"only the first RDService counts",
       "<Reply>" + service("NOTREADY", "") + service("READY", kBoth) + "</Reply>", none},
      {"no RDService", "<Reply>" + kBoth + "</Reply>", none},
      {"prefixed names are other names",
       "<rd:RDService xmlns:rd=\"urn:rd\" status=\"READY\"><rd:Interface id=\"DEVICEINFO\" path=\"/i\"/>"
       "<rd:Interface id=\"CAPTURE\" path=\"/c\"/></rd:RDService>",
       none},
      {"undeclared prefix is just a name", "<rd:RDService status=\"READY\">" + kBoth + "</rd:RDService>",
       none},
      {"internal entity expanded",
       "<!DOCTYPE RDService [<!ENTITY p \"/rd/capture\">]>" +
           service(
               "READY",
               "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"&p;\"/>"),
       capture},
      {"declared encoding changes nothing",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
           service("READY",
                   "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/>"
                   "<Interface id=\"CAPTURE\" path=\"/\xC3\xA9\"/>"),
       "https://127.0.0.1:11100/\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto info = RDServicerParserUtil::parseRdServiceXml(c.xml, kBase, 11100);
    ASSERT_EQ(info.has_value(), c.capturePath.has_value());
    if (!info) continue;
    EXPECT_TRUE(info->isReady());
    EXPECT_EQ(info->getCapturePath(), c.capturePath);
    EXPECT_EQ(info->getDevicePath(), c.devicePath);
    EXPECT_EQ(info->getBaseUrl(), kBase);
    EXPECT_FALSE(info->getMessage().has_value());
  }
}

TEST(RDServicerParserUtil, UrlsJoinBaseAndPortAsTheyStand) {
  const auto info = RDServicerParserUtil::parseRdServiceXml(service("READY", kBoth), "http://localhost/", 7);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->getCapturePath(), "http://localhost/:7/rd/capture");
  EXPECT_EQ(info->getBaseUrl(), "http://localhost/");
}

TEST(RDServicerParserUtil, TextThatIsNoWellFormedDocumentFails) {
  const char* cases[] = {
      "",
      "   ",
      "READY",
      "text<RDService/>",
      "<RDService status=\"READY\">",
      "<a/><b/>",
      "<a></b>",
      "<a x=\"1\" x=\"2\"/>",
      "<a>&undefined;</a>",
      "<a>\xEF\xBF\xBE</a>",
  };
  for (const char* xml : cases) {
    EXPECT_THROW(RDServicerParserUtil::parseRdServiceXml(xml, kBase, 11100), std::runtime_error) << xml;
  }
}

// Each level multiplies by ten: fully expanded this is 10^9 copies, far past any sane reply.
std::string entityBomb(const std::string& use) {
  std::string dtd = "<!DOCTYPE RDService [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    dtd += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&l" + std::to_string(level - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]>" + use;
}

TEST(RDServicerParserUtil, EntityExpansionBombFailsInsteadOfExpanding) {
  const std::string inContent = entityBomb("<RDService status=\"READY\">&l9;" + kBoth + "</RDService>");
  const std::string inAttribute = entityBomb(service(
      "READY", "<Interface id=\"DEVICEINFO\" path=\"&l9;\"/><Interface id=\"CAPTURE\" path=\"/c\"/>"));
  for (const std::string& xml : {inContent, inAttribute}) {
    try {
      RDServicerParserUtil::parseRdServiceXml(xml, kBase, 11100);
      ADD_FAILURE() << "bomb expanded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("amplification"), std::string::npos) << e.what();
    }
  }
}

// Files that would change the result if the parser ever loaded them.
class ExternalDefinitions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dtd_) << "<!ENTITY p \"/loaded\">";
    std::ofstream(entity_) << "<Interface id=\"CAPTURE\" path=\"/loaded\"/>";
  }
  void TearDown() override {
    std::filesystem::remove(dtd_);
    std::filesystem::remove(entity_);
  }
  std::string dtdUri() const { return "file://" + dtd_.string(); }
  std::string entityUri() const { return "file://" + entity_.string(); }

 private:
  static std::filesystem::path temporary(const std::string& suffix) {
    return std::filesystem::temp_directory_path() / ("rdservice-" + std::to_string(::getpid()) + suffix);
  }
  std::filesystem::path dtd_ = temporary(".dtd");
  std::filesystem::path entity_ = temporary(".xml");
};

TEST_F(ExternalDefinitions, NeitherExternalDtdNorExternalEntityIsLoaded) {
  const std::string interfaces =
      "<Interface id=\"DEVICEINFO\" path=\"/rd/info\"/><Interface id=\"CAPTURE\" path=\"/c&p;\"/>";
  const std::string cases[] = {
      "<!DOCTYPE RDService SYSTEM \"" + dtdUri() + "\">" + service("READY", interfaces),
      "<!DOCTYPE RDService [<!ENTITY % ext SYSTEM \"" + dtdUri() + "\"> %ext;]>" +
          service("READY", interfaces),
      "<!DOCTYPE RDService [<!ENTITY p \"\"><!ENTITY x SYSTEM \"" + entityUri() + "\">]>" +
          service("READY", "&x;" + interfaces),
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    const auto info = RDServicerParserUtil::parseRdServiceXml(xml, kBase, 11100);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->getCapturePath(), "https://127.0.0.1:11100/c");
  }
}

TEST(RDServicerParserUtil, DeeplyNestedReplyIsReadWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<a>";
  xml += service("READY", kBoth);
  for (int i = 0; i < kDepth; ++i) xml += "</a>";
  const auto info = RDServicerParserUtil::parseRdServiceXml(xml, kBase, 11100);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->getCapturePath(), "https://127.0.0.1:11100/rd/capture");
}

}  // namespace
}  // namespace quorvane::util
