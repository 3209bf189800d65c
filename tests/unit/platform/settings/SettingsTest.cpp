// The seven sources and their precedence, lists, prefixes, placeholders and origins, against a working
// directory made for each test.
#include "platform/settings/Settings.hpp"

#include "TempDirectory.hpp"
#include "platform/settings/SettingsErrors.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quorvane::platform::settings {
namespace {

using Args = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;
using List = std::vector<std::string>;
using testing::TempDirectory;

constexpr std::string_view kBuiltIn =
    "# built-in\n"
    "server.port=7777\n"
    "bridge.allowed-origins[0]=https://portal.example.org\n"
    "bridge.allowed-origins[1]=https://portal-test.example.org\n"
    "bridge.rd-service.initialport=11100\n"
    "logging.level.gov.meridane.rd=INFO\n";

struct World {
  Args argv;  // as main receives them, "-D" arguments included
  Environment environment;
  Files files;
};

Settings load(const TempDirectory& directory, const World& world, std::string_view builtIn = kBuiltIn) {
  for (const auto& [path, text] : world.files) directory.write(path, text);
  auto [args, properties] = takeSystemProperties(world.argv);
  return Settings::load({args, properties, world.environment, directory.path(), std::string(builtIn)});
}

struct PrecedenceCase {
  std::string_view name;
  World world;
  std::string_view key;
  std::optional<std::string> value;
  std::optional<std::string> origin;
};

TEST(Settings, TakesEachKeyFromTheSourceOfHighestPrecedence) {
  const Files portFile = {{"application.properties", "server.port=7070\n"}};
  const Environment portEnvironment = {{"SERVER_PORT", "9099"}};
  const PrecedenceCase cases[] = {
      {"built-in only", {}, "server.port", "7777", "built-in resource [application.properties] - line 2"},
      {"option over environment and file",
       {{"--server.port=8088"}, portEnvironment, portFile},
       "server.port",
       "8088",
       "command line argument '--server.port=8088'"},
      {"environment over file",
       {{}, portEnvironment, portFile},
       "server.port",
       "9099",
       "environment variable 'SERVER_PORT'"},
      {"working-directory file over built-in",
       {{}, {}, portFile},
       "server.port",
       "7070",
       "file [./application.properties] - line 1"},
      {"-D over environment",
       {{"-Dserver.port=6060"}, portEnvironment, {}},
       "server.port",
       "6060",
       "system property 'server.port'"},
      {"option over -D",
       {{"-Dserver.port=6060", "--server.port=8088"}, {}, {}},
       "server.port",
       "8088",
       "command line argument '--server.port=8088'"},
      {"later -D wins",
       {{"-Dserver.port=1", "-Dserver.port=2"}, {}, {}},
       "server.port",
       "2",
       "system property 'server.port'"},
      {"-D without = is no setting", {{"-Dserver.port"}, {}, {}}, "server.port", "7777", std::nullopt},
      {"hyphen dropped over hyphen as underscore",
       {{}, {{"BRIDGE_RDSERVICE_INITIALPORT", "11105"}, {"BRIDGE_RD_SERVICE_INITIALPORT", "11110"}}, {}},
       "bridge.rd-service.initialport",
       "11105",
       "environment variable 'BRIDGE_RDSERVICE_INITIALPORT'"},
      {"hyphen as underscore when the other form is absent",
       {{}, {{"BRIDGE_RD_SERVICE_INITIALPORT", "11110"}}, {}},
       "bridge.rd-service.initialport",
       "11110",
       "environment variable 'BRIDGE_RD_SERVICE_INITIALPORT'"},
      {"environment names are matched in upper case only",
       {{}, {{"server_port", "1"}}, {}},
       "server.port",
       "7777",
       std::nullopt},
      {"later config subfolder wins",
       {{},
        {},
        {{"config/a/application.properties", "server.port=1"},
         {"config/b/application.properties", "x=y\nserver.port=2"}}},
       "server.port",
       "2",
       "file [./config/b/application.properties] - line 2"},
      {"config subfolder beginning with .. is skipped",
       {{},
        {},
        {{"config/..x/application.properties", "server.port=1"},
         {"config/a/application.properties", "server.port=2"}}},
       "server.port",
       "2",
       "file [./config/a/application.properties] - line 1"},
      {"config subfolder beginning with .. alone is skipped",
       {{}, {}, {{"config/..data/application.properties", "server.port=1"}}},
       "server.port",
       "7777",
       std::nullopt},
      {"config subfolder with one dot is read",
       {{}, {}, {{"config/.hidden/application.properties", "server.port=3"}}},
       "server.port",
       "3",
       "file [./config/.hidden/application.properties] - line 1"},
      {"config subfolder over config",
       {{},
        {},
        {{"config/application.properties", "server.port=1"},
         {"config/z/application.properties", "server.port=2"}}},
       "server.port",
       "2",
       std::nullopt},
      {"config over working directory",
       {{},
        {},
        {{"application.properties", "server.port=1"}, {"config/application.properties", "server.port=2"}}},
       "server.port",
       "2",
       "file [./config/application.properties] - line 1"},
      {"environment over config subfolder",
       {{}, portEnvironment, {{"config/b/application.properties", "server.port=2"}}},
       "server.port",
       "9099",
       std::nullopt},
      {"only files deeper than one level are not read",
       {{}, {}, {{"config/a/b/application.properties", "server.port=2"}}},
       "server.port",
       "7777",
       std::nullopt},
      {"-- ends the options", {{"--", "--server.port=1"}, {}, {}}, "server.port", "7777", std::nullopt},
      {"a key given twice joins its values",
       {{"--server.port=1", "--server.port=2"}, {}, {}},
       "server.port",
       "1,2",
       "command line arguments '--server.port=1', '--server.port=2'"},
      {"option without = sets the empty text",
       {{"--server.port"}, {}, {}},
       "server.port",
       "",
       "command line argument '--server.port'"},
      {"a key in no source",
       {{}, portEnvironment, portFile},
       "bridge.rd-service.maxport",
       std::nullopt,
       std::nullopt},
      {"a file holding another key leaves lower sources in force",
       {{}, {}, {{"application.properties", "other=1"}}},
       "server.port",
       "7777",
       std::nullopt},
  };
  for (const PrecedenceCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const TempDirectory directory;
    const Settings settings = load(directory, c.world);
    EXPECT_EQ(settings.get(c.key), c.value);
    if (c.origin || !c.value) {
      EXPECT_EQ(settings.origin(c.key), c.origin);
    }
  }
}

TEST(Settings, FormsOfOneLocationTakePrecedenceInTheirOrder) {
  const std::pair<std::string, std::string> forms[] = {
      {"application.properties", "k=properties\n"},
      {"application.xml", "<properties>\n<entry key=\"k\">xml</entry></properties>"},
      {"application.yml", "\nk: yml\n"},
      {"application.yaml", "k: yaml\n"},
  };
  const std::string origins[] = {
      "file [./config/application.properties] - line 1",
      "file [./config/application.xml] - line 2",
      "file [./config/application.yml] - line 2, column 4",
      "file [./config/application.yaml] - line 1, column 4",
  };
  // With the forms from the i-th on present, the i-th supplies the value.
  for (size_t first = 0; first < std::size(forms); ++first) {
    const TempDirectory directory;
    Files files;
    for (size_t i = first; i < std::size(forms); ++i)
      files.emplace_back("config/" + forms[i].first, forms[i].second);
    const Settings settings = load(directory, {{}, {}, files});
    const std::string expected = forms[first].first.substr(forms[first].first.find('.') + 1);
    EXPECT_EQ(settings.get("k"), expected);
    EXPECT_EQ(settings.origin("k"), origins[first]);
  }
}

TEST(Settings, EachFileOfALocationIsASourceOfItsOwn) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{},
                                             {},
                                             {{"application.properties", "a=from properties\n"},
                                              {"application.yaml", "a: from yaml\nb: from yaml\n"},
                                              {"application.properties.bak", "c=never read"}}});
  EXPECT_EQ(settings.get("a"), "from properties");
  EXPECT_EQ(settings.get("b"), "from yaml");
  EXPECT_EQ(settings.get("c"), std::nullopt);
}

TEST(Settings, AHigherLocationInAnyFormBeatsALowerOne) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{},
                                             {},
                                             {{"application.properties", "server.port=1\n"},
                                              {"config/application.yaml", "server:\n  port: 2\n"}}});
  EXPECT_EQ(settings.get("server.port"), "2");
  EXPECT_EQ(settings.origin("server.port"), "file [./config/application.yaml] - line 2, column 9");
}

TEST(Settings, PropertiesFilesAreReadAsIso88591WithTheirEscapes) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{},
                                             {},
                                             {{"application.properties",
                                               "# comment\nname=caf\xE9 \\u20AC\nlist=a,\\\n    b\n"
                                               "path=C:\\\\x\\ty\n"}}});
  EXPECT_EQ(settings.get("name"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(settings.get("list"), "a,b");
  EXPECT_EQ(settings.get("path"), "C:\\x\ty");
}

TEST(Settings, MissingFolderEmptyFileOrAConfigThatIsAFileIsNoError) {
  const TempDirectory directory;
  directory.write("config", "not a folder");
  directory.write("application.properties", "");
  directory.write("application.yml", "");
  EXPECT_EQ(load(directory, {}).get("server.port"), "7777");
  auto [args, properties] = takeSystemProperties({});
  const Settings settings =
      Settings::load({args, properties, {}, directory.path() / "does-not-exist", std::string(kBuiltIn)});
  EXPECT_EQ(settings.get("server.port"), "7777");
}

TEST(Settings, MalformedFileFailsNamingIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"config/a/application.yml", "a: [1\n"},
      {"application.xml", "<properties><entry>1</entry></properties>"},
      {"config/application.properties", "a=\\uZZZZ"},
  };
  for (const auto& [path, text] : cases) {
    const TempDirectory directory;
    try {
      load(directory, {{}, {}, {{path, text}}});
      ADD_FAILURE() << path;
    } catch (const SettingsFileError& e) {
      EXPECT_NE(std::string(e.what()).find("[./" + path + "]"), std::string::npos) << e.what();
    }
  }
}

TEST(Settings, InvalidOptionFailsBeforeAnyFileIsRead) {
  const TempDirectory directory;
  try {
    load(directory, {{"--server.port=1", "--=8088"}, {}, {{"application.yml", "a: [1\n"}}});
    FAIL();
  } catch (const InvalidArgumentSyntax& e) {
    EXPECT_STREQ(e.what(), "Invalid argument syntax: --=8088");
  }
}

TEST(Settings, TheRealBuiltInFileGivesTheSpecifiedValues) {
  std::ifstream in(std::string(TALVESSA_SOURCE_DIR) + "/resources/application.properties", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  const TempDirectory directory;
  const Settings settings = load(directory, {}, text.str());
  EXPECT_EQ(settings.get("application.name"), "Talvessa");
  EXPECT_EQ(settings.getInt32("server.port"), 7777);
  EXPECT_EQ(settings.getInt32("bridge.rd-service.initialport"), 11100);
  EXPECT_EQ(settings.getInt32("bridge.rd-service.maxport"), 11120);
  EXPECT_EQ(settings.getInt32("bridge.rd-service.maxiteration"), 20);
  EXPECT_EQ(settings.resolveRequiredPlaceholders("${bridge.rd-service.base-url.unsecure}"),
            "http://127.0.0.1");
  EXPECT_EQ(settings.resolveRequiredPlaceholders("${bridge.rd-service.base-url.secure}"),
            "https://127.0.0.1");
  const std::optional<List> origins = settings.getList("bridge.allowed-origins");
  ASSERT_TRUE(origins);
  ASSERT_EQ(origins->size(), 2u);
  for (const std::string& origin : *origins) EXPECT_TRUE(origin.starts_with("https://")) << origin;
  EXPECT_EQ(settings.getList("management.endpoints.web.exposure.include"),
            (List{"health", "info", "metrics", "prometheus"}));
  EXPECT_EQ(settings.get("management.endpoint.health.show-details"), "never");
  EXPECT_EQ(settings.withPrefix("logging.level."),
            (std::vector<std::pair<std::string, std::string>>{{"logging.level.gov.meridane.rd", "INFO"}}));
}

struct ListCase {
  std::string_view name;
  World world;
  std::optional<List> expected;
};

TEST(Settings, TheHighestSourceHoldingAListSuppliesAllOfIt) {
  const ListCase cases[] = {
      {"built-in elements", {}, List{"https://portal.example.org", "https://portal-test.example.org"}},
      {"one element on the command line replaces the whole list",
       {{"--bridge.allowed-origins[0]=https://only.example"}, {}, {}},
       List{"https://only.example"}},
      {"bare key on the command line, split and trimmed",
       {{"--bridge.allowed-origins=https://a.example, https://b.example"}, {}, {}},
       List{"https://a.example", "https://b.example"}},
      {"empty bare key is the empty list", {{"--bridge.allowed-origins="}, {}, {}}, List{}},
      {"environment elements",
       {{}, {{"BRIDGE_ALLOWEDORIGINS_1", "b"}, {"BRIDGE_ALLOWEDORIGINS_0", "a"}}, {}},
       List{"a", "b"}},
      {"environment elements with the hyphen as underscore",
       {{}, {{"BRIDGE_ALLOWED_ORIGINS_0", "a"}}, {}},
       List{"a"}},
      {"environment bare key", {{}, {{"BRIDGE_ALLOWEDORIGINS", "a,b"}}, {}}, List{"a", "b"}},
      {"-D element over environment",
       {{"-Dbridge.allowed-origins[0]=d"}, {{"BRIDGE_ALLOWEDORIGINS_0", "e"}}, {}},
       List{"d"}},
      {"file bare key over built-in elements",
       {{}, {}, {{"application.properties", "bridge.allowed-origins=x,y,z"}}},
       List{"x", "y", "z"}},
      {"bare key wins over elements in the same source",
       {{}, {}, {{"application.properties", "bridge.allowed-origins[0]=e\nbridge.allowed-origins=bare"}}},
       List{"bare"}},
      {"elements in the order of their indexes",
       {{},
        {},
        {{"application.properties",
          "bridge.allowed-origins[10]=c\nbridge.allowed-origins[2]=b\nbridge.allowed-origins[1]=a\n"}}},
       List{"a", "b", "c"}},
      {"yaml sequence in a config subfolder",
       {{},
        {},
        {{"config/x/application.yml", "bridge:\n  allowed-origins:\n    - y1\n    - y2\n    - y3\n"}}},
       List{"y1", "y2", "y3"}},
      {"placeholders inside elements are replaced",
       {{"--bridge.allowed-origins[0]=https://${host}", "--host=h.example"}, {}, {}},
       List{"https://h.example"}},
      {"keys that only begin like an element are no element",
       {{"--bridge.allowed-origins[0].x=1", "--bridge.allowed-originsx=2"}, {}, {}},
       List{"https://portal.example.org", "https://portal-test.example.org"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const TempDirectory directory;
    EXPECT_EQ(load(directory, c.world).getList("bridge.allowed-origins"), c.expected);
  }
  const TempDirectory directory;
  EXPECT_EQ(load(directory, {}).getList("no.such.list"), std::nullopt);
}

TEST(Settings, WithPrefixListsEveryMatchingKeyWithItsWinningValue) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{"--logging.level.web=ERROR"},
                                             {{"LOGGING_LEVEL_GOV_MERIDANE_RD", "DEBUG"},
                                              {"LOGGING_LEVEL_COM_EXAMPLE", "TRACE"},
                                              {"logging_level_lower", "INFO"},
                                              {"LOGGING_LEVELX", "INFO"},
                                              {"PATH", "/usr/bin"}},
                                             {{"application.yml", "logging:\n  level:\n    root: WARN\n"},
                                              {"application.properties", "logging.levelx=1\n"}}});
  EXPECT_EQ(settings.withPrefix("logging.level."), (std::vector<std::pair<std::string, std::string>>{
                                                       {"logging.level.com.example", "TRACE"},
                                                       {"logging.level.gov.meridane.rd", "DEBUG"},
                                                       {"logging.level.root", "WARN"},
                                                       {"logging.level.web", "ERROR"},
                                                   }));
  EXPECT_EQ(settings.origin("logging.level.gov.meridane.rd"),
            "environment variable 'LOGGING_LEVEL_GOV_MERIDANE_RD'");
}

TEST(Settings, ValuesHaveTheirPlaceholdersReplacedAcrossSources) {
  const TempDirectory directory;
  const Settings settings =
      load(directory,
           {{"--url=${base}:${bridge.rd-service.initialport}", "--which=initialport"},
            {{"BASE", "${scheme}://127.0.0.1"}},
            {{"config/application.properties", "scheme=https\nfirst=${bridge.rd-service.${which}}\n"}}});
  EXPECT_EQ(settings.get("url"), "https://127.0.0.1:11100");
  EXPECT_EQ(settings.get("first"), "11100");
  EXPECT_EQ(settings.resolveRequiredPlaceholders("${url}/rd"), "https://127.0.0.1:11100/rd");
  EXPECT_EQ(settings.getInt32("first"), 11100);
}

TEST(Settings, MissingRequiredSettingHasTheExactMessage) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{"--broken=x${nowhere}"}, {}, {}});
  try {
    settings.resolveRequiredPlaceholders("${bridge.rd-service.maxport}");
    FAIL();
  } catch (const PlaceholderError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not resolve placeholder 'bridge.rd-service.maxport' in value "
                 "\"${bridge.rd-service.maxport}\"");
  }
  try {
    settings.get("broken");
    FAIL();
  } catch (const PlaceholderError& e) {
    EXPECT_STREQ(e.what(), "Could not resolve placeholder 'nowhere' in value \"x${nowhere}\"");
  }
}

TEST(Settings, PlaceholderCycleThrows) {
  const TempDirectory directory;
  const Settings settings = load(directory, {{"--a=${b}", "--b=x${a}", "--self=${self}"}, {}, {}});
  EXPECT_THROW(settings.get("a"), PlaceholderError);
  EXPECT_THROW(settings.get("self"), PlaceholderError);
  EXPECT_THROW(settings.resolveRequiredPlaceholders("${b}"), PlaceholderError);
}

TEST(Settings, WholeNumberSettingsConvertOrNameTheValue) {
  const std::pair<std::string_view, std::optional<int32_t>> cases[] = {
      {"111 00", 11100}, {"0x2B5C", 11100}, {"#2B5C", 11100}, {"11100a", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    const TempDirectory directory;
    const Settings settings =
        load(directory, {{"--bridge.rd-service.initialport=" + std::string(value)}, {}, {}});
    if (expected) {
      EXPECT_EQ(settings.getInt32("bridge.rd-service.initialport"), expected) << value;
      continue;
    }
    try {
      settings.getInt32("bridge.rd-service.initialport");
      ADD_FAILURE() << value;
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(value) + "\""), std::string::npos) << e.what();
    }
  }
  const TempDirectory directory;
  EXPECT_EQ(load(directory, {}).getInt32("absent"), std::nullopt);
}

TEST(Settings, CopiesShareTheResolvedSources) {
  const TempDirectory directory;
  std::optional<Settings> copy;
  {
    const Settings settings = load(directory, {{"--server.port=1"}, {}, {}});
    copy = settings;
  }
  EXPECT_EQ(copy->get("server.port"), "1");
}

}  // namespace
}  // namespace quorvane::platform::settings
