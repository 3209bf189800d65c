// The registry of the service's single-instance components: definitions by name and type, created in
// registration order, with a component that another one needs created first, and lookup by type or name.
#pragma once

#include "platform/settings/Settings.hpp"

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace quorvane::platform::core {

// No component, or more than one, matches a requested type or name.
class NoSuchComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A component could not be created; the cause is nested.
class ComponentCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ComponentRegistry {
 public:
  template <class T>
  using Factory = std::function<std::shared_ptr<T>(ComponentRegistry&)>;

  // Registers `name` as a component of type T that is also found under each of the types in Views
  // (its interfaces and bases). Creation happens later, in registration order.
  template <class T, class... Views>
  void add(std::string name, Factory<T> factory);

  void addAlias(std::string alias, std::string name);

  // Creates every component not created yet, in registration order.
  void createAll();

  // Registers `instance`, made by the application core, as the component `name`, with the step that
  // `close` runs for it.
  template <class T>
  void addInstance(std::string name, std::shared_ptr<T> instance, std::function<void(T&)> release);

  // Runs the release steps in the reverse order of their registration, each once. The components stay
  // until the registry is destroyed.
  void close();

  // The one component of type T, created now if need be.
  template <class T>
  std::shared_ptr<T> get();

  // Every component of type T, in registration order, created now if need be.
  template <class T>
  std::vector<std::shared_ptr<T>> getAll();

  // The component registered (or aliased) under `name`, created now if need be.
  template <class T>
  std::shared_ptr<T> get(std::string_view name);

  // The settings that placeholders in injected members resolve against.
  void useSettings(std::shared_ptr<const settings::Settings> settings);

  // The value of `placeholder` (such as "${bridge.rd-service.maxport}") for the member `member` of the
  // component being created; a failure names the member, with the settings failure nested.
  std::string setting(std::string_view member, std::string_view placeholder) const;
  int32_t intSetting(std::string_view member, std::string_view placeholder) const;
  // The list setting `key` (as Settings::getList reads it) for the member `member`; empty when no source
  // holds it.
  std::vector<std::string> listSetting(std::string_view member, std::string_view key) const;

 private:
  using View = std::function<std::any(const std::shared_ptr<void>&)>;
  struct Definition {
    std::string name;
    std::string typeName;
    std::vector<std::pair<std::type_index, View>> views;
    std::function<std::shared_ptr<void>(ComponentRegistry&)> create;
    std::shared_ptr<void> instance;
    std::function<void()> release;
    bool creating = false;
  };

  template <class T, class V>
  static std::pair<std::type_index, View> viewAs();
  static std::string displayName(const std::type_info& type);

  void addDefinition(Definition definition);
  bool contains(std::string_view name) const;
  Definition& byName(std::string_view name);
  std::vector<Definition*> byType(std::type_index type);
  const std::shared_ptr<void>& instanceOf(Definition& definition);
  static std::any view(const Definition& definition, std::type_index type);

  std::vector<std::unique_ptr<Definition>> definitions_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  std::shared_ptr<const settings::Settings> settings_;
};

// The cast goes through T* so that a base at a non-zero offset is still found right.
template <class T, class V>
std::pair<std::type_index, ComponentRegistry::View> ComponentRegistry::viewAs() {
  return {std::type_index(typeid(V)), [](const std::shared_ptr<void>& instance) -> std::any {
            return std::shared_ptr<V>(instance, static_cast<V*>(static_cast<T*>(instance.get())));
          }};
}

template <class T, class... Views>
void ComponentRegistry::add(std::string name, Factory<T> factory) {
  Definition definition;
  definition.name = std::move(name);
  definition.typeName = displayName(typeid(T));
  definition.views.push_back(viewAs<T, T>());
  (definition.views.push_back(viewAs<T, Views>()), ...);
  definition.create = [factory = std::move(factory)](ComponentRegistry& registry) -> std::shared_ptr<void> {
    return factory(registry);
  };
  addDefinition(std::move(definition));
}

template <class T>
void ComponentRegistry::addInstance(std::string name, std::shared_ptr<T> instance,
                                    std::function<void(T&)> release) {
  Definition definition;
  definition.name = std::move(name);
  definition.typeName = displayName(typeid(T));
  definition.views.push_back(viewAs<T, T>());
  definition.instance = instance;
  definition.release = [instance, release = std::move(release)] { release(*instance); };
  addDefinition(std::move(definition));
}

template <class T>
std::shared_ptr<T> ComponentRegistry::get() {
  const std::vector<Definition*> candidates = byType(typeid(T));
  if (candidates.size() != 1) {
    throw NoSuchComponentError(
        candidates.empty() ? "No qualifying component of type '" + displayName(typeid(T)) + "' available"
                           : "No unique component of type '" + displayName(typeid(T)) +
                                 "': " + std::to_string(candidates.size()) + " candidates");
  }
  instanceOf(*candidates.front());
  return std::any_cast<std::shared_ptr<T>>(view(*candidates.front(), typeid(T)));
}

template <class T>
std::vector<std::shared_ptr<T>> ComponentRegistry::getAll() {
  std::vector<std::shared_ptr<T>> found;
  for (Definition* definition : byType(typeid(T))) {
    instanceOf(*definition);
    found.push_back(std::any_cast<std::shared_ptr<T>>(view(*definition, typeid(T))));
  }
  return found;
}

template <class T>
std::shared_ptr<T> ComponentRegistry::get(std::string_view name) {
  Definition& definition = byName(name);
  instanceOf(definition);
  std::any found = view(definition, typeid(T));
  if (!found.has_value()) {
    throw NoSuchComponentError("Component '" + definition.name + "' is of type '" + definition.typeName +
                               "', not '" + displayName(typeid(T)) + "'");
  }
  return std::any_cast<std::shared_ptr<T>>(found);
}

}  // namespace quorvane::platform::core
