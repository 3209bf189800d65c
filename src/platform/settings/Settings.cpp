#include "platform/settings/Settings.hpp"

#include "platform/settings/Int32.hpp"
#include "platform/settings/Placeholders.hpp"
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace quorvane::platform::settings {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string value;
  std::string origin;
};

// One source of settings; the sources of a Settings are asked in precedence order.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::optional<Entry> find(std::string_view key) const = 0;
  // The keys the source holds, as settings keys.
  virtual std::vector<std::string> keys() const = 0;
  // The elements `listKey[i]` the source holds, by index.
  virtual std::map<size_t, Entry> elements(std::string_view listKey) const = 0;
};

// "[i]" (digits only) when `key` is exactly `listKey` followed by it.
std::optional<size_t> indexAfter(std::string_view key, std::string_view listKey, char open, char close) {
  if (!key.starts_with(listKey)) return std::nullopt;
  std::string_view rest = key.substr(listKey.size());
  if (rest.empty() || rest.front() != open) return std::nullopt;
  rest.remove_prefix(1);
  if (close != '\0') {
    if (rest.empty() || rest.back() != close) return std::nullopt;
    rest.remove_suffix(1);
  }
  // Nine digits keep the index in range; no list has more elements.
  if (rest.empty() || rest.size() > 9) return std::nullopt;
  size_t index = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<size_t>(c - '0');
  }
  return index;
}

class MapSource : public Source {
 public:
  void put(std::string key, Entry entry) { entries_.insert_or_assign(std::move(key), std::move(entry)); }

  std::optional<Entry> find(std::string_view key) const override {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::string> keys() const override {
    std::vector<std::string> result;
    for (const auto& [key, entry] : entries_) result.push_back(key);
    return result;
  }

  std::map<size_t, Entry> elements(std::string_view listKey) const override {
    std::map<size_t, Entry> result;
    const std::string start = std::string(listKey) + "[";
    for (auto it = entries_.lower_bound(start); it != entries_.end() && it->first.starts_with(start); ++it) {
      if (const std::optional<size_t> index = indexAfter(it->first, listKey, '[', ']')) {
        result.emplace(*index, it->second);
      }
    }
    return result;
  }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

class EnvironmentSource : public Source {
 public:
  explicit EnvironmentSource(Environment environment) : environment_(std::move(environment)) {}

  std::optional<Entry> find(std::string_view key) const override {
    for (const HyphenForm form : {HyphenForm::Dropped, HyphenForm::Underscore}) {
      const std::string name = environmentName(key, form);
      const auto it = environment_.find(name);
      if (it != environment_.end()) return Entry{it->second, "environment variable '" + name + "'"};
    }
    return std::nullopt;
  }

  std::vector<std::string> keys() const override {
    std::vector<std::string> result;
    for (const auto& [name, value] : environment_) {
      if (std::optional<std::string> key = keyForEnvironmentName(name)) result.push_back(std::move(*key));
    }
    return result;
  }

  std::map<size_t, Entry> elements(std::string_view listKey) const override {
    std::map<size_t, Entry> result;
    for (const HyphenForm form : {HyphenForm::Dropped, HyphenForm::Underscore}) {
      const std::string base = environmentName(listKey, form);
      const std::string start = base + "_";
      for (auto it = environment_.lower_bound(start);
           it != environment_.end() && it->first.starts_with(start); ++it) {
        if (const std::optional<size_t> index = indexAfter(it->first, base, '_', '\0')) {
          result.emplace(*index, Entry{it->second, "environment variable '" + it->first + "'"});
        }
      }
    }
    return result;
  }

 private:
  Environment environment_;
};

std::string quotedList(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ", ";
    text += "'" + argument + "'";
  }
  return text;
}

std::unique_ptr<Source> commandLineSource(const CommandLine& commandLine) {
  auto source = std::make_unique<MapSource>();
  for (const auto& [key, option] : commandLine.options) {
    const char* noun = option.arguments.size() == 1 ? "command line argument " : "command line arguments ";
    source->put(key, {option.value, noun + quotedList(option.arguments)});
  }
  return source;
}

std::unique_ptr<Source> systemPropertiesSource(const SystemProperties& properties) {
  auto source = std::make_unique<MapSource>();
  for (const auto& [key, value] : properties) source->put(key, {value, "system property '" + key + "'"});
  return source;
}

// `entries` as a source whose origins name `description` and the place in it.
std::unique_ptr<Source> fileSource(const std::vector<FileEntry>& entries, const std::string& description) {
  auto source = std::make_unique<MapSource>();
  for (const FileEntry& entry : entries) {
    std::string origin = description + " - line " + std::to_string(entry.line);
    if (entry.column > 0) origin += ", column " + std::to_string(entry.column);
    source->put(entry.key, {entry.value, std::move(origin)});
  }
  return source;
}

std::string readFile(const fs::path& path, const std::string& description) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) throw SettingsFileError("Cannot read the settings " + description);
  return bytes.str();
}

struct FileForm {
  const char* name;
  std::vector<FileEntry> (*parse)(std::string_view bytes, std::string_view description);
};

// Within one location, highest precedence first.
constexpr FileForm kFileForms[] = {
    {"application.properties", &parsePropertiesForm},
    {"application.xml", &parseXmlPropertiesForm},
    {"application.yml", &parseYamlForm},
    {"application.yaml", &parseYamlForm},
};

struct Location {
  fs::path directory;
  std::string shown;  // as origins name it, "./config/b/"
};

bool isDirectory(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// The file locations below the working directory, highest precedence first.
std::vector<Location> fileLocations(const fs::path& workingDirectory) {
  const fs::path config = workingDirectory / "config";
  std::vector<fs::path> subdirectories;
  if (isDirectory(config)) {
    std::error_code error;
    for (fs::directory_iterator it(config, error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename().string().starts_with("..") || !isDirectory(it->path())) continue;
      subdirectories.push_back(it->path());
    }
    if (error) throw SettingsFileError("Cannot list the settings folder [./config]: " + error.message());
  }
  std::sort(subdirectories.begin(), subdirectories.end(),
            [](const fs::path& a, const fs::path& b) { return a.generic_string() > b.generic_string(); });
  std::vector<Location> locations;
  for (const fs::path& directory : subdirectories) {
    locations.push_back({directory, "./config/" + directory.filename().string() + "/"});
  }
  locations.push_back({config, "./config/"});
  locations.push_back({workingDirectory, "./"});
  return locations;
}

void addFileSources(const fs::path& workingDirectory, std::vector<std::unique_ptr<Source>>& sources) {
  for (const Location& location : fileLocations(workingDirectory)) {
    for (const FileForm& form : kFileForms) {
      const fs::path path = location.directory / form.name;
      std::error_code ignored;
      if (!fs::is_regular_file(path, ignored)) continue;
      const std::string description = "file [" + location.shown + form.name + "]";
      sources.push_back(fileSource(form.parse(readFile(path, description), description), description));
    }
  }
}

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string> splitList(std::string_view value) {
  std::vector<std::string> elements;
  if (trim(value).empty()) return elements;
  while (true) {
    const size_t comma = value.find(',');
    elements.emplace_back(trim(value.substr(0, comma)));
    if (comma == std::string_view::npos) return elements;
    value.remove_prefix(comma + 1);
  }
}

}  // namespace

struct Settings::Impl {
  std::vector<std::unique_ptr<Source>> sources;

  std::optional<Entry> find(std::string_view key) const {
    for (const auto& source : sources) {
      if (std::optional<Entry> entry = source->find(key)) return entry;
    }
    return std::nullopt;
  }

  std::string resolve(std::string_view text) const {
    return resolvePlaceholders(text, [this](std::string_view key) -> std::optional<std::string> {
      std::optional<Entry> entry = find(key);
      if (!entry) return std::nullopt;
      return std::move(entry->value);
    });
  }
};

Settings::Settings(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

Settings Settings::load(const Sources& sources) {
  const CommandLine commandLine = parseCommandLine(sources.args);
  auto impl = std::make_shared<Impl>();
  impl->sources.push_back(commandLineSource(commandLine));
  impl->sources.push_back(systemPropertiesSource(sources.systemProperties));
  impl->sources.push_back(std::make_unique<EnvironmentSource>(sources.environment));
  addFileSources(sources.workingDirectory, impl->sources);
  const std::string builtIn = "built-in resource [application.properties]";
  impl->sources.push_back(fileSource(parsePropertiesForm(sources.builtInProperties, builtIn), builtIn));
  return Settings(std::move(impl));
}

std::optional<std::string> Settings::get(std::string_view key) const {
  const std::optional<Entry> entry = impl_->find(key);
  if (!entry) return std::nullopt;
  return impl_->resolve(entry->value);
}

std::optional<int32_t> Settings::getInt32(std::string_view key) const {
  const std::optional<std::string> value = get(key);
  if (!value) return std::nullopt;
  return parseInt32(*value);
}

std::string Settings::resolveRequiredPlaceholders(std::string_view text) const {
  return impl_->resolve(text);
}

std::optional<std::string> Settings::origin(std::string_view key) const {
  std::optional<Entry> entry = impl_->find(key);
  if (!entry) return std::nullopt;
  return std::move(entry->origin);
}

std::optional<std::vector<std::string>> Settings::getList(std::string_view key) const {
  for (const auto& source : impl_->sources) {
    if (const std::optional<Entry> bare = source->find(key)) return splitList(impl_->resolve(bare->value));
    const std::map<size_t, Entry> elements = source->elements(key);
    if (elements.empty()) continue;
    std::vector<std::string> list;
    for (const auto& [index, entry] : elements) list.push_back(impl_->resolve(entry.value));
    return list;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> Settings::withPrefix(std::string_view prefix) const {
  std::set<std::string, std::less<>> keys;
  for (const auto& source : impl_->sources) {
    for (std::string& key : source->keys()) {
      if (key.starts_with(prefix)) keys.insert(std::move(key));
    }
  }
  std::vector<std::pair<std::string, std::string>> result;
  for (const std::string& key : keys) {
    if (std::optional<std::string> value = get(key)) result.emplace_back(key, std::move(*value));
  }
  return result;
}

}  // namespace quorvane::platform::settings
