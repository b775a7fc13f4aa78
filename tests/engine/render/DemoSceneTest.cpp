#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "engine/EngineComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/Fonts.h"
#include "support/EngineTestSupport.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb At(SDL_Surface* s, int x, int yFromTop) {
  const auto* p = static_cast<const uint8_t*>(s->pixels) + yFromTop * s->pitch + x * 4;
  return {p[0], p[1], p[2]};
}

// The demo scene (sprites, a particle burst, a text and a button) drawn headless, checked where
// each should show, and kept as a picture beside the test binary for people to look at.
TEST(DemoScene, APictureShowsSpritesParticlesTextAndAButton) {
  enginetest::HeadlessApp h;
  engine::RegisterEngineComponents(engine::ComponentRegistry::Of(*h.app));
  engine::SceneManager::Of(*h.app).SetBuildList({{"Demo", engine::MakeSceneBuilder(engine::Resources::Of(*h.app), engine::ComponentRegistry::Of(*h.app), "Demo")}});
  ASSERT_TRUE(engine::SceneManager::Of(*h.app).LoadSceneNow(0));
  h.Frames(20);  // a third of a second: the burst is spreading

  const int w = 540, hgt = 960;
  engine::Renderer2D& renderer = engine::Renderer2D::Of(*h.app);
  SDL_Surface* s = renderer.RenderToSurface(w, hgt);
  ASSERT_NE(s, nullptr);
  // 16 world units tall: 60 pixels a unit, the origin in the middle.
  auto world = [&](float x, float y) { return std::pair<int, int>{static_cast<int>(w / 2 + x * 60), static_cast<int>(hgt / 2 - y * 60)}; };
  auto [px, py] = world(0, 1.5f);
  Rgb puck = At(s, px + 30, py);  // on its rim, 0.5 units out
  auto [bx, by] = world(2, 5);
  Rgb bot = At(s, bx, by);
  // The button: 260 reference pixels up, at half scale on this screen; left of its label.
  Rgb button = At(s, w / 2 - 120, hgt - 130);
  int burstLit = 0;
  for (int y = hgt / 2; y < hgt / 2 + 240; ++y) {
    for (int x = w / 2 - 240; x < w / 2 + 240; ++x) {
      Rgb c = At(s, x, y);
      burstLit += (c.r > 180 && c.g > 60 && c.b < 140) ? 1 : 0;
    }
  }
  int titleLit = 0;
  for (int y = 40; y < 120; ++y) {
    for (int x = 60; x < w - 60; ++x) titleLit += At(s, x, y).r > 200 ? 1 : 0;
  }

  std::filesystem::path file = std::filesystem::current_path() / "screenshots" / "demo-scene.png";
  std::filesystem::create_directories(file.parent_path());
  EXPECT_EQ(IMG_SavePNG(s, file.string().c_str()), 0);
  SDL_FreeSurface(s);

  EXPECT_GT(puck.r, 150) << "the gold puck";
  EXPECT_GT(puck.g, 100);
  EXPECT_GT(bot.r, 150) << "the crimson bot";
  EXPECT_LT(bot.g, 120);
  EXPECT_GT(burstLit, 200) << "the particle burst";
  EXPECT_LT(button.r, 60) << "the cyan button";
  EXPECT_GT(button.g, 180);
  EXPECT_GT(button.b, 180);
  if (engine::Fonts::Available()) {
    EXPECT_GT(titleLit, 300) << "the title text";
  }
}

}  // namespace
