// A failure and the failures nested inside it as text, standing in for the stack traces C++ does not keep.
#pragma once

#include <exception>
#include <string>

namespace quorvane::platform::log {

// One line per failure, outermost first: "<type>: <what()>", then "Caused by: <type>: <what()>" for each
// level of std::nested_exception; a failure that is no std::exception shows its type alone. Each line
// ends with the console line break. Empty for a null `failure`.
std::string describeFailure(std::exception_ptr failure);

// The type of a non-null `failure`, as describeFailure names it.
std::string failureTypeName(std::exception_ptr failure);

// The failure nested inside a non-null `failure`; null when it has none.
std::exception_ptr causeOf(std::exception_ptr failure);

}  // namespace quorvane::platform::log
