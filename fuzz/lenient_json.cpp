// Fuzzes the lenient JSON reader: it never crashes or overflows the stack, every object it reads has unique
// member names, and what it reads, written back as strict JSON, reads again as the same value.
#include "FuzzCheck.hpp"
#include "platform/json/JsonObjectWriter.hpp"
#include "platform/json/LenientJsonReader.hpp"

#include <cstddef>
#include <cstdint>
#include <set>

using namespace quorvane::platform::json;

namespace {

std::string strict(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Boolean:
    case JsonValue::Kind::Number:
      return value.text;
    case JsonValue::Kind::Text:
      return quotedString(value.text);
    case JsonValue::Kind::Array: {
      std::string text = "[";
      for (const JsonValue& element : value.elements) text += (text.size() > 1 ? "," : "") + strict(element);
      return text + "]";
    }
    case JsonValue::Kind::Object: {
      std::string text = "{";
      for (const auto& [name, member] : value.members) {
        text += (text.size() > 1 ? "," : "") + quotedString(name) + ":" + strict(member);
      }
      return text + "}";
    }
  }
  return {};
}

bool namesAreUnique(const JsonValue& value) {
  std::set<std::string> names;
  for (const auto& [name, member] : value.members) {
    if (!names.insert(name).second || !namesAreUnique(member)) return false;
  }
  for (const JsonValue& element : value.elements) {
    if (!namesAreUnique(element)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JsonValue read;
  try {
    read = readLenientObject(fuzz::bytesOf(data, size));
  } catch (const JsonReadError&) {
    return 0;
  }
  fuzz::require(read.kind == JsonValue::Kind::Object, "an object is read");
  fuzz::require(namesAreUnique(read), "member names are unique");
  const std::string written = strict(read);
  fuzz::require(strict(readLenientObject(written)) == written, "strict JSON reads back the same");
  return 0;
}
