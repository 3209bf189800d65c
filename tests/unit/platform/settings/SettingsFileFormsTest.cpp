// The three forms of a settings file, read on their own.
#include "platform/settings/SettingsFileForms.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::settings {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs(const std::vector<FileEntry>& entries) {
  Pairs result;
  for (const FileEntry& entry : entries) result.emplace_back(entry.key, entry.value);
  return result;
}

TEST(PropertiesForm, FollowsThePropertiesFileRules) {
  struct Case {
    std::string_view text;
    Pairs expected;
  };
  const Case cases[] = {
      {"a=1\nb:2\nc 3\nd\t4\ne\f5", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}},
      {"  a  =  1 \n", {{"a", "1 "}}},  // blanks around the separator dropped, trailing ones kept
      {"a = = 1\nb : x\nc   :=2", {{"a", "= 1"}, {"b", "x"}, {"c", "=2"}}},
      {"key\nkey2=\n", {{"key", ""}, {"key2", ""}}},
      {"# comment\n! comment\n   # indented comment\n\n \t \nx=1", {{"x", "1"}}},
      {"x=a#b!c", {{"x", "a#b!c"}}},
      {"a\\=b=c\\:d\\ e", {{"a=b", "c:d e"}}},
      {"k\\ ey = v", {{"k ey", "v"}}},
      {"t=\\t\\n\\r\\f\\\\\\q", {{"t", "\t\n\r\f\\q"}}},
      {"u=\\u0041\\u00e9\\u20AC", {{"u", "A\xC3\xA9\xE2\x82\xAC"}}},
      {"pair=\\uD83D\\uDE00", {{"pair", "\xF0\x9F\x98\x80"}}},
      {"lone=\\uD83Dx\\uDE00",
       {{"lone",
         "\xEF\xBF\xBD"
         "x"
         "\xEF\xBF\xBD"}}},
      {"latin1=caf\xE9", {{"latin1", "caf\xC3\xA9"}}},
      {"list=a,\\\n    b,\\\n\t c", {{"list", "a,b,c"}}},
      {"even=a\\\\\nnext=1", {{"even", "a\\"}, {"next", "1"}}},
      {"cont=a\\\n# not a comment", {{"cont", "a# not a comment"}}},
      {"# comment ends\\\nx=1", {{"x", "1"}}},
      {"cont=a\\\n\nb=2", {{"cont", "a"}, {"b", "2"}}},
      {"eof=a\\", {{"eof", "a"}}},
      {"crlf=1\r\nlf=2\ncr=3\rend=4", {{"crlf", "1"}, {"lf", "2"}, {"cr", "3"}, {"end", "4"}}},
      {"ke\\\n  y=v", {{"key", "v"}}},
      {"dup=1\ndup=2", {{"dup", "1"}, {"dup", "2"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pairs(parsePropertiesForm(c.text, "test")), c.expected) << ::testing::PrintToString(c.text);
  }
}

TEST(PropertiesForm, EntryLineIsWhereTheLogicalLineBegins) {
  const auto entries = parsePropertiesForm("# c\n\na=1\\\n  2\r\nb=3\n", "test");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[1].line, 5);
}

TEST(PropertiesForm, MalformedUnicodeEscapeFailsNamingTheFile) {
  for (const std::string_view text : {"a=\\u12", "a=\\u12G4", "\\uXYZW=1"}) {
    try {
      parsePropertiesForm(text, "file [./application.properties]");
      ADD_FAILURE() << text;
    } catch (const SettingsFileError& e) {
      EXPECT_NE(std::string(e.what()).find("file [./application.properties] - line 1"), std::string::npos);
    }
  }
}

TEST(XmlPropertiesForm, ReadsEntriesWithOptionalCommentAndDoctype) {
  const std::string_view text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE properties SYSTEM \"http://example.org/dtd/properties.dtd\">\n"
      "<properties>\n"
      "  <comment>settings</comment>\n"
      "  <entry key=\"server.port\">9000</entry>\n"
      "  <entry key=\"a\">x &amp; <![CDATA[<y>]]> &#233;</entry>\n"
      "  <entry key=\"empty\"/>\n"
      "</properties>\n";
  const auto entries = parseXmlPropertiesForm(text, "test");
  EXPECT_EQ(pairs(entries), (Pairs{{"server.port", "9000"}, {"a", "x & <y> \xC3\xA9"}, {"empty", ""}}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].line, 5);
}

TEST(XmlPropertiesForm, ExpandsInternalEntitiesAndDecodesTheDeclaredEncoding) {
  EXPECT_EQ(pairs(parseXmlPropertiesForm("<!DOCTYPE properties [<!ENTITY host \"127.0.0.1\">]>"
                                         "<properties><entry key=\"h\">http://&host;</entry></properties>",
                                         "test")),
            (Pairs{{"h", "http://127.0.0.1"}}));
  EXPECT_EQ(pairs(parseXmlPropertiesForm("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                         "<properties><entry key=\"k\">caf\xE9</entry></properties>",
                                         "test")),
            (Pairs{{"k", "caf\xC3\xA9"}}));
}

TEST(XmlPropertiesForm, RejectsWhatIsNotTheForm) {
  const std::string_view cases[] = {
      "<props><entry key=\"a\">1</entry></props>",
      "<properties><entry>1</entry></properties>",
      "<properties><item key=\"a\">1</item></properties>",
      "<properties><entry key=\"a\"><b/></entry></properties>",
      "<properties>text<entry key=\"a\">1</entry></properties>",
      "<properties><entry key=\"a\">1</entry>",
      "<properties><entry key=\"a\">&undeclared;</entry></properties>",
      // An external entity is never fetched: without the document it names, the reference is refused.
      "<!DOCTYPE properties [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
      "<properties><entry key=\"a\">&ext;</entry></properties>",
      "",
  };
  for (const std::string_view text : cases) {
    try {
      const auto entries = parseXmlPropertiesForm(text, "file [./application.xml]");
      ADD_FAILURE() << text << " gave " << ::testing::PrintToString(pairs(entries));
    } catch (const SettingsFileError& e) {
      EXPECT_NE(std::string(e.what()).find("file [./application.xml]"), std::string::npos) << e.what();
    }
  }
}

TEST(XmlPropertiesForm, EntityExpansionBombIsRefused) {
  std::string text = "<!DOCTYPE properties [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  for (int i = 1; i <= 10; ++i) {
    text += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&a" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  text += "]><properties><entry key=\"a\">&a10;</entry></properties>";
  EXPECT_THROW(parseXmlPropertiesForm(text, "test"), SettingsFileError);
}

TEST(YamlForm, NestedMappingsJoinWithDotsAndSequencesGiveIndexes) {
  const std::string_view text =
      "server:\n"
      "  port: 9000\n"
      "bridge:\n"
      "  allowed-origins:\n"
      "    - https://a.example\n"
      "    - \"https://b.example\"\n"
      "  rd-service:\n"
      "    initialport: 0x2B5C\n"
      "empty:\n"
      "flag: yes\n"
      "matrix: [[1, 2], [3]]\n"
      "people:\n"
      "  - name: x\n"
      "logging.level.gov.meridane.rd: DEBUG\n";
  const auto entries = parseYamlForm(text, "test");
  EXPECT_EQ(pairs(entries), (Pairs{{"server.port", "9000"},
                                   {"bridge.allowed-origins[0]", "https://a.example"},
                                   {"bridge.allowed-origins[1]", "https://b.example"},
                                   {"bridge.rd-service.initialport", "0x2B5C"},
                                   {"empty", ""},
                                   {"flag", "yes"},
                                   {"matrix[0][0]", "1"},
                                   {"matrix[0][1]", "2"},
                                   {"matrix[1][0]", "3"},
                                   {"people[0].name", "x"},
                                   {"logging.level.gov.meridane.rd", "DEBUG"}}));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].line, 2);
  EXPECT_EQ(entries[0].column, 9);
}

TEST(YamlForm, EveryDocumentIsReadAndEmptyTextHoldsNothing) {
  EXPECT_EQ(pairs(parseYamlForm("a: 1\n---\na: 2\nb: 3\n", "test")),
            (Pairs{{"a", "1"}, {"a", "2"}, {"b", "3"}}));
  EXPECT_TRUE(parseYamlForm("", "test").empty());
  EXPECT_TRUE(parseYamlForm("# only a comment\n", "test").empty());
}

TEST(YamlForm, AliasExpansionBombIsRefused) {
  // A few hundred bytes whose aliases repeat one another into a million scalars.
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 5; ++i) {
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) text += (k > 0 ? ", *a" : "*a") + std::to_string(i - 1);
    text += "]\n";
  }
  EXPECT_THROW(parseYamlForm(text, "test"), SettingsFileError);
}

TEST(YamlForm, MalformedYamlFailsNamingTheFile) {
  for (const std::string_view text :
       {"a: [1, 2\n", "just a scalar\n", "? [a, b]\n: 1\n", "- 1\n- 2\n", "a: *x\n", ",", ", a"}) {
    try {
      parseYamlForm(text, "file [./application.yml]");
      ADD_FAILURE() << text;
    } catch (const SettingsFileError& e) {
      EXPECT_NE(std::string(e.what()).find("file [./application.yml]"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvane::platform::settings
