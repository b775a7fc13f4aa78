/*
 * Lays out the game's windows, lobby screens and match HUD on five screen shapes and checks the
 * resulting rectangles for anything cut off, overlapping or spilling out of its box. A ShapedGame
 * takes its size before the scene loads, a window is shown, frames are run until it settles, and
 * ExpectOnScreen walks the canvas. For the table, CollectTable gathers world boxes and OnScreen
 * turns them into pixels, so that HUD and table can be compared in one space. Lobby screens also
 * need a test server, since their list queries it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "../match/MatchTestSupport.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/GameResource.h"
#include "game/frames/StackUI.h"
#include "../lobby/LobbyTestSupport.h"
#include "game/lobby/LobbyGameManager.h"
#include "services/client/OnlineServices.h"
#include "game/lobby/LocalLobby.h"
#include "game/lobby/LocalPlayer.h"
#include "game/match/GameLoader.h"
#include "engine/render/Renderer2D.h"

namespace {

// The name becomes part of a GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores. Sizes are in pixels.
struct ScreenShape {
  const char* name;
  int width;
  int height;
};

// Portrait phones (9:16, and a squatter 3:5), a 3:4 tablet and a 16:9 desktop window.
const ScreenShape kShapes[] = {
    {"Phone540x960", 540, 960},
    {"Phone1080x1920", 1080, 1920},
    {"Phone1200x2000", 1200, 2000},
    {"Tablet1536x2048", 1536, 2048},
    {"Desktop1280x720", 1280, 720},
};

// The game scene started headless on a screen of the given shape.
struct ShapedGame : gametest::GameApp {
  explicit ShapedGame(const ScreenShape& shape) {
    // The size is set before the scene is loaded, so the first layout already uses this shape.
    backend->SetSize(shape.width, shape.height);
    engine::LoadBuildList(engine::SceneManager::Of(*app), engine::Resources::Of(*app), engine::ComponentRegistry::Of(*app));
    engine::SceneManager::Of(*app).LoadSceneNow(0);
    // Lets the loaded scene run before a test looks at it or shows a window.
    Frames(2);
  }
  void StartMatch() {
    // Frames already open are closed first, otherwise they would lie over the match and be checked
    // along with it.
    StackUI::Instance()->DismissAllFrames();
    Settings::SetGameMode(Settings::GameMode::OnePlayer);
    GameManager::Instance()->StartGame();
    Frames(2);
  }
  // Needs an object named Canvas in the loaded scene, as the result of Find is used directly.
  engine::Canvas& canvas() { return *scene().Find("Canvas")->GetComponent<engine::Canvas>(); }
};

// The slack, in pixels, absorbs rounding on each of the four sides: with the default of 1, an
// inner left edge at -1 passes for a screen starting at 0, and one at -2 fails.
bool Inside(const engine::ScreenRect& inner, const engine::ScreenRect& outer, float slack = 1.0f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

bool Overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  engine::ScreenRect o = engine::Intersect(a, b);
  // Both sides of the shared area must exceed half a pixel, so boxes that merely touch or share a
  // hairline edge do not count as overlapping.
  return o.width > 0.5f && o.height > 0.5f;
}

std::string Describe(const engine::ScreenRect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
         std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

// The window (or the HUD) an object belongs to: its ancestor right under the canvas.
const engine::GameObject* LayerOf(const engine::GameObject& o) {
  const engine::GameObject* layer = &o;
  // The loop also ends at an object with no parent, so anything outside a canvas gets its root as
  // its layer.
  while (layer->ParentObject() != nullptr && layer->ParentObject()->GetComponent<engine::Canvas>() == nullptr) {
    layer = layer->ParentObject();
  }
  return layer;
}

std::string PathOf(const engine::GameObject& o) {
  std::string path = o.Name();
  // Each ancestor is put in front, which gives a path from the root such as Canvas/Hud/Pause for
  // failure messages.
  for (const engine::GameObject* p = o.ParentObject(); p != nullptr; p = p->ParentObject()) path = p->Name() + "/" + path;
  return path;
}

// Where a label's glyphs land on screen: its measured size placed in its box by its alignment.
engine::ScreenRect InkOf(const engine::Text& text, const engine::UIVisit& visit) {
  engine::ScreenRect box = visit.frame.Screen();
  // The preferred size is in the label's own units; scale times the canvas scale factor turns it
  // into pixels, separately for each axis.
  float perUnitX = visit.frame.scale.x * visit.frame.scaleFactor;
  float perUnitY = visit.frame.scale.y * visit.frame.scaleFactor;
  engine::Vector2 size = text.PreferredSize();
  float w = size.x * perUnitX;
  float h = size.y * perUnitY;
  // The alignment value is read as a cell of a grid three wide: the remainder is the column and
  // the quotient the row. Value 0 gives fx 0 and fy 1, the upper left; value 5 gives column 2 and
  // row 1, so fx 1 and fy 0.5, the middle right.
  int a = static_cast<int>(text.alignment);
  float fx = static_cast<float>(a % 3) * 0.5f;
  float fy = 1.0f - static_cast<float>(a / 3) * 0.5f;  // upper rows sit at the top (y up)
  // The free space is shared out by fx and fy. A 40 wide label centred in a box of 100 starts 30
  // in. A label of 140 makes the free space -40 and starts 20 before the box, so text that is too
  // long shows up as sticking out and is not cut to fit.
  return {box.x + (box.width - w) * fx, box.y + (box.height - h) * fy, w, h};
}

// Every drawn element of the canvas lies on the screen, and every label inside the nearest
// box drawn behind it (its button, its panel). Elements a list clips away are not drawn.
void ExpectOnScreen(ShapedGame& g, const ScreenShape& shape, const std::string& what) {
  engine::ScreenRect screen{0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)};
  // Positions must be current before either walk reads them.
  g.canvas().UpdateLayout();
  // The controls on screen, so a label can be checked against the ones it does not belong to.
  std::vector<std::pair<const engine::GameObject*, engine::ScreenRect>> controls;
  // The controls are collected in a walk of their own because a label may be visited before a
  // control that it collides with.
  engine::VisitUI(
      g.canvas(),
      [&](engine::GameObject& o, const engine::UIVisit& visit) {
        if (o.GetComponent<engine::Selectable>() != nullptr) controls.emplace_back(&o, visit.frame.Screen());
      },
      {});
  int checked = 0;
  engine::VisitUI(
      g.canvas(),
      [&](engine::GameObject& o, const engine::UIVisit& visit) {
        auto* element = o.GetComponent<engine::UIElement>();
        // Disabled and fully transparent elements cannot be seen, so they may lie anywhere.
        if (element == nullptr || !element->IsActiveAndEnabled() || element->DrawColor(visit.alpha).a <= 0.0f) return;
        engine::ScreenRect rect = visit.frame.Screen();
        if (visit.clip) {
          // A list row that is partly scrolled away is judged by its visible part; one that is
          // wholly outside the clip is skipped and not counted.
          rect = engine::Intersect(rect, *visit.clip);
          if (rect.width <= 0.0f || rect.height <= 0.0f) return;
        }
        ++checked;
        EXPECT_TRUE(Inside(rect, screen)) << what << ": " << PathOf(o) << " at " << Describe(rect) << " leaves the "
                                          << shape.width << "x" << shape.height << " screen";
        auto* text = dynamic_cast<engine::Text*>(element);
        if (text == nullptr || text->text.empty()) return;
        engine::ScreenRect ink = InkOf(*text, visit);
        for (const auto& [control, at] : controls) {
          if (LayerOf(*control) != LayerOf(o)) continue;  // a window above hides what lies below
          bool own = false;
          // A control owns the label if it is the label's object or one of its ancestors. A
          // button's caption may therefore lie on the button, while a caption beside it may not
          // reach over it.
          for (const engine::GameObject* p = &o; p != nullptr && !own; p = p->ParentObject()) own = p == control;
          EXPECT_TRUE(own || !Overlap(ink, at)) << what << ": \"" << text->text << "\" (" << PathOf(o) << ") at " << Describe(ink)
                                                << " runs under " << PathOf(*control) << " at " << Describe(at);
        }
        // Climbs to the nearest ancestor with an Image and tests against that one alone, because
        // each path past the two skips ends in a break. The canvas object is passed over even if
        // it has an image.
        for (engine::GameObject* p = o.ParentObject(); p != nullptr; p = p->ParentObject()) {
          auto* box = p->GetComponent<engine::Image>();
          if (box == nullptr || p->GetComponent<engine::Canvas>() != nullptr) continue;
          engine::ScreenRect holder = engine::FrameOf(*p).Screen();
          // A dim over the whole screen is no box of its own.
          if (holder.width >= screen.width && holder.height >= screen.height) break;
          // Text gets two pixels of slack here, since its measured size need not match the box to
          // the pixel.
          EXPECT_TRUE(Inside(ink, holder, 2.0f)) << what << ": \"" << text->text << "\" (" << PathOf(o) << ") at "
                                                 << Describe(ink) << " runs out of " << PathOf(*p) << " at " << Describe(holder);
          break;
        }
      },
      {});
  // Guards against a pass with nothing to check: a window that failed to draw would raise no other
  // complaint.
  EXPECT_GT(checked, 3) << what << " draws next to nothing";
}

// The world boxes of everything the table draws (rails, pockets, corners, traps), turned as
// they are turned.
struct WorldBox {
  // World units, with min below max on both axes.
  float minX, minY, maxX, maxY;
};
void CollectTable(const engine::GameObject& o, std::vector<WorldBox>& out) {
  // An inactive object hides its children too, so the whole branch is left out.
  if (!o.ActiveInHierarchy()) return;
  if (auto* sprite = o.GetComponent<engine::SpriteRenderer>(); sprite != nullptr && sprite->IsActiveAndEnabled()) {
    engine::Vector2 half = sprite->WorldSize() * 0.5f;
    float turn = sprite->transform().EulerAngles().z * 3.14159265f / 180.0f;
    // The extents of the upright box around a turned rectangle. For a 6 by 2 sprite the halves are
    // 3 and 1: at 0 degrees hx is 3 and hy is 1, and at 90 degrees the cosine is 0 and the sine 1,
    // so hx becomes 1 and hy 3. The absolute values keep the sum right for every angle.
    float hx = std::abs(half.x * std::cos(turn)) + std::abs(half.y * std::sin(turn));
    float hy = std::abs(half.x * std::sin(turn)) + std::abs(half.y * std::cos(turn));
    engine::Vector3 c = sprite->transform().Position();
    out.push_back({c.x - hx, c.y - hy, c.x + hx, c.y + hy});
  }
  for (std::size_t i = 0; i < o.ChildCount(); ++i) CollectTable(o.ChildObject(i), out);
}

engine::ScreenRect OnScreen(const engine::Camera& camera, const WorldBox& b) {
  // Two opposite corners describe the whole box only while the camera is not turned, so that world
  // and screen axes run the same way.
  engine::Vector3 lo = camera.WorldToScreenPoint({b.minX, b.minY, 0});
  engine::Vector3 hi = camera.WorldToScreenPoint({b.maxX, b.maxY, 0});
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Has no state of its own; it exists so that each TEST_P below runs once for every shape, taken
// from GetParam().
class FrameLayout : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(FrameLayout, EveryWindowFitsTheScreenAndItsLabelsTheirBoxes) {
  struct Case {
    const char* frame;
    bool inMatch;
  };
  const Case cases[] = {
      {"MenuPopup", false},    {"DifficultyPopup", false}, {"BallPopup", false},   {"JoystickPopup", false},
      {"SettingPopup", false}, {"RateMePopup", false},     {"YesNoPopup", false},  {"NotificationPopup", false},
      {"PausePopup", true},    {"FinishPopup", true},      {"WinUI", true},        {"LoseUI", true},
      {"LobbiesPopup", false}, {"CreateLobbyPopup", false}, {"JoinWithCodePopup", false},
      {"LobbyPasswordPopup", false}, {"InLobbyPopup", false}, {"EndGamePopup", false},
  };
  for (const Case& c : cases) {
    // A new game for each window keeps frames and settings of the previous case out of this one.
    ShapedGame g(GetParam());
    if (c.inMatch) g.StartMatch();
    // Outside a match the new window pauses the frame below, which hides it, so only the window
    // under test is measured. In a match StartMatch has already closed the frames, leaving the HUD
    // beneath.
    ASSERT_NE(StackUI::Instance()->Show(c.frame, {}, false, !c.inMatch), nullptr) << c.frame;
    g.Frames(120);  // past every pop-in, and the stars of the win screen
    ExpectOnScreen(g, GetParam(), c.frame);
  }
}

std::shared_ptr<LocalLobby> SampleLobby(const std::string& id, const std::string& name, int members, bool password) {
  auto lobby = std::make_shared<LocalLobby>();
  lobby->LobbyID.SetValue(id);
  lobby->LobbyName.SetValue(name);
  lobby->MaxPlayerCount.SetValue(2);
  lobby->HasPassword.SetValue(password);
  // Player 0 is the host, and ids are built from the lobby's, such as a-p0, so that members of
  // different samples do not share one.
  for (int i = 0; i < members; ++i) lobby->AddPlayer(i, std::make_shared<LocalPlayer>(id + "-p" + std::to_string(i), i, i == 0, "Owl00" + std::to_string(i)));
  return lobby;
}

// The lobby screens as full as they get: rows with the longest names shown, a locked lobby, and a
// lobby of two where this player hosts and the other is ready. With AIRHOCKEY_SCREENSHOTS naming
// a folder, each is also pictured there for people to look at.
TEST_P(FrameLayout, TheLobbyScreensFitWithTheirRowsAndMembers) {
  const ScreenShape& shape = GetParam();
  const char* shots = std::getenv("AIRHOCKEY_SCREENSHOTS");
  auto picture = [&](ShapedGame& g, const std::string& what) {
    // Without the variable, or with it empty, this does nothing and the layout checks run just the
    // same.
    if (shots == nullptr || *shots == '\0') return;
    std::filesystem::path file = std::filesystem::path(shots) / (what + "-" + shape.name + ".png");
    EXPECT_TRUE(engine::Renderer2D::Of(*g.app).SavePng(file, shape.width, shape.height)) << file;
  };
  // A real server with no lobbies, so the list's own first answer comes in before the sample rows.
  lobbytest::World world;
  // The address is set before the controller is created, so it is in place by the time the
  // controller first needs it. The world outlives each game that talks to its server.
  auto online = [&](ShapedGame& g) -> LobbyGameManager& {
    services::client::OnlineServices::Of(*g.app).SetServicesAddress(world.server->BaseUrl());
    return LobbyGameManager::Ensure();
  };
  {
    ShapedGame g(shape);
    LobbyGameManager& controller = online(g);
    ASSERT_NE(StackUI::Instance()->Show("LobbiesPopup", {}, false, false), nullptr);
    // The answer comes in real time while the game moves on by frames, so each round does a little
    // of both. After 2000 rounds, two seconds or more, the loop gives up and the ASSERT below
    // reports it.
    for (int i = 0; i < 2000 && controller.LobbyList().QueryState.Value() != LobbyQueryState::Fetched; ++i) {
      g.Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(controller.LobbyList().QueryState.Value(), LobbyQueryState::Fetched);
    ASSERT_EQ(StackUI::Instance()->Current()->TypeName(), "LobbiesPopup") << "no notice over the list";
    g.Frames(30);
    picture(g, "lobbies-none");
    LocalLobbyList::LobbyMap lobbies;
    // One lobby with a free seat, one that is locked and one that is full; the row of W's tries
    // the widest letters.
    for (const auto& lobby : {SampleLobby("a", "Friday night at the neon table", 1, false), SampleLobby("b", "Locked", 1, true),
                              SampleLobby("c", "WWWWWWWWWWWWWWWWWWWWWWWWWWWW", 2, false)}) {
      lobbies.insert({lobby->LobbyID.Value().value_or(""), lobby});
    }
    controller.LobbyList().SetCurrentLobbies(lobbies);
    g.Frames(30);
    ExpectOnScreen(g, shape, "LobbiesPopup with rows");
    picture(g, "lobbies");
  }
  {
    ShapedGame g(shape);
    LobbyGameManager& controller = online(g);
    // The same id is given to player 0 below, which makes that member the local user and host.
    controller.LocalUser().ID.SetValue("me");
    LocalLobby& lobby = controller.LocalLobby();
    lobby.LobbyName.SetValue("Friday night at the neon table");
    lobby.LobbyCode.SetValue("K7QX2M");
    lobby.MaxPlayerCount.SetValue(2);
    lobby.AddPlayer(0, std::make_shared<LocalPlayer>("me", 0, true, "Heron293", EmoteType::None, PlayerStatus::Lobby));
    // The escaped bytes are UTF-8 for a single accented letter, so the name also tries a character
    // outside ASCII.
    lobby.AddPlayer(1, std::make_shared<LocalPlayer>("them", 1, false, "Zo\xC3\xAB the Great Puckmaster of", EmoteType::None,
                                                     PlayerStatus::Ready));
    ASSERT_NE(StackUI::Instance()->Show("InLobbyPopup", {}, false, false), nullptr);
    g.Frames(30);
    ExpectOnScreen(g, shape, "InLobbyPopup with two members");
    picture(g, "in-lobby");
    // The member leaves while the window is open, so this checks the layout after a live change,
    // not a window opened with one player.
    lobby.RemovePlayer(1);
    g.Frames(30);
    ExpectOnScreen(g, shape, "InLobbyPopup waiting");
    picture(g, "in-lobby-waiting");
  }
}

TEST_P(FrameLayout, TheMatchHudStaysOnScreenAndOffTheTable) {
  ShapedGame g(GetParam());
  Settings::SetGameMode(Settings::GameMode::Challenge);  // the level label shows in a challenge only
  StackUI::Instance()->DismissAllFrames();
  // Started by hand because StartMatch would set the mode back to OnePlayer and the level label
  // would not show.
  GameManager::Instance()->StartGame();
  g.Frames(2);
  ExpectOnScreen(g, GetParam(), "HUD");

  engine::Camera* camera = engine::Camera::Main(*g.app);
  ASSERT_NE(camera, nullptr);
  // The table on screen, each board's rails, pockets and corners; the HUD stays off all of them.
  for (const std::string& boardName : GameResource::Instance()->boards) {
    GameLoader& loader = *Game::Instance()->gameLoader;
    // Swaps the board within the running match, which spares a new game for each; the frame after
    // it lets the new board settle before it is measured.
    loader.GenBoard(boardName);
    g.Frames(1);
    ASSERT_TRUE(loader.board) << boardName;
    std::vector<WorldBox> table;
    CollectTable(*loader.board, table);
    ASSERT_FALSE(table.empty()) << boardName;
    for (const char* name : {"Pause", "Coins", "Level", "Score1", "Score2"}) {
      engine::GameObject* o = g.scene().Find(std::string("Canvas/Hud/") + name);
      ASSERT_NE(o, nullptr) << name;
      engine::ScreenRect rect = engine::FrameOf(*o).Screen();
      // A label's box can be much wider than its text, so only the ink counts. InkOf reads nothing
      // but the frame of the visit, which is why a bare one will do.
      if (auto* text = o->GetComponent<engine::Text>()) {
        engine::UIVisit visit;
        visit.frame = engine::FrameOf(*o);
        rect = InkOf(*text, visit);
      }
      // Pieces are compared one at a time, so a HUD item may sit in a gap that a single box around
      // the whole table would cover.
      for (const WorldBox& box : table) {
        engine::ScreenRect piece = OnScreen(*camera, box);
        EXPECT_FALSE(Overlap(rect, piece)) << boardName << ": " << name << " at " << Describe(rect) << " covers the table at "
                                           << Describe(piece);
      }
    }
  }
}

// The whole table of every board, both goals with their pockets and the rails' corners, is in
// view, and the table fills the view along one side.
TEST_P(FrameLayout, TheCameraShowsTheWholeTableOfEveryBoard) {
  ShapedGame g(GetParam());
  g.StartMatch();
  engine::Camera* camera = engine::Camera::Main(*g.app);
  ASSERT_NE(camera, nullptr);
  const ScreenShape& shape = GetParam();
  GameResource* catalogue = GameResource::Instance();
  ASSERT_NE(catalogue, nullptr);
  ASSERT_FALSE(catalogue->boards.empty());
  for (const std::string& name : catalogue->boards) {
    GameLoader& loader = *Game::Instance()->gameLoader;
    loader.GenBoard(name);
    g.Frames(1);
    ASSERT_TRUE(loader.board) << name;
    std::vector<WorldBox> table;
    CollectTable(*loader.board, table);
    ASSERT_FALSE(table.empty()) << name;
    // Starts from a real piece; an empty box at the origin would pull the origin into the result
    // even if no piece reached it.
    WorldBox all = table.front();
    for (const WorldBox& b : table) {
      all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX), std::max(all.maxY, b.maxY)};
    }
    // Fails if the pieces at the upper end were not collected, in which case the fit below would
    // be checked for too small a table.
    EXPECT_GT(all.maxY, 9.0f) << name << ": the goal pockets are part of the table";
    engine::ScreenRect seen = OnScreen(*camera, all);
    engine::ScreenRect screen{0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)};
    EXPECT_TRUE(Inside(seen, screen)) << name << " at " << Describe(seen) << " is cut by the " << shape.width << "x"
                                      << shape.height << " screen";
    // Only the tighter side has to be filled. On 1280x720 a table seen as 300 by 700 gives 0.23
    // and 0.97, and the larger one passes.
    EXPECT_GT(std::max(seen.width / screen.width, seen.height / screen.height), 0.75f) << name << " is lost in the screen";
  }
}

// Without the name function the tests would be told apart by index only.
INSTANTIATE_TEST_SUITE_P(Shapes, FrameLayout, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) { return std::string(info.param.name); });

}  // namespace
