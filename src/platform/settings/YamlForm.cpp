// The YAML form with yaml-cpp, flattened to keys as the properties form writes them.
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <yaml-cpp/yaml.h>

namespace quorvane::platform::settings {
namespace {

// Deeper nesting than any settings file needs; also stops an alias that refers to its own anchor.
constexpr int kMaxDepth = 64;
// More nodes than any settings file holds; also stops aliases that repeat one another into a tree that grows
// exponentially with the length of the text.
constexpr size_t kMaxNodes = 100000;

class YamlFlattener {
 public:
  explicit YamlFlattener(std::string_view description) : description_(description) {}

  void document(const YAML::Node& root) {
    if (!root.IsDefined() || root.IsNull()) return;
    if (!root.IsMap()) fail("the document is not a mapping", root.Mark());
    flatten(root, "", root.Mark(), 0);
  }

  std::vector<FileEntry> take() { return std::move(entries_); }

 private:
  void flatten(const YAML::Node& node, const std::string& key, const YAML::Mark& fallback, int depth) {
    if (depth > kMaxDepth) fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels", node.Mark());
    if (++nodes_ > kMaxNodes) fail("more than " + std::to_string(kMaxNodes) + " nodes", node.Mark());
    switch (node.Type()) {
      case YAML::NodeType::Map:
        for (const auto& pair : node) {
          if (!pair.first.IsScalar()) fail("a key that is not a scalar", pair.first.Mark());
          const std::string& name = pair.first.Scalar();
          flatten(pair.second, key.empty() ? name : key + "." + name, pair.first.Mark(), depth + 1);
        }
        return;
      case YAML::NodeType::Sequence:
        for (size_t i = 0; i < node.size(); ++i) {
          flatten(node[i], key + "[" + std::to_string(i) + "]", node.Mark(), depth + 1);
        }
        return;
      case YAML::NodeType::Scalar:
        add(key, node.Scalar(), node.Mark());
        return;
      case YAML::NodeType::Null:
      case YAML::NodeType::Undefined:
        add(key, "", node.Mark().is_null() ? fallback : node.Mark());
        return;
    }
  }

  void add(const std::string& key, const std::string& value, const YAML::Mark& mark) {
    entries_.push_back({key, value, mark.line + 1, mark.column + 1});
  }

  [[noreturn]] void fail(const std::string& reason, const YAML::Mark& mark) const {
    std::string where = description_;
    if (!mark.is_null())
      where += " - line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
    throw SettingsFileError("Cannot read the YAML in " + where + ": " + reason);
  }

  std::string description_;
  std::vector<FileEntry> entries_;
  size_t nodes_ = 0;
};

}  // namespace

std::vector<FileEntry> parseYamlForm(std::string_view bytes, std::string_view description) {
  std::vector<YAML::Node> documents;
  try {
    documents = YAML::LoadAll(std::string(bytes));
  } catch (const YAML::Exception& e) {
    throw SettingsFileError("Cannot read the YAML in " + std::string(description) + ": " + e.what());
  }
  YamlFlattener flattener(description);
  try {
    for (const YAML::Node& document : documents) flattener.document(document);
  } catch (const YAML::Exception& e) {
    throw SettingsFileError("Cannot read the YAML in " + std::string(description) + ": " + e.what());
  }
  return flattener.take();
}

}  // namespace quorvane::platform::settings
