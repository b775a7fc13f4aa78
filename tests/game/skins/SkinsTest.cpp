/*
 * Runs real one-player matches frame by frame and checks what players see around the rules: worn
 * skins, contact bursts, the puck's trail, glowing board pieces and random spark colours. A test
 * takes a fresh SkinsMatch, equips a skin or places a puck or board piece, steps frames so that
 * physics and Start can run, then reads the resulting components from the scene. Equips are
 * checked before any frame is stepped, because the look has to change inside the call to Use.
 * Tests expecting nothing to happen also prove that the contact took place, so a miss cannot pass
 * for success.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../match/MatchTestSupport.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/math/Mathf.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Trail.h"
#include "game/core/GameResource.h"
#include "game/match/BaseMove.h"
#include "game/skins/BotLightEffect.h"
#include "game/skins/ColorChange.h"
#include "game/skins/HitEffect.h"
#include "game/skins/JoystickSkin.h"
#include "game/skins/LightEffect.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// A one-player match on the default board, with the player's paddle resting at its home spot.
struct SkinsMatch : gametest::MatchApp {
  // The match is already running when a test body begins, with the first paddle and puck skins of
  // the catalogue worn until a test equips others.
  SkinsMatch() { Start(Settings::GameMode::OnePlayer); }

  // Hands out the catalogue for writing as well as reading: one test clears its collision effect
  // through this.
  GameResource& catalogue() { return *GameResource::Instance(); }
  GameObject& paddle() { return game().p1->gameObject(); }
  JoystickSkin& paddleSkin() { return *paddle().GetComponent<JoystickSkin>(); }
  engine::Scene& scene() { return engine::SceneManager::Of(*app).Active(); }
  // Keeps the bot off a puck that a test sends around the field.
  void BenchTheBot() { game().p2->gameObject().SetActive(false); }
  // Steps `frames` frames; true when the puck moved rightwards in any of them.
  bool PuckTurnsRight(int frames) {
    // The flag latches, so a puck that turns right and is then sent back still counts. The loop
    // does not stop early: the match advances by exactly `frames` frames either way.
    bool turned = false;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      turned = turned || ball().rigidbody->Velocity().x > 0.0f;
    }
    return turned;
  }

  // The looks under the paddle that are still in the game (a replaced one is on its way out).
  std::vector<GameObject*> Looks() {
    std::vector<GameObject*> out;
    for (std::size_t i = 0; i < paddle().ChildCount(); ++i) {
      GameObject& child = paddle().ChildObject(i);
      // A destroyed look stays among the children until a frame is stepped, so a plain child count
      // taken straight after an equip could include both the old and the new one.
      if (!child.IsPendingDestroy()) out.push_back(&child);
    }
    return out;
  }

  // The hit bursts on the field, by their particle emitters.
  std::vector<engine::ParticleSystem*> Bursts() {
    std::vector<engine::ParticleSystem*> out;
    for (engine::ParticleSystem* p : scene().FindObjectsOfType<engine::ParticleSystem>()) {
      GameObject* root = p->gameObject().ParentObject();
      // The emitter sits directly under the burst's root, so the parent's name tells a hit burst
      // from any other particle system in the scene. The list counts emitters: it equals the
      // number of bursts as long as a burst has one.
      if (root != nullptr && root->Name() == "HitBurst") out.push_back(p);
    }
    return out;
  }
  // Steps until a burst shows up, at most `frames` frames.
  bool FramesUntilBurst(int frames) {
    // The check comes before the step, so a burst already on the field returns true with no frame
    // spent. Stopping on the first frame that shows one lets callers read its size, colour and
    // particle count while they are fresh.
    for (int i = 0; i < frames && Bursts().empty(); ++i) Frames(1);
    return !Bursts().empty();
  }

  // A piece of a real board, alone on the field (under a root of the board's name, so its
  // references read as in the board); `movable` gives it a body that paddles can push.
  GameObject& BoardPiece(const std::string& board, const std::string& piece, Vector2 at, bool movable = false) {
    auto document = engine::Resources::Of(*app).LoadJson(board);
    EXPECT_TRUE(document);
    // Stays null when no child has the wanted name, which the check after the loop reports. If
    // several share it, the last one is used.
    nlohmann::json found;
    for (const auto& child : (*document)["children"]) {
      if (child["name"] == piece) found = child;
    }
    EXPECT_FALSE(found.is_null()) << piece;
    found["position"] = {at.x, at.y, 0};
    if (movable) {
      // Without gravity the piece keeps the course a test gives it until something hits it.
      found["components"].push_back({{"type", "Rigidbody2D"}, {"bodyType", "Dynamic"}, {"gravityScale", 0}});
    }
    // nlohmann reads a braced list as an object only if every element is a pair starting with a
    // string. The braces around `found` therefore make a one-element array, which is the form
    // `children` needs.
    nlohmann::json alone = {{"name", (*document)["name"]}, {"children", {found}}};
    GameObject* made = engine::InstantiateFromJson(engine::ComponentRegistry::Of(*app), alone, nullptr, scene(), board);
    Frames(1);  // its Start
    // The wrapper root has this one child, so index 0 is the piece itself. The root stays in the
    // scene as its parent.
    return made->ChildObject(0);
  }
};

// Rotation about z in degrees. The same direction can come back as 225 or -135, so callers compare
// it through WrapAngle.
float Angle(const GameObject& o) { return o.transform().EulerAngles().z; }

// Checks a colour by hue (0 to 1), saturation and value, and requires it to be opaque.
void ExpectHsv(Color c, float h, float s, float v) {
  Color::Hsv hsv = c.ToHsv();
  // Hue is a circle, so the difference is wrapped in degrees: 0.999 against 0 gives 359.64, which
  // wraps to -0.36 and passes, where a plain subtraction would call them far apart.
  EXPECT_NEAR(engine::Mathf::WrapAngle((hsv.h - h) * 360.0f), 0.0f, 0.5f) << "hue " << hsv.h;
  EXPECT_NEAR(hsv.s, s, 1e-3f);
  EXPECT_NEAR(hsv.v, v, 1e-3f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(SkinsPaddle, EquippingAnotherSkinMidMatchSwapsTheLookAtOnceAndKeepsOne) {
  SkinsMatch m;
  const auto& skins = m.catalogue().joystickDatas;
  ASSERT_GE(skins.size(), 4u);
  ASSERT_EQ(m.Looks().size(), 1u) << "the authored look gave way to the skin's model";
  EXPECT_EQ(m.Looks()[0]->GetComponentInChildren<engine::SpriteRenderer>()->sprite, skins[0].sprite);

  // Skin 1 comes twice in a row to show that equipping the skin already worn still rebuilds the
  // look, and the run ends back on the starting skin.
  for (std::size_t k : {3u, 1u, 1u, 0u}) {
    SCOPED_TRACE(skins[k].id);
    // Taken before the equip because skinObject points at the new look afterwards. The old object
    // can still be queried below, since no frame has been stepped yet.
    GameObject* before = m.paddleSkin().skinObject.Get();
    skins[k].Use();
    // Within the same frame: one look left in the game, wearing the new skin, at the paddle.
    std::vector<GameObject*> looks = m.Looks();
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0], m.paddleSkin().skinObject.Get());
    EXPECT_NE(looks[0], before) << "every equip builds a fresh look";
    EXPECT_TRUE(looks[0]->ActiveInHierarchy());
    EXPECT_EQ(looks[0]->GetComponentInChildren<engine::SpriteRenderer>()->sprite, skins[k].sprite);
    EXPECT_EQ(looks[0]->transform().Position(), m.paddle().transform().Position());
    if (before != nullptr) {
      EXPECT_FALSE(before->ActiveInHierarchy()) << "the old look is never drawn beside it";
    }
    m.Frames(1);
    // Counts all children, unlike Looks, so it shows that the replaced look has really left the
    // paddle and is not merely marked for destruction.
    EXPECT_EQ(m.paddle().ChildCount(), 1u);
  }
}

TEST(SkinsPaddle, AnInactivePaddleIgnoresEquipsAndDressesWhenItComesBack) {
  SkinsMatch m;
  const auto& skins = m.catalogue().joystickDatas;
  m.paddle().SetActive(false);
  skins[2].Use();
  ASSERT_EQ(m.Looks().size(), 1u);
  // The search is passed true because the paddle, and so the look under it, is inactive at this
  // point.
  EXPECT_EQ(m.Looks()[0]->GetComponentInChildren<engine::SpriteRenderer>(true)->sprite, skins[0].sprite);
  m.paddle().SetActive(true);
  // No frame is stepped after the paddle returns: it has to catch up with the missed equip inside
  // SetActive, or it would be drawn once in the old skin.
  ASSERT_EQ(m.Looks().size(), 1u);
  EXPECT_EQ(m.Looks()[0]->GetComponentInChildren<engine::SpriteRenderer>()->sprite, skins[2].sprite);
}

TEST(SkinsPuck, ThePuckWearsANewSkinAtOnceAndAnInactiveOneOnItsReturn) {
  SkinsMatch m;
  const auto& skins = m.catalogue().ballDatas;
  // One pointer serves the whole test, because a puck skin changes the sprite of the existing
  // renderer, where a paddle skin replaces a child object.
  auto* sprite = m.ball().GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->sprite, skins[0].icon);
  skins[5].Use();
  EXPECT_EQ(sprite->sprite, skins[5].icon);
  skins[2].Use();
  EXPECT_EQ(sprite->sprite, skins[2].icon);

  m.ball().gameObject().SetActive(false);
  skins[7].Use();
  EXPECT_EQ(sprite->sprite, skins[2].icon) << "it does not listen while inactive";
  m.ball().gameObject().SetActive(true);
  EXPECT_EQ(sprite->sprite, skins[7].icon);
}

TEST(SkinsBurst, ABurstPointsAtThePuckFromTheContactPoint) {
  SkinsMatch m;
  struct Case {
    Vector3 puck;
    float degrees;
  };
  const Vector2 contact{1.0f, -2.0f};
  // The expected angle is that of the line from the contact to the puck, counter-clockwise from
  // +x. A puck at (2, -1) is (1, 1) away from the contact, hence 45 degrees; one at (1, -2.5) is
  // (0, -0.5) away, hence -90.
  const Case cases[] = {
      {{2.0f, -2.0f, 0}, 0.0f},     {{1.0f, 0.0f, 0}, 90.0f},   {{-3.0f, -2.0f, 0}, 180.0f},
      {{1.0f, -2.5f, 0}, -90.0f},   {{2.0f, -1.0f, 0}, 45.0f},  {{0.0f, -3.0f, 0}, -135.0f},
      {{1.0f + std::sqrt(3.0f), -1.0f, 0}, 30.0f},
      {{1.0f, -2.0f, 0}, 0.0f},             // on the contact point: the template's own rotation
      {{1.0f + 5e-6f, -2.0f, 0}, 0.0f},     // closer than the engine can tell apart
      {{1.0f, -2.0f + 5e-6f, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "puck at " << c.puck.x << ", " << c.puck.y);
    // Spawned directly rather than by a collision, so contact and puck positions are exact and no
    // physics step can shift them.
    GameObject* burst = HitEffect::Spawn(m.paddleSkin(), contact, c.puck, Color::White());
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->transform().Position(), (Vector3{contact.x, contact.y, 0}));
    EXPECT_NEAR(engine::Mathf::WrapAngle(Angle(*burst) - c.degrees), 0.0f, 1e-3f);
  }
  // No frame has passed since the first spawn, so none of the bursts has had time to expire and
  // all must still be there.
  EXPECT_EQ(m.Bursts().size(), std::size(cases));
}

TEST(SkinsBurst, APuckStruckOnThePaddlesRightBurstsTowardItInTheSkinColour) {
  SkinsMatch m;
  const auto& skins = m.catalogue().joystickDatas;
  skins[4].Use();
  Vector3 home = m.paddle().transform().Position();
  // Starts 3 units to the right of the paddle and flies left almost level, so the contact falls on
  // the paddle's right side and the burst should point along +x.
  m.PlacePuck({home.x + 3.0f, home.y}, {-20.0f, -0.001f});
  ASSERT_TRUE(m.FramesUntilBurst(30));
  std::vector<engine::ParticleSystem*> bursts = m.Bursts();
  ASSERT_EQ(bursts.size(), 1u) << "one contact, one burst";
  GameObject& burst = *bursts[0]->gameObject().ParentObject();
  Vector3 at = burst.transform().Position();
  EXPECT_NEAR(at.x, home.x + 0.75f, 0.1f) << "on the paddle's rim";
  EXPECT_NEAR(at.y, home.y, 0.1f);
  EXPECT_EQ(at.z, 0.0f);
  EXPECT_NEAR(engine::Mathf::WrapAngle(Angle(burst)), 0.0f, 1.0f);
  EXPECT_EQ(bursts[0]->startColor, skins[4].color);
  EXPECT_GT(bursts[0]->ParticleCount(), 0) << "it plays where it stands";
  m.Frames(1);
  // The contact involves two objects, and a second burst from the other one could arrive a frame
  // late. One more step is taken to catch it.
  for (engine::ParticleSystem* p : m.Bursts()) EXPECT_EQ(p, bursts[0]) << "the puck's side of the contact adds none";
}

TEST(SkinsBurst, AHarderStrikeThrowsBiggerFasterSparksAsManyAsAuthored) {
  struct Case {
    float speed;  // the puck's, straight at the resting paddle
  };
  // Above 10 the puck's own limit sets it to its top speed at once, so the last strike is the
  // hardest the game knows.
  const std::vector<Case> cases{{2.0f}, {5.0f}, {9.5f}, {30.0f}};
  // What is kept of a strike once its match is gone: the upper limits of spark size and speed, and
  // how many sparks came out.
  struct Burst {
    float size, speed;
    int count;
  };
  std::vector<Burst> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // A new match for each speed, so that the first burst found belongs to this strike and not to
    // an earlier one.
    SkinsMatch m;
    m.BenchTheBot();
    Vector3 home = m.paddle().transform().Position();
    // Close by, so the puck's drag has no time to take the edge off the strike.
    m.PlacePuck({home.x + 1.4f, home.y}, {-c.speed, -0.001f});
    // At most about 0.65 units separate puck and rim, which the slowest strike, at 2 units a
    // second, covers in roughly 20 frames. The limit of 120 leaves ample room.
    ASSERT_TRUE(m.FramesUntilBurst(120));
    const engine::ParticleSystem& p = *m.Bursts()[0];
    seen.push_back({p.startSizeMax, p.startSpeedMax, p.ParticleCount()});
  }
  // Each strike is compared with the next weaker one, so `cases` must stay in rising order of
  // speed.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(cases[i].speed);
    EXPECT_GT(seen[i].size, seen[i - 1].size);
    EXPECT_GT(seen[i].speed, seen[i - 1].speed);
    EXPECT_EQ(seen[i].count, seen[0].count) << "sparks draw from the match's generator: their number never changes";
  }
  const float authored = 0.35f;  // effects/HitBurst's startSizeMax
  EXPECT_LE(seen.back().size, authored * HitEffect::kMaxStrength + 1e-4f) << "however hard, no bigger than this";
  // Together with the upper bound this pins the hardest strike to between 95% and 100% of the cap,
  // so a cap that is never approached would fail too.
  EXPECT_GT(seen.back().size, authored * 0.95f * HitEffect::kMaxStrength) << "the hardest strike is about the largest";
  EXPECT_LT(seen.front().size, authored) << "a touch is smaller than the authored burst";
}

TEST(SkinsTrail, ThePuckTrailsOnlyAboveItsSpeedAndFadesWhenItSlows) {
  SkinsMatch m;
  m.BenchTheBot();
  auto* trail = m.ball().gameObject().GetComponent<engine::Trail>();
  ASSERT_NE(trail, nullptr);
  ASSERT_GT(trail->minSpeed, 0.0f);
  struct Step {
    float speed;  // held for the frames of the step
    int frames;
    bool trailing;
  };
  // The steps share one trail, so their order matters: the last needs the points left by the
  // third. It lasts one frame more than the trail's length, giving every point time to drop off.
  const std::vector<Step> steps{{0.0f, 10, false},
                                {trail->minSpeed * 0.6f, 10, false},
                                {trail->minSpeed * 1.3f, 10, true},
                                {trail->minSpeed * 0.6f, trail->length + 1, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.speed);
    // Back to the same start for each step, so the distance covered in earlier steps does not add
    // up and carry the puck into a wall.
    m.PlacePuck({-3.0f, 0.0f});
    for (int i = 0; i < s.frames; ++i) {
      // Held at the step's speed: the puck's own drag is kept off.
      m.ball().rigidbody->SetLinearDrag(0.0f);
      // Set again before every frame, so the speed the trail sees stays on the intended side of
      // its threshold throughout the step.
      m.ball().rigidbody->SetVelocity({s.speed, 0.0f});
      m.Frames(1);
    }
    EXPECT_EQ(trail->PointCount() > 0, s.trailing);
    EXPECT_LE(trail->PointCount(), trail->length);
  }
  // Fast again, then sent far away as after a goal: a jump is no stroke to draw.
  for (int i = 0; i < 5; ++i) {
    m.ball().rigidbody->SetLinearDrag(0.0f);
    m.ball().rigidbody->SetVelocity({trail->minSpeed * 1.3f, 0.0f});
    m.Frames(1);
  }
  ASSERT_GT(trail->PointCount(), 0);
  // The speed stays above the threshold across the jump, so an empty trail afterwards can only be
  // due to the jump and not to slowing down.
  m.PlacePuck({0.0f, 10000.0f}, {trail->minSpeed * 1.3f, 0.0f});
  m.Frames(1);
  EXPECT_EQ(trail->PointCount(), 0);
}

TEST(SkinsBurst, APureRedBotBurstsInHueZeroAtSaturationPointEight) {
  SkinsMatch m;
  auto* effect = m.game().p2->GetComponent<BotLightEffect>();
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->lightMain) << "the bot's look is its main sprite";
  // Recoloured after the match has started, so the burst must take its colour from the sprite at
  // the moment of the hit.
  effect->lightMain->color = Color{1, 0, 0, 1};
  Vector3 bot = m.game().p2->transform().Position();
  m.PlacePuck({bot.x, bot.y - 2.5f}, {0.001f, 25.0f});
  ASSERT_TRUE(m.FramesUntilBurst(30));
  // Pure red has saturation 1. At 0.8 with the same hue and value it becomes (1, 0.2, 0.2).
  ExpectHsv(m.Bursts()[0]->startColor, 0.0f, 0.8f, 1.0f);
}

TEST(SkinsBurst, GlowColoursKeepHueAndValueAtSaturationPointEight) {
  struct Case {
    Color main;
    float h, v;
  };
  // For (0, 1, 2) the largest channel is blue and the spread is 2, so the hue is (4 + (0 - 1) / 2)
  // / 6 = 7/12 and the value is 2. Pure green at half strength gives 120 of 360 degrees, or 1/3,
  // and value 0.5.
  const Case cases[] = {
      {{1, 0, 0, 1}, 0, 1},
      {{0, 0.5f, 0, 0.3f}, 1.0f / 3, 0.5f},  // a translucent sprite still bursts opaque
      {{1, 1, 1, 1}, 0, 1},                  // no hue: it reads as red
      {{0, 1, 2, 1}, 7.0f / 12, 2.0f},        // over-bright values are kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.main.r << " " << c.main.g << " " << c.main.b);
    ExpectHsv(HitEffect::GlowColor(c.main), c.h, 0.8f, c.v);
  }
}

TEST(SkinsBurst, BurstsAreGoneThreeSecondsLater) {
  SkinsMatch m;
  // Held by Ref, which turns false once the object is destroyed; a plain pointer would be left
  // dangling when the burst goes.
  engine::Ref<GameObject> burst = HitEffect::Spawn(m.paddleSkin(), Vector2{0, 0}, Vector3{1, 0, 0}, Color::White());
  ASSERT_TRUE(burst);
  m.Frames(170);  // about 2.83 s
  EXPECT_TRUE(burst) << "still there just before";
  // Brings the total to 190 frames, about 3.17 s at 60 frames a second, so the two checks bracket
  // the three-second life from both sides.
  m.Frames(20);
  EXPECT_FALSE(burst);
}

TEST(SkinsLight, APuckFlashesABoardPieceAndBurstsInItsGlowColour) {
  SkinsMatch m;
  m.BenchTheBot();
  GameObject& bumper = m.BoardPiece("boards/Board_Arena", "BumperLeft", {-2.5f, -3.0f});
  auto* effect = bumper.GetComponent<LightEffect>();
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->lightMain && effect->light);
  EXPECT_EQ(effect->light->gameObject().ParentObject(), &bumper) << "the glow is the first child";
  // Compared before the puck is sent, since a hit changes the alpha. The colour already matches
  // the piece, so a flash needs to move nothing but alpha.
  EXPECT_EQ(effect->light->color, effect->lightMain->color.WithAlpha(0.0f)) << "dark, in the piece's colour";

  m.PlacePuck({-0.5f, -3.0f}, {-20.0f, -0.001f});
  ASSERT_TRUE(m.FramesUntilBurst(30));
  ASSERT_EQ(m.Bursts().size(), 1u);
  Color::Hsv main = effect->lightMain->color.ToHsv();
  ExpectHsv(m.Bursts()[0]->startColor, main.h, 0.8f, main.v);

  // Up to full over 0.2 s, then out in 0.05 s.
  float peak = 0.0f;
  int framesLit = 0;
  for (int i = 0; i < 30; ++i) {
    m.Frames(1);
    // The glow is at full strength only briefly, so the maximum is followed frame by frame.
    peak = std::max(peak, effect->light->color.a);
    framesLit += effect->light->color.a > 0.0f ? 1 : 0;
  }
  EXPECT_FLOAT_EQ(peak, 1.0f);
  EXPECT_FLOAT_EQ(effect->light->color.a, 0.0f);
  // The rise and fall last 0.25 s together, which is 15 frames at 60 a second. The bounds of 12
  // and 17 allow for frames lost or gained at either end.
  EXPECT_GE(framesLit, 12);
  EXPECT_LE(framesLit, 17);
}

TEST(SkinsLight, OnlyWhatIsTaggedBallLightsAPiece) {
  SkinsMatch m;
  m.BenchTheBot();
  // A paddle meeting a piece that can move, and a puck that lost its tag: neither counts.
  GameObject& pushed = m.BoardPiece("boards/Board_Arena", "BumperRight", {2.0f, -6.0f}, true);
  auto* pushedBody = pushed.GetComponent<engine::Rigidbody2D>();
  // Sent left from x = 2 towards the resting paddle, so a later rightward velocity shows that it
  // bounced.
  pushedBody->SetVelocity({-15.0f, 0.0f});
  GameObject& struck = m.BoardPiece("boards/Board_Neon", "DiamondLeft", {-2.5f, -3.0f});
  // The tag goes before the puck is launched, so the hit on the diamond is already made by an
  // untagged body.
  m.ball().gameObject().SetTag("Untagged");
  m.PlacePuck({-0.5f, -3.0f}, {-20.0f, -0.001f});

  auto* pushedLight = pushed.GetComponent<LightEffect>();
  auto* struckLight = struck.GetComponent<LightEffect>();
  ASSERT_TRUE(pushedLight && pushedLight->light && struckLight && struckLight->light);
  float brightest = 0.0f;
  bool pieceBounced = false, puckBounced = false;
  for (int i = 0; i < 30; ++i) {
    m.Frames(1);
    // A flash would be over within about 15 frames, so the brightest moment of the whole run is
    // kept; looking only at the end could miss one.
    brightest = std::max({brightest, pushedLight->light->color.a, struckLight->light->color.a});
    pieceBounced = pieceBounced || pushedBody->Velocity().x > 0.0f;
    puckBounced = puckBounced || m.ball().rigidbody->Velocity().x > 0.0f;
  }
  EXPECT_TRUE(pieceBounced) << "the piece did meet the paddle";
  EXPECT_TRUE(puckBounced) << "the puck did meet the diamond";
  EXPECT_EQ(brightest, 0.0f);
  EXPECT_TRUE(m.Bursts().empty());
}

TEST(SkinsLight, WithoutACollisionEffectPiecesStillFlashAndNothingBursts) {
  SkinsMatch m;
  m.BenchTheBot();
  // Cleared before either strike, so both the piece's hit and the paddle's hit find no effect to
  // spawn.
  m.catalogue().collisionEffect.clear();
  GameObject& bumper = m.BoardPiece("boards/Board_Bumpers", "TakeHitLeft", {-2.5f, -3.0f});
  auto* effect = bumper.GetComponent<LightEffect>();
  ASSERT_TRUE(effect && effect->light);
  m.PlacePuck({-0.5f, -3.0f}, {-20.0f, -0.001f});
  float peak = 0.0f;
  for (int i = 0; i < 20; ++i) {
    m.Frames(1);
    peak = std::max(peak, effect->light->color.a);
  }
  EXPECT_FLOAT_EQ(peak, 1.0f);

  // The player's paddle strikes it too, and bursts no more than the piece did.
  Vector3 home = m.paddle().transform().Position();
  m.PlacePuck({home.x + 3.0f, home.y}, {-20.0f, -0.001f});
  // The puck is sent left, so moving right means that it bounced. Without this, a puck that missed
  // the paddle would also leave no bursts and the next check would prove nothing.
  EXPECT_TRUE(m.PuckTurnsRight(15)) << "the paddle did strike it";
  EXPECT_TRUE(m.Bursts().empty());
}

TEST(SkinsContent, EveryBotAndBoardPieceHasItsLightsWired) {
  SkinsMatch m;
  // The second player's paddle is in the list too.
  for (const std::string& name : m.catalogue().bots) {
    SCOPED_TRACE(name);
    GameObject* bot = engine::Instantiate(*m.app, name);
    ASSERT_NE(bot, nullptr);
    // Lets the bot's Start run before its light reference is read.
    m.Frames(1);
    auto* effect = bot->GetComponent<BotLightEffect>();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->lightMain);
    // A grey has saturation 0 and no hue, and its burst would come out red whatever the paddle
    // looked like.
    EXPECT_GT(effect->lightMain->color.ToHsv().s, 0.0f) << "its colour carries the paddle's hue";
    engine::Destroy(*bot);
  }
  int pieces = 0;
  for (const std::string& name : m.catalogue().boards) {
    SCOPED_TRACE(name);
    GameObject* board = engine::Instantiate(*m.app, name);
    ASSERT_NE(board, nullptr);
    m.Frames(1);
    for (LightEffect* effect : m.scene().FindObjectsOfType<LightEffect>()) {
      // The search covers the whole scene, including the match's own board, so lights under any
      // other root are skipped to keep the count right.
      if (&effect->transform().Root() != &board->transform()) continue;
      ++pieces;
      ASSERT_TRUE(effect->lightMain && effect->light) << effect->gameObject().Name();
      EXPECT_EQ(effect->light->color.a, 0.0f) << "dark until struck";
      EXPECT_GT(effect->lightMain->color.ToHsv().s, 0.0f);
    }
    engine::Destroy(*board);
    // Lets the destroyed board leave the scene before the next one is built.
    m.Frames(1);
  }
  // The total over all boards in the catalogue, so adding or removing a lit piece on any of them
  // means changing this number.
  EXPECT_EQ(pieces, 6) << "two bumpers, two wearing pieces, two diamonds";
}

TEST(SkinsColorChange, EachSpriteGetsAVividColourOfItsOwnHue) {
  SkinsMatch m;
  // The authored grey has saturation 0, so the full saturation found below can only have come from
  // ColorChange.
  nlohmann::json doc = {{"name", "Spark"},
                        {"components", {{{"type", "SpriteRenderer"}, {"sprite", "sprites/Particle"}, {"color", "#808080"}},
                                        {{"type", "ColorChange"}}}}};
  std::vector<engine::SpriteRenderer*> sprites;
  for (int i = 0; i < 6; ++i) {
    GameObject* o = engine::InstantiateFromJson(engine::ComponentRegistry::Of(*m.app), doc, nullptr, m.scene());
    sprites.push_back(o->GetComponent<engine::SpriteRenderer>());
  }
  m.Frames(1);
  // Each starts at the opposite end of the hue range, so the first sprite sets both.
  float lowest = 1.0f, highest = 0.0f;
  for (engine::SpriteRenderer* s : sprites) {
    Color::Hsv hsv = s->color.ToHsv();
    EXPECT_NEAR(hsv.s, 1.0f, 1e-5f);
    EXPECT_NEAR(hsv.v, 1.0f, 1e-5f);
    EXPECT_EQ(s->color.a, 1.0f);
    lowest = std::min(lowest, hsv.h);
    highest = std::max(highest, hsv.h);
  }
  // One hue shared by all six would give a spread of 0. The threshold of 0.05 is 18 degrees of the
  // colour circle.
  EXPECT_GT(highest - lowest, 0.05f) << "hues are drawn, not fixed";
}

}  // namespace
