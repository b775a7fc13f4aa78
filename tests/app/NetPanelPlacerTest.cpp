#include <gtest/gtest.h>

#include <memory>

#include "app/airhockey/NetPanelPlacer.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/SceneManager.h"
#include "game/online/NetworkButtons.h"
#include "support/GameTestSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct GameScene : gametest::GameApp {
  GameScene() {
    engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app), engine::ComponentRegistry::Of(*app));
  }
  bool Load() { return engine::SceneManager::Of(*app).LoadSceneNow(0); }
  std::size_t Panels() { return scene().FindObjectsOfType<NetworkButtons>(true).size(); }
};

TEST(NetPanelPlacer, PutsThePanelOverTheGameSceneAndBackAfterEveryLoad) {
  GameScene g;
  g.app->AddSystem(std::make_unique<NetPanelPlacer>());
  ASSERT_TRUE(g.Load());
  g.Frames(2);
  ASSERT_EQ(g.Panels(), 1u);
  engine::GameObject* host = gametest::Find(g, "Canvas/NetworkButtons/Area/Host");
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(gametest::Reachable(*g.app, *host)) << "above the menu, where a finger finds it";

  ASSERT_TRUE(g.Load());
  g.Frames(2);
  EXPECT_EQ(g.Panels(), 1u);
}

TEST(NetPanelPlacer, WithoutTheFlagTheGameHasNoPanel) {
  GameScene g;
  ASSERT_TRUE(g.Load());
  g.Frames(2);
  EXPECT_EQ(g.Panels(), 0u);
}

}  // namespace
