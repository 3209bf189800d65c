// Walks a nested failure chain without ever calling std::nested_exception::rethrow_nested, which ends
// the process when the nested pointer is null.
#include "platform/log/CauseChain.hpp"

#include "platform/log/LineBreak.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace quorvane::platform::log {
namespace {

// std::throw_with_nested throws this wrapper around the thrower's own type; readers want the latter.
constexpr std::string_view kNestedWrapper = "std::_Nested_exception<";

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    &std::free);
  std::string name = status == 0 ? plain.get() : mangled;
  if (name.starts_with(kNestedWrapper) && name.ends_with('>')) {
    name = name.substr(kNestedWrapper.size(), name.size() - kNestedWrapper.size() - 1);
  }
  return name;
}

std::string describeOne(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return demangle(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : "unknown failure";
  }
}

}  // namespace

std::string failureTypeName(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return demangle(typeid(e).name());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : "unknown failure";
  }
}

std::exception_ptr causeOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::nested_exception& nested) {
    return nested.nested_ptr();
  } catch (...) {
    return nullptr;
  }
}

std::string describeFailure(std::exception_ptr failure) {
  std::string text;
  for (auto current = failure; current; current = causeOf(current)) {
    if (!text.empty()) text += "Caused by: ";
    text += describeOne(current);
    text += kLineBreak;
  }
  return text;
}

}  // namespace quorvane::platform::log
