/*
 * Checks that a registry builds a new component for each request by name, matches names exactly,
 * and lets a second registration under the same name replace the first with a warning. Two tiny
 * component types serve as samples, and each test fills its own registry, so nothing carries over
 * between tests.
 */
#include "engine/assets/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"

namespace engine {
namespace {

class Paddle : public Component {
  ENGINE_COMPONENT(Paddle)
};

class Puck : public Component {
  ENGINE_COMPONENT(Puck)

 public:
  int made = 0;
};

TEST(ComponentRegistryTest, CreatesRegisteredTypesByName) {
  ComponentRegistry registry;
  registry.Register<Puck>();
  registry.Register<Paddle>();

  std::unique_ptr<Component> a = registry.Create("Puck");
  std::unique_ptr<Component> b = registry.Create("Puck");
  std::unique_ptr<Component> paddle = registry.Create("Paddle");

  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a.get(), b.get());  // a new one every time
  EXPECT_NE(dynamic_cast<Puck*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<Paddle*>(paddle.get()), nullptr);
  EXPECT_EQ(paddle->TypeName(), "Paddle");
  // Puck was registered first, so this expects alphabetical order and not the order of
  // registration.
  EXPECT_EQ(registry.TypeNames(), (std::vector<std::string>{"Paddle", "Puck"}));
}

TEST(ComponentRegistryTest, UnknownNamesCreateNothing) {
  ComponentRegistry registry;
  registry.Register<Puck>();
  // Wrong case, an extra letter, an empty name and a type this registry was not given.
  for (const char* name : {"puck", "Pucks", "", "Transform"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.Create(name), nullptr);
    EXPECT_FALSE(registry.Contains(name));
  }
}

TEST(ComponentRegistryTest, RegisteringANameTwiceWarnsAndTheLaterWins) {
  ComponentRegistry registry;
  registry.Register<Puck>();
  LogCapture capture;
  // This factory sets made to 7 while the plain registration leaves it at 0, so the value read
  // back tells which of the two ran.
  registry.Register("Puck", [] {
    auto puck = std::make_unique<Puck>();
    puck->made = 7;
    return puck;
  });
  EXPECT_EQ(capture.Count(LogLevel::Warning, "'Puck' registered twice"), 1);
  std::unique_ptr<Component> made = registry.Create("Puck");
  ASSERT_NE(dynamic_cast<Puck*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<Puck&>(*made).made, 7);
}

}  // namespace
}  // namespace engine
