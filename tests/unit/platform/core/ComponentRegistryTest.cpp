#include "platform/core/ComponentRegistry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvane::platform::core {
namespace {

struct Service {
  virtual ~Service() = default;
  virtual int answer() const = 0;
};
struct Padding {
  virtual ~Padding() = default;
  long pad = 7;
};
struct ServiceImpl : Padding, Service {
  int answer() const override { return 42; }
};
struct Controller {
  std::shared_ptr<Service> forwardService;
};

TEST(ComponentRegistry, CreatesInRegistrationOrderWithNeededComponentsFirst) {
  ComponentRegistry registry;
  std::vector<std::string> created;
  registry.add<Controller>("controller", [&](ComponentRegistry& r) {
    auto controller = std::make_shared<Controller>();
    controller->forwardService = r.get<Service>();
    created.push_back("controller");
    return controller;
  });
  registry.add<ServiceImpl, Service>("serviceImpl", [&](ComponentRegistry&) {
    created.push_back("serviceImpl");
    return std::make_shared<ServiceImpl>();
  });
  registry.createAll();

  EXPECT_THAT(created, testing::ElementsAre("serviceImpl", "controller"));
  auto controller = registry.get<Controller>("controller");
  EXPECT_EQ(controller->forwardService->answer(), 42);
  EXPECT_EQ(controller->forwardService, registry.get<Service>()) << "single instance shared by type";
  EXPECT_EQ(controller, registry.get<Controller>());
}

TEST(ComponentRegistry, InjectionByTypeWithoutCandidateFailsWithTheCauseNested) {
  ComponentRegistry registry;
  registry.add<Controller>("controller", [](ComponentRegistry& r) {
    auto controller = std::make_shared<Controller>();
    controller->forwardService = r.get<Service>();
    return controller;
  });
  try {
    registry.createAll();
    FAIL() << "creation should fail";
  } catch (const ComponentCreationError& failure) {
    EXPECT_THAT(failure.what(), testing::HasSubstr("Error creating component with name 'controller'"));
    EXPECT_THROW(std::rethrow_if_nested(failure), NoSuchComponentError);
  }
}

TEST(ComponentRegistry, LooksUpByNameAliasAndType) {
  ComponentRegistry registry;
  registry.add<ServiceImpl, Service>("serviceImpl",
                                     [](ComponentRegistry&) { return std::make_shared<ServiceImpl>(); });
  registry.addAlias("alias", "serviceImpl");
  EXPECT_EQ(registry.get<Service>("alias"), registry.get<Service>());
  EXPECT_THROW(registry.get<Controller>("serviceImpl"), NoSuchComponentError);
  EXPECT_THROW(registry.get<Controller>(), NoSuchComponentError);
  EXPECT_THROW(registry.get<Service>("missing"), NoSuchComponentError);
  EXPECT_THROW(registry.add<ServiceImpl>("serviceImpl", nullptr), std::invalid_argument);
}

TEST(ComponentRegistry, CloseReleasesGivenInstancesOnceInReverseOrderAndKeepsThem) {
  ComponentRegistry registry;
  std::vector<std::string> released;
  auto first = std::make_shared<ServiceImpl>();
  registry.addInstance<ServiceImpl>("first", first, [&](ServiceImpl&) { released.push_back("first"); });
  registry.add<Controller>("made", [](ComponentRegistry&) { return std::make_shared<Controller>(); });
  registry.addInstance<Controller>("second", std::make_shared<Controller>(),
                                   [&](Controller&) { released.push_back("second"); });
  registry.close();
  registry.close();
  EXPECT_THAT(released, testing::ElementsAre("second", "first"));
  EXPECT_EQ(registry.get<ServiceImpl>(), first);
  EXPECT_THROW(registry.addInstance<ServiceImpl>("first", first, [](ServiceImpl&) {}), std::invalid_argument);
}

TEST(ComponentRegistry, CircularNeedFailsInsteadOfRecursing) {
  ComponentRegistry registry;
  registry.add<Controller>("a", [](ComponentRegistry& r) {
    r.get<Controller>("a");
    return std::make_shared<Controller>();
  });
  EXPECT_THROW(registry.createAll(), ComponentCreationError);
}

}  // namespace
}  // namespace quorvane::platform::core
