// The failure text that stands in for stack traces on the console.
#include "platform/log/CauseChain.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::platform::log {
namespace sample {

struct StartupFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Built outside any handler, so the nested pointer it captures is null.
struct Orphan : std::runtime_error, std::nested_exception {
  Orphan() : std::runtime_error("no cause captured") {}
};

}  // namespace sample

namespace {

std::exception_ptr threeLevels() {
  try {
    try {
      try {
        throw std::invalid_argument("port is not a number");
      } catch (...) {
        std::throw_with_nested(std::runtime_error("Could not resolve server.port"));
      }
    } catch (...) {
      std::throw_with_nested(sample::StartupFailure("Could not start"));
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr nestingAnInt() {
  try {
    try {
      throw 42;
    } catch (...) {
      std::throw_with_nested(std::logic_error("wrapped"));
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(CauseChain, NamesEachLevelWithItsOwnTypeOutermostFirst) {
  EXPECT_EQ(describeFailure(threeLevels()),
            "quorvane::platform::log::sample::StartupFailure: Could not start\n"
            "Caused by: std::runtime_error: Could not resolve server.port\n"
            "Caused by: std::invalid_argument: port is not a number\n");
}

TEST(CauseChain, FailuresWithoutMessagesShowTheirType) {
  EXPECT_EQ(describeFailure(std::make_exception_ptr(42)), "int\n");
  EXPECT_EQ(describeFailure(nestingAnInt()), "std::logic_error: wrapped\nCaused by: int\n");
}

TEST(CauseChain, NestedFailureWithoutCauseEndsTheChainInsteadOfTheProcess) {
  EXPECT_EQ(describeFailure(std::make_exception_ptr(sample::Orphan())),
            "quorvane::platform::log::sample::Orphan: no cause captured\n");
}

TEST(CauseChain, NoFailureGivesNoText) { EXPECT_EQ(describeFailure(nullptr), ""); }

}  // namespace
}  // namespace quorvane::platform::log
