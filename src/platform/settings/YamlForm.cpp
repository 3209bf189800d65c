// The YAML form with yaml-cpp, flattened to keys as the properties form writes them.
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <sstream>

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

// Sees the parser's events and keeps none of them: only the documents are counted.
struct IgnoringHandler : YAML::EventHandler {
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
  }
  void OnMapEnd() override {}
};

constexpr size_t kMaxDocuments = 1000;

// Some malformed texts (a lone ",") make the YAML library report empty documents without end, so
// loading them all would never return: count the documents first, with a bound.
void checkDocumentCount(const std::string& text, std::string_view description) {
  std::istringstream input(text);
  YAML::Parser parser(input);
  IgnoringHandler handler;
  for (size_t count = 0; parser.HandleNextDocument(handler); ++count) {
    if (count == kMaxDocuments) {
      throw SettingsFileError("Cannot read the YAML in " + std::string(description) + ": more than " +
                              std::to_string(kMaxDocuments) + " documents");
    }
  }
}

}  // namespace

std::vector<FileEntry> parseYamlForm(std::string_view bytes, std::string_view description) {
  std::vector<YAML::Node> documents;
  try {
    checkDocumentCount(std::string(bytes), description);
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
