#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../match/MatchTestSupport.h"
#include "engine/assets/Resources.h"
#include "engine/math/Color.h"
#include "engine/render/SpriteLibrary.h"
#include "game/core/GameResource.h"

// How the table reads to a player, measured on the authored sprites as they are drawn (each
// sprite's pixels times its renderer's tint): the puck outshines everything, the goals read as
// openings, and every paddle colour stands apart from the boards and from the other bots.
namespace {

using engine::Color;

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Relative luminance, as the eye weighs the three primaries.
float Luminance(Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

struct Lab {
  float l, a, b;
};

Lab ToLab(Color c) {
  float r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

// How far apart two colours look (CIE 1976 distance; about 2 is the least a person notices).
float Distance(Color p, Color q) {
  Lab a = ToLab(p), b = ToLab(q);
  return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

Color Times(Color c, Color tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }

Color Hex(const std::string& text) {
  Color c = Color::White();
  EXPECT_TRUE(Color::FromHex(text.c_str(), c)) << text;
  return c;
}

// A sprite on the table: its name, its renderer's tint and the object it sits on.
struct Drawn {
  std::string object;
  std::string sprite;
  Color tint;
};

void Collect(const nlohmann::json& object, std::vector<Drawn>& out) {
  for (const auto& component : object.value("components", nlohmann::json::array())) {
    if (component.value("type", "") != "SpriteRenderer" || !component.contains("sprite")) continue;
    out.push_back({object.value("name", ""), component["sprite"].get<std::string>(),
                   component.contains("color") ? Hex(component["color"].get<std::string>()) : Color::White()});
  }
  for (const auto& child : object.value("children", nlohmann::json::array())) Collect(child, out);
}

struct Looks : ::testing::Test {
  gametest::MatchApp m;
  engine::SpriteLibrary sprites{engine::Resources::Of(*m.app)};

  std::vector<Drawn> SpritesOf(const std::string& templateName) {
    auto document = engine::Resources::Of(*m.app).LoadJson(templateName);
    EXPECT_TRUE(document) << templateName;
    std::vector<Drawn> out;
    if (document) Collect(*document, out);
    return out;
  }

  // The mean luminance of a sprite's solid pixels as drawn.
  float Brightness(const Drawn& d) {
    const engine::SpriteLibrary::Image* image = sprites.Get(d.sprite);
    EXPECT_NE(image, nullptr) << d.sprite;
    if (image == nullptr) return 0.0f;
    double sum = 0.0;
    int solid = 0;
    for (uint32_t pixel : image->pixels) {
      const auto* p = reinterpret_cast<const uint8_t*>(&pixel);
      if (p[3] < 128) continue;
      Color c = Times({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}, d.tint);
      sum += Luminance(c) * c.a;
      ++solid;
    }
    return solid > 0 ? static_cast<float>(sum / solid) : 0.0f;
  }

  // The solid colours a sprite is made of (fills and outlines), as drawn.
  std::vector<Color> MainColours(const Drawn& d) {
    auto document = engine::Resources::Of(*m.app).LoadJson(d.sprite);
    EXPECT_TRUE(document) << d.sprite;
    std::vector<Color> out;
    if (!document) return out;
    for (const auto& layer : (*document)["layers"]) {
      for (const char* key : {"color", "outline"}) {
        if (!layer.contains(key)) continue;
        Color c = Times(Hex(layer[key].get<std::string>()), d.tint);
        if (c.a >= 0.5f && layer.value("shape", "") != "glow") out.push_back(c);
      }
    }
    return out;
  }

  // The brightest solid colour of a paddle: its rim, the colour a player follows.
  Color RimOf(const std::string& bot) {
    std::vector<Drawn> drawn = SpritesOf(bot);
    EXPECT_EQ(drawn.size(), 1u) << bot << " is drawn by one sprite";
    std::vector<Color> colours = drawn.empty() ? std::vector<Color>{} : MainColours(drawn[0]);
    auto brightest = std::max_element(colours.begin(), colours.end(),
                                      [](Color a, Color b) { return Luminance(a) < Luminance(b); });
    return brightest != colours.end() ? *brightest : Color::Black();
  }

  static const GameResource& Catalogue() { return *GameResource::Instance(); }
  static std::vector<std::string> Bots() {
    const auto& bots = Catalogue().bots;
    return {bots.begin(), bots.end()};
  }
};

TEST_F(Looks, ThePuckIsTheBrightestThingOnEveryTable) {
  struct Rival {
    std::string where;
    float brightness;
  };
  std::vector<Rival> rivals;
  for (const std::string& board : Catalogue().boards) {
    for (const Drawn& d : SpritesOf(board)) rivals.push_back({board + "/" + d.object, Brightness(d)});
  }
  for (const std::string& bot : Bots()) {
    for (const Drawn& d : SpritesOf(bot)) rivals.push_back({bot, Brightness(d)});
  }
  ASSERT_FALSE(rivals.empty());
  const Rival brightest = *std::max_element(rivals.begin(), rivals.end(),
                                            [](const Rival& a, const Rival& b) { return a.brightness < b.brightness; });
  for (const BallData& skin : Catalogue().ballDatas) {
    float puck = Brightness({"Puck", skin.icon, Color::White()});
    EXPECT_GT(puck, brightest.brightness * 1.05f)
        << skin.id << " (" << puck << ") against " << brightest.where << " (" << brightest.brightness << ")";
  }
}

TEST_F(Looks, GoalMouthsAreGapsDarkerThanTheTableAroundThem) {
  for (const std::string& board : Catalogue().boards) {
    SCOPED_TRACE(board);
    float table = -1.0f, rails = 0.0f;
    std::vector<float> mouths;
    for (const Drawn& d : SpritesOf(board)) {
      if (d.object == "Table") table = Brightness(d);
      if (d.object.rfind("GoalMouth", 0) == 0) mouths.push_back(Brightness(d));
      if (d.object == "Look") rails = std::max(rails, Brightness(d));  // the rails' looks
    }
    ASSERT_GE(table, 0.0f);
    ASSERT_EQ(mouths.size(), 2u);
    for (float mouth : mouths) {
      EXPECT_LE(mouth, table) << "a goal is an opening, not one more rail";
      EXPECT_LT(mouth, rails * 0.1f);
    }
  }
}

TEST_F(Looks, EveryPaddleColourStandsApartFromTheBoardsAndEachBotFromTheOthers) {
  // Far enough that one is never taken for the other at a glance, on a phone, mid-rally.
  constexpr float kFromBoards = 35.0f;
  constexpr float kBetweenBots = 60.0f;
  std::vector<std::pair<std::string, Color>> boardColours;
  for (const std::string& board : Catalogue().boards) {
    for (const Drawn& d : SpritesOf(board)) {
      for (Color c : MainColours(d)) boardColours.push_back({board + "/" + d.object, c});
    }
  }
  ASSERT_FALSE(boardColours.empty());

  std::vector<std::pair<std::string, Color>> bots;
  for (const std::string& bot : Bots()) bots.push_back({bot, RimOf(bot)});
  for (const auto& [bot, rim] : bots) {
    for (const auto& [piece, colour] : boardColours) {
      EXPECT_GT(Distance(rim, colour), kFromBoards) << bot << " against " << piece;
    }
  }
  // Player 2 is a person, never on the table with a bot; the four bots are told apart by colour.
  for (std::size_t i = 0; i < bots.size(); ++i) {
    for (std::size_t j = i + 1; j < bots.size(); ++j) {
      if (bots[i].first == "bots/Player2" || bots[j].first == "bots/Player2") continue;
      EXPECT_GT(Distance(bots[i].second, bots[j].second), kBetweenBots) << bots[i].first << " and " << bots[j].first;
    }
  }
}

}  // namespace
