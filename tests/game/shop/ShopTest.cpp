/*
 * Plays the skin shops through their buttons in a running game scene and checks what is bought,
 * shown and stored. ShopFixture opens one of two popups, finds rows by index and reads their state
 * as text; PuckShop or PaddleShop tells it which popup, skins and events to use, so one typed test
 * runs for both. Tests set prices, coins or ownership in the store, tap, and compare the rows, the
 * balance, the worn skin and the events. The later tests cover scrolling, the coin counter's
 * shake, and a tab bar built from JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../match/MatchTestSupport.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/frames/StackUI.h"
#include "game/frames/TabManager.h"
#include "game/frames/View.h"
#include "game/hud/CoinUI.h"
#include "game/shop/BallItem.h"
#include "game/shop/BallPopup.h"
#include "game/shop/JoystickItem.h"
#include "game/shop/JoystickPopup.h"
#include "game/shop/ShopTab.h"
#include "support/UiTestSupport.h"

namespace {

using gametest::Find;
using gametest::Tap;

// What a player sees on the right of a row: "buy", "use", "used", or several joined by "+".
template <class Row>
std::string StateOf(const Row& row) {
  // The controls are read separately because more than one may show: a skin worn without being
  // owned reads "buy+used". The order of the three calls fixes the order in the text.
  std::string state;
  auto add = [&state](const engine::Ref<engine::GameObject>& control, const char* name) {
    // A control missing from the row counts as hidden, and so does one that is switched off
    // itself. Hidden parents are not looked at.
    if (!control || !control->ActiveSelf()) return;
    state += state.empty() ? name : std::string("+") + name;
  };
  add(row.buyButton, "buy");
  add(row.useButton, "use");
  add(row.used, "used");
  return state.empty() ? "none" : state;
}

// The puck shop and the paddle shop differ only in their records; the tests read them through
// these two descriptions.
struct PuckShop {
  using Popup = BallPopup;
  using Row = BallItem;
  static constexpr const char* kFrame = "BallPopup";
  static constexpr const char* kPurchaseEvent = "buy_ball";
  static constexpr EventKey kUnlock = EventKey::UNLOCK_BALL;
  static constexpr EventKey kUse = EventKey::USE_BALL;
  static std::vector<BallData>& Skins() { return GameResource::Instance()->ballDatas; }
  static const BallData& SkinOf(const Row& row) { return row.ballData; }
  // Returns a marker text when nothing is worn, so that a comparison fails plainly and no null
  // pointer is read.
  static std::string WornId() {
    const BallData* worn = GameResource::Instance()->CurrentBallData();
    return worn != nullptr ? worn->id : std::string("<none>");
  }
};

// Has the same member names as PuckShop, because the fixture and the typed tests reach them
// through their type parameter. A member added to one is needed in the other as soon as a shared
// test uses it.
struct PaddleShop {
  using Popup = JoystickPopup;
  using Row = JoystickItem;
  static constexpr const char* kFrame = "JoystickPopup";
  static constexpr const char* kPurchaseEvent = "buy_joystick";
  static constexpr EventKey kUnlock = EventKey::UNLOCK_JOYSTICK;
  static constexpr EventKey kUse = EventKey::USE_JOYSTICK;
  static std::vector<JoystickData>& Skins() { return GameResource::Instance()->joystickDatas; }
  static const JoystickData& SkinOf(const Row& row) { return row.joystickData; }
  static std::string WornId() {
    const JoystickData* worn = GameResource::Instance()->CurrentJoystickData();
    return worn != nullptr ? worn->id : std::string("<none>");
  }
};

// The game as the player meets it, with one of the two shops opened over the main menu the way
// the menu opens it.
template <class Kind>
struct ShopFixture : ::testing::Test {
  using Row = typename Kind::Row;

  gametest::MatchApp m;

  void Open() {
    ASSERT_NE(StackUI::Instance()->Show<typename Kind::Popup>({}, false, false), nullptr);
    m.Frames(1);
  }
  // Closing removes the frame, unlike covering it with another one, after which At("") still finds
  // it switched off.
  void Close() {
    ASSERT_TRUE(Tap(m, At("Panel/Close")));
    ASSERT_EQ(At(""), nullptr) << "the shop is gone once closed";
  }
  engine::GameObject* At(const std::string& path) {
    return Find(m, std::string("Canvas/") + Kind::kFrame + (path.empty() ? "" : "/" + path));
  }
  View& List() { return *At("Panel/List/Content")->template GetComponent<View>(); }
  // Looks the row up anew on each call, since opening the shop again builds new rows. at() throws
  // on an index past the end, and the cast needs items of this shop's row type.
  Row& RowAt(std::size_t i) { return *dynamic_cast<Row*>(List().Items().at(i).Get()); }
  std::string State(std::size_t i) { return StateOf(RowAt(i)); }
  std::vector<std::string> States() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < List().Items().size(); ++i) out.push_back(State(i));
    return out;
  }
  std::string CoinsShown() { return gametest::TextOf(At("Panel/Coins/Value")); }
  int Purchases() {
    int n = 0;
    for (const auto& e : m.analytics->events) n += e.name == Kind::kPurchaseEvent ? 1 : 0;
    return n;
  }
};

using ShopKinds = ::testing::Types<PuckShop, PaddleShop>;

// Gives the typed tests readable names in the output instead of numbers.
class ShopKindNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, PuckShop> ? "Pucks" : "Paddles";
  }
};

template <class Kind>
struct ShopPurchase : ShopFixture<Kind> {};
TYPED_TEST_SUITE(ShopPurchase, ShopKinds, ShopKindNames);

TYPED_TEST(ShopPurchase, PayingExactlyThePriceLeavesNothingAndWearsTheSkinInPlaceOfTheOldOne) {
  auto& skins = TypeParam::Skins();
  // The price is changed in the catalogue before the shop opens, so the row has it from the start.
  // With 100 coins for a price of 100, the test catches a check that wants more than the price.
  skins[1].cost = 100;
  Settings::SetCoin(100);
  this->Open();
  const std::string starter = skins[0].id;
  ASSERT_EQ(TypeParam::WornId(), starter);
  ASSERT_EQ(this->State(0), "used");
  ASSERT_EQ(this->State(1), "buy");
  ASSERT_EQ(this->CoinsShown(), "100");

  // The log starts after the shop is open, so it holds just what follows from then on. A refusal
  // is listened for too, so a stray one would show in the comparison below.
  gametest::EventLog log({TypeParam::kUnlock, TypeParam::kUse, EventKey::NOT_ENOUGH_COIN});
  ASSERT_TRUE(Tap(this->m, this->RowAt(1).buyButton.Get()));

  EXPECT_EQ(Settings::Coin(), 0);
  EXPECT_EQ(this->CoinsShown(), "0");
  EXPECT_EQ(TypeParam::WornId(), skins[1].id);
  EXPECT_TRUE(skins[1].Unlocked());
  EXPECT_EQ(this->State(1), "used");
  EXPECT_EQ(this->State(0), "use") << "the skin taken off stays owned and can be worn again";
  for (std::size_t i = 2; i < skins.size(); ++i) EXPECT_EQ(this->State(i), "buy") << "row " << i;
  // The order matters: the skin is announced as owned before it is announced as worn.
  EXPECT_EQ(log.Keys(), (std::vector<EventKey>{TypeParam::kUnlock, TypeParam::kUse}));

  ASSERT_EQ(this->Purchases(), 1);
  const auto& event = this->m.analytics->events.back();
  EXPECT_EQ(event.name, TypeParam::kPurchaseEvent);
  ASSERT_EQ(event.params.size(), 1u);
  EXPECT_EQ(event.params[0].first, "id");
  EXPECT_EQ(std::get<std::string>(event.params[0].second), skins[1].id);

  // Bought is bought: the next visit reads the same from the store.
  this->Close();
  this->Open();
  EXPECT_EQ(this->State(0), "use");
  EXPECT_EQ(this->State(1), "used");
}

TYPED_TEST(ShopPurchase, OneCoinShortChangesNothingAndIsRefusedOnce) {
  auto& skins = TypeParam::Skins();
  skins[1].cost = 100;
  Settings::SetCoin(99);
  this->Open();
  const std::vector<std::string> before = this->States();

  gametest::EventLog log(
      {EventKey::NOT_ENOUGH_COIN, EventKey::OnCoinChanged, TypeParam::kUnlock, TypeParam::kUse});
  ASSERT_TRUE(Tap(this->m, this->RowAt(1).buyButton.Get()));

  // OnCoinChanged is among the keys listened for and absent here, so a refusal does not announce a
  // change of the balance.
  EXPECT_EQ(log.Keys(), std::vector<EventKey>{EventKey::NOT_ENOUGH_COIN});
  EXPECT_EQ(Settings::Coin(), 99);
  EXPECT_EQ(this->CoinsShown(), "99");
  EXPECT_FALSE(skins[1].Unlocked());
  EXPECT_EQ(TypeParam::WornId(), skins[0].id);
  EXPECT_EQ(this->States(), before);
  EXPECT_EQ(this->Purchases(), 0) << "a refused purchase reports nothing";
}

TYPED_TEST(ShopPurchase, BuyButtonsShowWhatThePurseCanPayAndFollowEveryChangeOfCoins) {
  auto& skins = TypeParam::Skins();
  skins[1].cost = 100;
  skins[2].cost = 150;
  Settings::SetCoin(120);
  this->Open();
  // A missing image is reported and gives a clear colour, so the test goes on without reading
  // through an empty ref.
  auto face = [&](std::size_t i) {
    auto& row = this->RowAt(i);
    EXPECT_TRUE(row.buyImage) << "row " << i;
    return row.buyImage ? row.buyImage->color : engine::Color::Clear();
  };
  const engine::Color payable = this->RowAt(1).affordableColor, shortOf = this->RowAt(1).shortColor;
  ASSERT_NE(payable, shortOf) << "the two states look different";
  auto coinSounds = [&] {
    // Counts over the whole recording, so the numbers in the steps below are totals and not new
    // sounds.
    int n = 0;
    for (const auto& p : engine::AudioSystem::Of(*this->m.app).Recorder()->Plays()) n += p.clip == "coin" ? 1 : 0;
    return n;
  };

  struct Step {
    std::function<void()> act;
    bool row1, row2;  // affordable afterwards
    int coinSounds;
  };
  // With prices 100 and 150, 120 coins pay for row 1 alone, 160 pay for both, and after paying 100
  // the 60 left are short of row 2. The last tap is refused, so the sound total stays 1.
  const std::vector<Step> steps{
      {[] {}, true, false, 0},
      {[] { Settings::AddCoin(40); }, true, true, 0},  // won elsewhere: the dearer row lights up
      {[&] { ASSERT_TRUE(Tap(this->m, this->RowAt(1).buyButton.Get())); }, true, false, 1},  // 60 left
      {[&] { ASSERT_TRUE(Tap(this->m, this->RowAt(2).buyButton.Get())); }, true, false, 1},  // refused
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    // An ASSERT inside act leaves only that function, so after a failed tap the checks below still
    // run.
    steps[i].act();
    EXPECT_EQ(this->RowAt(2).Affordable(), steps[i].row2);
    EXPECT_EQ(face(2), steps[i].row2 ? payable : shortOf);
    // Once row 1 is bought its buy colour no longer matters, so the row1 values of the last two
    // steps are not read.
    if (!skins[1].Unlocked()) {
      EXPECT_EQ(face(1), steps[i].row1 ? payable : shortOf);
    }
    EXPECT_EQ(coinSounds(), steps[i].coinSounds) << "coins paid, and only then, ring the purse";
  }
}

TYPED_TEST(ShopPurchase, UsingAnOwnedSkinSwapsTheRowsAndCostsNothing) {
  auto& skins = TypeParam::Skins();
  skins[2].SetUnlocked(true);
  Settings::SetCoin(10);
  this->Open();
  ASSERT_EQ(this->State(2), "use");

  ASSERT_TRUE(Tap(this->m, this->RowAt(2).useButton.Get()));
  EXPECT_EQ(TypeParam::WornId(), skins[2].id);
  EXPECT_EQ(this->State(2), "used");
  EXPECT_EQ(this->State(0), "use");
  EXPECT_EQ(Settings::Coin(), 10);
  EXPECT_EQ(this->Purchases(), 0);

  // A skin put on from outside the shop (the match's own code) is seen by every row at once.
  skins[0].Use();
  // The shop stays open here, so the rows must follow the call itself and not wait to be rebuilt.
  EXPECT_EQ(this->State(0), "used");
  EXPECT_EQ(this->State(2), "use");
}

template <class Kind>
struct ShopRows : ShopFixture<Kind> {};
TYPED_TEST_SUITE(ShopRows, ShopKinds, ShopKindNames);

TYPED_TEST(ShopRows, EachRowShowsTheStateTheStoreHolds) {
  struct Case {
    const char* what;
    int32_t cost;
    bool ownedFlag;
    bool worn;
    const char* expected;
  };
  // A price of 0 counts as owned even without the stored flag, while at 60 the flag decides. Being
  // worn is a separate matter, so the last case shows both the buy button and the marker.
  const Case cases[] = {
      {"free, not worn", 0, false, false, "use"},
      {"free, worn", 0, false, true, "used"},
      {"for sale", 60, false, false, "buy"},
      {"bought, not worn", 60, true, false, "use"},
      {"bought and worn", 60, true, true, "used"},
      {"worn without being owned", 60, false, true, "buy+used"},
  };
  auto& skins = TypeParam::Skins();
  // skins[0] gives a reference type, which cannot stand before ::, so the reference is stripped to
  // reach the static key.
  const std::string usedKey = std::remove_reference_t<decltype(skins[0])>::USED_KEY();
  for (const Case& c : cases) {
    skins[3].cost = c.cost;
    skins[3].SetUnlocked(c.ownedFlag);
    // Written straight to the store and not through Use(), while the shop is closed, so the rows
    // have to learn it from the store when they are built.
    IPlayerPrefs::SetString(usedKey, c.worn ? skins[3].id : skins[0].id);
    this->Open();
    EXPECT_EQ(this->State(3), c.expected) << c.what;
    EXPECT_EQ(this->RowAt(3).cost->text, std::to_string(c.cost)) << c.what;
    for (std::size_t i = 0; i < skins.size(); ++i) {
      if (skins[i].cost == 0) {
        EXPECT_EQ(this->State(i).find("buy"), std::string::npos) << c.what << ": free row " << i;
      }
    }
    this->Close();
  }
}

TYPED_TEST(ShopRows, ASkinWornWithoutBeingOwnedCanStillBeBought) {
  auto& skins = TypeParam::Skins();
  // Use() does not ask whether the skin is owned, which is how a worn skin can still be for sale.
  skins[4].Use();
  Settings::SetCoin(skins[4].cost);
  this->Open();
  ASSERT_EQ(this->State(4), "buy+used");

  ASSERT_TRUE(Tap(this->m, this->RowAt(4).buyButton.Get())) << "the buy button is not hidden behind the marker";
  EXPECT_EQ(this->State(4), "used");
  EXPECT_EQ(Settings::Coin(), 0);
  EXPECT_EQ(this->Purchases(), 1);
}

TYPED_TEST(ShopRows, ReopeningRebuildsOneRowPerSkinInCatalogueOrder) {
  const auto& skins = TypeParam::Skins();
  this->Open();
  this->Close();
  this->Open();
  // Hidden under another frame and shown again: the list is built afresh, not added to.
  StackUI::Instance()->Show(std::string(TypeParam::kFrame) == "BallPopup" ? "JoystickPopup" : "BallPopup");
  this->m.Frames(1);
  // Covered by another frame the shop is hidden but still exists, so this path differs from the
  // close and reopen above.
  ASSERT_FALSE(this->At("")->ActiveSelf());
  StackUI::Instance()->Pop();
  this->m.Frames(1);
  ASSERT_TRUE(this->At("")->ActiveSelf());

  const auto& items = this->List().Items();
  ASSERT_EQ(items.size(), skins.size());
  const engine::Transform& content = this->At("Panel/List/Content")->transform();
  // The children are counted as well as Items(), since an old row could be dropped from the list
  // and still hang under the content.
  ASSERT_EQ(content.ChildCount(), skins.size()) << "the rows of earlier visits are gone";
  for (std::size_t i = 0; i < skins.size(); ++i) {
    auto& row = this->RowAt(i);
    EXPECT_EQ(row.index, static_cast<int32_t>(i));
    EXPECT_EQ(TypeParam::SkinOf(row).id, skins[i].id);
    EXPECT_EQ(&content.Child(i).gameObject(), &row.gameObject()) << "rows stand in catalogue order";
    EXPECT_TRUE(row.gameObject().ActiveSelf());
    EXPECT_GE(row.template GetComponent<engine::RectTransform>()->Size().y, 220.0f);
    for (const auto* button : {row.buyButton.Get(), row.useButton.Get()}) {
      ASSERT_NE(button, nullptr);
      EXPECT_GE(button->template GetComponent<engine::RectTransform>()->Size().y, 150.0f);
    }
  }
}

using ShopPucks = ShopFixture<PuckShop>;
using ShopPaddles = ShopFixture<PaddleShop>;

TEST_F(ShopPucks, EachRowShowsItsPuckAtTheSpritesOwnSize) {
  auto& skins = PuckShop::Skins();
  // A larger picture than the pucks' 128 pixels, so the row must take the sprite's own size.
  skins[1].icon = "sprites/Paddle_Crimson";
  Open();
  for (std::size_t i = 0; i < skins.size(); ++i) {
    const engine::Image& icon = *RowAt(i).icon;
    // Row 1 carries the swapped picture of 160 pixels and the others stay at 128, so one fixed
    // size for the icons would fail.
    const float side = i == 1 ? 160.0f : 128.0f;
    EXPECT_EQ(icon.sprite, skins[i].icon) << "row " << i;
    EXPECT_EQ(icon.rectTransform()->Size(), (engine::Vector2{side, side})) << "row " << i;
  }
}

TEST_F(ShopPaddles, EachRowPreviewsItsPaddleThroughTheSharedTemplate) {
  Open();
  const auto& skins = PaddleShop::Skins();
  for (std::size_t i = 0; i < skins.size(); ++i) {
    const engine::Transform& holder = *RowAt(i).parent;
    // Exactly one child, so a preview added twice would fail. The name is the same in each row
    // because it comes from the template; the sprite is what is compared with the skin.
    ASSERT_EQ(holder.ChildCount(), 1u) << "row " << i;
    const engine::GameObject& preview = holder.Child(0).gameObject();
    EXPECT_EQ(preview.Name(), "PaddleIcon");
    const auto* image = preview.GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite, skins[i].sprite) << "row " << i;
  }
}

TEST_F(ShopPucks, TheLastRowIsReachedByDraggingTheListUp) {
  // Plenty of coins, so a press passed on to a buy button during the drag could really buy
  // something and be noticed.
  Settings::SetCoin(100000);
  Open();
  BallItem& last = RowAt(List().Items().size() - 1);
  ASSERT_FALSE(gametest::Reachable(*m.app, *last.buyButton)) << "the list is longer than its window";

  engine::Vector2 from = gametest::ScreenCentre(*At("Panel/List"));
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerDown, 3, from.x, from.y));
  m.Frames(1);
  // 20 moves of 60 make 1200, the same offset at which the pointer is released below. A frame runs
  // after each move, so the list sees a steady drag and not one jump.
  for (int step = 1; step <= 20; ++step) {
    m.app->QueueEvent(
        engine::AppEvent::Pointer(engine::AppEventType::PointerMove, 3, from.x, from.y + 60.0f * static_cast<float>(step)));
    m.Frames(1);
  }
  m.app->QueueEvent(engine::AppEvent::Pointer(engine::AppEventType::PointerUp, 3, from.x, from.y + 1200.0f));
  m.Frames(1);
  // Buying also puts the skin on, so an accidental purchase would take the marker from row 0.
  EXPECT_TRUE(RowAt(0).used->ActiveSelf()) << "the drag bought nothing on its way";
  EXPECT_EQ(Settings::Coin(), 100000);

  ASSERT_TRUE(Tap(m, last.buyButton.Get()));
  EXPECT_EQ(StateOf(last), "used");
  EXPECT_EQ(Settings::Coin(), 100000 - PuckShop::Skins().back().cost);
}

// The coin counter at the top of the puck shop.
struct ShopCoinCounter : ShopFixture<PuckShop> {
  engine::Transform& Counter() { return At("Panel/Coins")->transform(); }
  // Runs `frames` frames and returns how far the counter strayed from `rest` meanwhile.
  float Watch(int frames, engine::Vector3 rest) {
    float farthest = 0.0f;
    for (int i = 0; i < frames; ++i) {
      m.Frames(1);
      // Keeps the largest distance, because a shaking counter may be passing its rest position in
      // the very frame that is looked at.
      farthest = std::max(farthest, (Counter().LocalPosition() - rest).Magnitude());
    }
    return farthest;
  }
  void Refuse() {
    Settings::SetCoin(RowAt(1).ballData.cost - 1);
    ASSERT_TRUE(Tap(m, RowAt(1).buyButton.Get(), 0));
  }
};

TEST_F(ShopCoinCounter, ShowsTheStoredBalanceOnEveryChange) {
  Settings::SetCoin(12);
  Open();
  EXPECT_EQ(CoinsShown(), "12");
  Settings::AddCoin(30);
  EXPECT_EQ(CoinsShown(), "42");
  // The store is the truth, not what the event carries.
  EventDispatcher::Instance().Dispatch(EventKey::OnCoinChanged, int32_t{999});
  EXPECT_EQ(CoinsShown(), "42");

  // Hidden beneath another frame it stops listening, and shows the balance again when back.
  StackUI::Instance()->Show<JoystickPopup>({}, false, true);
  m.Frames(1);
  Settings::SpendCoin(40);
  StackUI::Instance()->Pop();
  m.Frames(1);
  EXPECT_EQ(CoinsShown(), "2");
}

TEST_F(ShopCoinCounter, ARefusedPurchaseShakesItAndItComesBackExactly) {
  Open();
  const engine::Vector3 rest = Counter().LocalPosition();
  Refuse();
  EXPECT_GT(Watch(10, rest), 3.0f) << "it shakes";
  Watch(30, rest);
  // Compared exactly, so the shake has to put the counter back and may not leave it merely close.
  EXPECT_EQ(Counter().LocalPosition(), rest) << "half a second later it is back where it was";

  // A second refusal in the middle of a shake still ends where the counter rests.
  Refuse();
  m.Frames(12);
  // After 12 frames the counter may be off its place. A new shake that took that position as its
  // rest would end there, so the true one has to be kept.
  Refuse();
  EXPECT_GT(Watch(6, rest), 3.0f);
  Watch(40, rest);
  EXPECT_EQ(Counter().LocalPosition(), rest);
}

TEST_F(ShopCoinCounter, HiddenInTheMiddleOfAShakeItComesBackAtRest) {
  Open();
  const engine::Vector3 rest = Counter().LocalPosition();
  Refuse();
  m.Frames(8);
  // Makes sure the counter is really displaced when it is hidden; otherwise the test would prove
  // nothing.
  ASSERT_NE(Counter().LocalPosition(), rest);
  StackUI::Instance()->Show<JoystickPopup>({}, false, true);
  m.Frames(2);
  StackUI::Instance()->Pop();
  m.Frames(1);
  EXPECT_EQ(Counter().LocalPosition(), rest);
  // A place wrongly remembered while hidden might show only after another full shake, so one is
  // run to its end.
  Refuse();
  Watch(40, rest);
  EXPECT_EQ(Counter().LocalPosition(), rest) << "the place it remembers is still its place at rest";
}

// A tab bar of three tabs laid over the screen, as a screen would author one.
class TabBar {
 public:
  TabBar(gametest::MatchApp& m, const char* preset) : m_(m) {
    nlohmann::json manager = {{"type", "TabManager"}, {"tabs", {"Store", "Character", "Extra"}}};
    // The key is left out when there is no preset, so the manager has to choose by itself, and it
    // takes the first tab.
    if (preset != nullptr) manager["currentTab"] = preset;
    nlohmann::json doc = {
        {"name", "TabBar"},
        {"components",
         {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}, manager}},
        {"children",
         {Tab("Store", "store", 40), Tab("Character", "character", 380), Tab("Extra", "extra", 720),
          Panel("Store", "StoreTabView"), Panel("Character", "CharacterTabView"), Panel("Extra", "StoreTabView")}}};
    engine::GameObject* made =
        engine::InstantiateFromJson(engine::ComponentRegistry::Of(*m.app), doc, &Find(m, "Canvas")->transform(), m.scene(), "tab bar");
    if (made != nullptr) manager_ = made->GetComponent<TabManager>();
    m.Frames(1);
  }

  TabManager& Manager() { return *manager_; }
  engine::GameObject* At(const std::string& path) { return Find(m_, "Canvas/TabBar/" + path); }
  // The open panels, by tab name.
  std::string Open() {
    std::string open;
    for (const char* name : {"Store", "Character", "Extra"}) {
      // Joins the names of open panels, so two panels open at once read "Store+Character" and fail
      // a comparison with one name.
      if (At(std::string(name) + "Panel")->ActiveSelf()) open += open.empty() ? name : std::string("+") + name;
    }
    return open.empty() ? "none" : open;
  }
  engine::Color Colour(const char* tab) { return At(tab)->GetComponent<engine::Image>()->color; }

  static engine::Color Hex(const char* text) {
    engine::Color c;
    engine::Color::FromHex(text, c);
    return c;
  }
  // These repeat the colour texts used in Tab() and have to change together with them.
  static inline const engine::Color kActive = Hex("#00E5FF");
  static inline const engine::Color kDisabled = Hex("#151B45");
  static inline const engine::Color kAuthored = Hex("#2A3170");

 private:
  // x is the left edge from the top left corner. Buttons 300 wide at 40, 380 and 720 leave gaps of
  // 40 and do not overlap, so a tap meets one button. The click is sent by name to the ShopTab on
  // the same object.
  static nlohmann::json Tab(const char* name, const char* id, float x) {
    return {{"name", name},
            {"components",
             {{{"type", "RectTransform"},
               {"anchorMin", {0, 1}},
               {"anchorMax", {0, 1}},
               {"pivot", {0, 1}},
               {"sizeDelta", {300, 150}},
               {"anchoredPosition", {x, -40}}},
              {{"type", "Image"}, {"color", "#2A3170"}},
              {{"type", "Button"}, {"onClick", {{{"target", name}, {"component", "ShopTab"}, {"handler", "OnClick"}}}}},
              {{"type", "ShopTab"},
               {"id", id},
               {"tabView", std::string(name) + "Panel"},
               {"tabButton", name},
               {"activeColor", "#00E5FF"},
               {"disableColor", "#151B45"}}}}};
  }
  static nlohmann::json Panel(const char* name, const char* type) {
    return {{"name", std::string(name) + "Panel"}, {"components", {{{"type", "RectTransform"}}, {{"type", type}}}}};
  }

  // Held by reference, so the app has to outlive the bar; the tests declare m first.
  gametest::MatchApp& m_;
  engine::Ref<TabManager> manager_;
};

TEST(ShopTabs, OpenThePresetTabRatherThanTheFirst) {
  struct Case {
    const char* preset;
    const char* open;
  };
  for (const Case& c : {Case{nullptr, "Store"}, Case{"Character", "Character"}, Case{"Extra", "Extra"}}) {
    const char* what = c.preset != nullptr ? c.preset : "no preset";
    gametest::MatchApp m;
    TabBar bar(m, c.preset);
    ASSERT_EQ(bar.Open(), c.open) << what;
    EXPECT_EQ(bar.Manager().currentTab->gameObject().Name(), c.open) << what;
    EXPECT_EQ(bar.Colour(c.open), TabBar::kActive) << what;
    for (const char* other : {"Store", "Character", "Extra"}) {
      // Tabs that were only hidden at the start keep their authored look.
      if (std::string(other) != c.open) {
        EXPECT_EQ(bar.Colour(other), TabBar::kAuthored) << what << ": " << other;
      }
    }
  }
}

TEST(ShopTabs, ATabButtonOpensItsPanelAndClosesTheOpenOne) {
  gametest::MatchApp m;
  TabBar bar(m, "Character");
  ASSERT_TRUE(Tap(m, bar.At("Store")));
  EXPECT_EQ(bar.Open(), "Store");
  EXPECT_EQ(bar.Colour("Store"), TabBar::kActive);
  EXPECT_EQ(bar.Colour("Character"), TabBar::kDisabled);

  ASSERT_TRUE(Tap(m, bar.At("Extra")));
  EXPECT_EQ(bar.Open(), "Extra");
  EXPECT_EQ(bar.Manager().currentTab->id, "extra");
  EXPECT_EQ(bar.Colour("Store"), TabBar::kDisabled);
}

TEST(ShopTabs, AnUnknownIdLeavesEveryPanelClosed) {
  gametest::MatchApp m;
  TabBar bar(m, "Character");
  // The open tab is closed even though no tab has the new id, and currentTab becomes empty, so
  // code reading it has to allow for that.
  bar.Manager().OpenTab("settings");
  EXPECT_EQ(bar.Open(), "none");
  EXPECT_FALSE(bar.Manager().currentTab);
  EXPECT_EQ(bar.Colour("Character"), TabBar::kDisabled);
  ASSERT_TRUE(Tap(m, bar.At("Character")));
  EXPECT_EQ(bar.Open(), "Character") << "the bar still works afterwards";
}

}  // namespace
