// Creation order and lookup of the registry's components.
#include "platform/core/ComponentRegistry.hpp"

#include "platform/settings/Int32.hpp"

#include <cstdlib>
#include <cxxabi.h>

namespace quorvane::platform::core {

std::string ComponentRegistry::displayName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void ComponentRegistry::addDefinition(Definition definition) {
  if (contains(definition.name)) {
    throw std::invalid_argument("A component named '" + definition.name + "' is already registered");
  }
  definitions_.push_back(std::make_unique<Definition>(std::move(definition)));
}

void ComponentRegistry::addAlias(std::string alias, std::string name) {
  aliases_.emplace_back(std::move(alias), std::move(name));
}

void ComponentRegistry::useSettings(std::shared_ptr<const settings::Settings> settings) {
  settings_ = std::move(settings);
}

std::string ComponentRegistry::setting(std::string_view member, std::string_view placeholder) const {
  try {
    if (!settings_) throw std::logic_error("no settings are in use");
    return settings_->resolveRequiredPlaceholders(placeholder);
  } catch (const std::exception& failure) {
    std::throw_with_nested(ComponentCreationError("Unsatisfied setting for member '" + std::string(member) +
                                                  "': " + failure.what()));
  }
}

int32_t ComponentRegistry::intSetting(std::string_view member, std::string_view placeholder) const {
  const std::string value = setting(member, placeholder);
  try {
    return settings::parseInt32(value);
  } catch (const std::exception& failure) {
    std::throw_with_nested(ComponentCreationError("Unsatisfied setting for member '" + std::string(member) +
                                                  "': " + failure.what()));
  }
}

std::vector<std::string> ComponentRegistry::listSetting(std::string_view member, std::string_view key) const {
  try {
    if (!settings_) throw std::logic_error("no settings are in use");
    return settings_->getList(key).value_or(std::vector<std::string>{});
  } catch (const std::exception& failure) {
    std::throw_with_nested(ComponentCreationError("Unsatisfied setting for member '" + std::string(member) +
                                                  "': " + failure.what()));
  }
}

bool ComponentRegistry::contains(std::string_view name) const {
  for (const auto& definition : definitions_) {
    if (definition->name == name) return true;
  }
  return false;
}

void ComponentRegistry::createAll() {
  for (const auto& definition : definitions_) instanceOf(*definition);
}

void ComponentRegistry::close() {
  for (auto definition = definitions_.rbegin(); definition != definitions_.rend(); ++definition) {
    if (!(*definition)->release) continue;
    std::function<void()> release = std::move((*definition)->release);
    (*definition)->release = nullptr;
    release();
  }
}

ComponentRegistry::Definition& ComponentRegistry::byName(std::string_view name) {
  for (const auto& [alias, target] : aliases_) {
    if (alias == name) return byName(target);
  }
  for (const auto& definition : definitions_) {
    if (definition->name == name) return *definition;
  }
  throw NoSuchComponentError("No component named '" + std::string(name) + "' available");
}

std::vector<ComponentRegistry::Definition*> ComponentRegistry::byType(std::type_index type) {
  std::vector<Definition*> found;
  for (const auto& definition : definitions_) {
    for (const auto& [viewType, unused] : definition->views) {
      if (viewType == type) found.push_back(definition.get());
    }
  }
  return found;
}

std::any ComponentRegistry::view(const Definition& definition, std::type_index type) {
  for (const auto& [viewType, make] : definition.views) {
    if (viewType == type) return make(definition.instance);
  }
  return {};
}

const std::shared_ptr<void>& ComponentRegistry::instanceOf(Definition& definition) {
  if (definition.instance) return definition.instance;
  if (definition.creating) {
    throw ComponentCreationError("Error creating component with name '" + definition.name +
                                 "': it is currently in creation (a circular reference?)");
  }
  definition.creating = true;
  try {
    definition.instance = definition.create(*this);
  } catch (const std::exception& failure) {
    definition.creating = false;
    std::throw_with_nested(ComponentCreationError("Error creating component with name '" + definition.name +
                                                  "': " + failure.what()));
  }
  definition.creating = false;
  return definition.instance;
}

}  // namespace quorvane::platform::core
