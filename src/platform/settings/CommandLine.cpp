#include "platform/settings/CommandLine.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <string_view>

namespace quorvane::platform::settings {

std::pair<std::vector<std::string>, SystemProperties> takeSystemProperties(std::vector<std::string> args) {
  std::vector<std::string> remaining;
  SystemProperties properties;
  for (std::string& arg : args) {
    const std::string_view text(arg);
    const size_t equals = text.find('=');
    if (!text.starts_with("-D") || equals == std::string_view::npos) {
      remaining.push_back(std::move(arg));
      continue;
    }
    properties.insert_or_assign(std::string(text.substr(2, equals - 2)),
                                std::string(text.substr(equals + 1)));
  }
  return {std::move(remaining), std::move(properties)};
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    const std::string_view text(arg);
    if (optionsEnded || !text.starts_with("--")) {
      result.ordinaryArguments.push_back(arg);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    const std::string_view optionText = text.substr(2);
    const size_t equals = optionText.find('=');
    const std::string_view key = optionText.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : optionText.substr(equals + 1);
    if (key.empty()) throw InvalidArgumentSyntax(arg);
    auto [it, inserted] = result.options.try_emplace(std::string(key));
    CommandLineOption& option = it->second;
    if (!inserted) option.value += ',';
    option.value += value;
    option.arguments.push_back(arg);
  }
  return result;
}

}  // namespace quorvane::platform::settings
