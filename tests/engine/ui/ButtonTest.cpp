#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

using nlohmann::json;

// Stands in for a game popup: handlers the buttons of a template name.
class MenuPanel : public Component {
  ENGINE_COMPONENT(MenuPanel)

 public:
  void Reflect(Reflector& r) override {
    r.Handler("OnePlayer", [this] { calls.push_back("OnePlayer"); });
    r.Handler("Close", [this] { calls.push_back("Close"); });
  }
  std::vector<std::string> calls;
};

// A 1080 × 1920 menu: "Play" (340, 860)-(740, 1060) with a label, "Quit" below it, and a dimmer
// that is hidden until a test shows it over everything.
json MenuTemplate() {
  auto rect = [](json anchor, json size, json pos = json::array({0, 0})) {
    return json{{"type", "RectTransform"}, {"anchorMin", anchor}, {"anchorMax", anchor}, {"sizeDelta", size},
                {"anchoredPosition", pos}};
  };
  json stretch = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
  return {
      {"name", "Menu"},
      {"components", {{{"type", "Canvas"}}, {{"type", "CanvasScaler"}}, {{"type", "MenuPanel"}}}},
      {"children",
       {{{"name", "Buttons"},
         {"components", {stretch}},
         {"children",
          {{{"name", "Play"},
            {"components",
             {rect({0.5, 0.5}, {400, 200}),
              {{"type", "Image"}, {"color", "#3366FF"}},
              {{"type", "Button"},
               {"onClick", {{{"target", "."}, {"component", "MenuPanel"}, {"handler", "OnePlayer"}}}}}}},
            {"children", {{{"name", "Label"}, {"components", {stretch, {{"type", "Text"}, {"text", "Play"}}}}}}}},
           {{"name", "Quit"},
            {"components",
             {rect({0.5, 0.5}, {400, 200}, {0, -300}),
              {{"type", "Image"}},
              // No component named: the first one on the target that has the handler.
              {{"type", "Button"}, {"onClick", {{{"target", "."}, {"handler", "Close"}}}}}}}}}}},
        {{"name", "Dimmer"},
         {"active", false},
         {"components", {stretch, {{"type", "Image"}, {"color", "#00000080"}}}}}}}};
}

class ButtonClicks : public ::testing::Test {
 protected:
  ButtonClicks() {
    RegisterUiComponents(registry);
    registry.Register<MenuPanel>();
    menu = InstantiateFromJson(registry, MenuTemplate(), nullptr, h.scene(), "menu template");
    panel = menu->GetComponent<MenuPanel>();
    play = h.scene().Find("Menu/Buttons/Play")->GetComponent<Button>();
    Selectable::SetClickHook([this](Selectable& s) { hooked.push_back(s.gameObject().Name()); });
    h.Frames(1);
  }
  ~ButtonClicks() override { Selectable::SetClickHook(nullptr); }

  void Press(float x, float y) { uitest::Push(h, AppEventType::PointerDown, x, y); }
  void Move(float x, float y) { uitest::Push(h, AppEventType::PointerMove, x, y); }
  void Release(float x, float y) { uitest::Push(h, AppEventType::PointerUp, x, y); }

  enginetest::HeadlessApp h;
  ComponentRegistry registry;
  GameObject* menu = nullptr;
  MenuPanel* panel = nullptr;
  Button* play = nullptr;
  std::vector<std::string> hooked;
};

TEST_F(ButtonClicks, TapRunsTheHandlerBoundByNameAndTheClickHook) {
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(play, nullptr);
  uitest::Tap(h, 540, 960);  // on the label, which lets the press through to the button
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"OnePlayer"}));
  EXPECT_EQ(hooked, (std::vector<std::string>{"Play"}));
  uitest::Tap(h, 540, 660);
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"OnePlayer", "Close"}));
  EXPECT_EQ(hooked, (std::vector<std::string>{"Play", "Quit"}));
}

TEST_F(ButtonClicks, PressAndReleaseMustBothBeOnTheButton) {
  Press(540, 960);
  Release(100, 100);  // slid off and let go elsewhere
  h.Frames(1);
  Press(100, 100);
  Release(540, 960);  // came in from elsewhere
  h.Frames(1);
  Press(540, 960);
  Release(540, 660);  // onto the other button
  h.Frames(1);
  EXPECT_TRUE(panel->calls.empty());
  EXPECT_TRUE(hooked.empty());

  // Wandering off and back before letting go is still a click, over several frames.
  Press(540, 960);
  h.Frames(1);
  Move(100, 100);
  h.Frames(1);
  Move(700, 1000);
  h.Frames(1);
  Release(700, 1000);
  h.Frames(1);
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"OnePlayer"}));
}

TEST_F(ButtonClicks, CoveredButtonsDoNotFire) {
  GameObject* dimmer = h.scene().Find("Menu/Dimmer");
  dimmer->SetActive(true);
  uitest::Tap(h, 540, 960);
  EXPECT_TRUE(panel->calls.empty());

  // A dimmer that does not take touches covers nothing.
  dimmer->GetComponent<Image>()->raycastTarget = false;
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(panel->calls.size(), 1u);

  // Nor does a canvas drawn above with something under the pointer let it through.
  Canvas& top = uitest::MakeCanvas(h.scene(), "Popup", 5);
  uitest::MakeBox(top.gameObject(), "Sheet", {500, 900}, {10, 10}).AddComponent<Image>();
  uitest::Tap(h, 505, 905);
  EXPECT_EQ(panel->calls.size(), 1u);
  uitest::Tap(h, 600, 1000);  // beside the sheet
  EXPECT_EQ(panel->calls.size(), 2u);
}

TEST_F(ButtonClicks, NotInteractableButtonsShowItAndIgnoreTaps) {
  Image* image = h.scene().Find("Menu/Buttons/Play")->GetComponent<Image>();
  play->interactable = false;
  h.Frames(1);
  EXPECT_EQ(image->Tint(), play->disabledColor);
  uitest::Tap(h, 540, 960);
  EXPECT_TRUE(panel->calls.empty());
  EXPECT_TRUE(hooked.empty());

  play->interactable = true;
  menu->AddComponent<CanvasGroup>().interactable = false;  // a popup locked while it animates
  uitest::Tap(h, 540, 960);
  EXPECT_TRUE(panel->calls.empty());
  menu->GetComponent<CanvasGroup>()->interactable = true;
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(panel->calls.size(), 1u);
}

TEST_F(ButtonClicks, PressedTintWhileHeldOverItAndHoverTintUnderTheMouse) {
  Image* image = h.scene().Find("Menu/Buttons/Play")->GetComponent<Image>();
  EXPECT_EQ(image->Tint(), play->normalColor);
  ASSERT_NE(play->highlightedColor, play->normalColor);
  ASSERT_NE(play->highlightedColor, play->pressedColor);
  Move(540, 960);  // the mouse comes over it without a button down
  h.Frames(1);
  EXPECT_TRUE(play->IsHovered());
  EXPECT_EQ(image->Tint(), play->highlightedColor);
  Move(100, 100);
  h.Frames(1);
  EXPECT_FALSE(play->IsHovered());
  EXPECT_EQ(image->Tint(), play->normalColor);
  // A finger never hovers: it is over the button only while it presses.
  uitest::Push(h, engine::AppEventType::PointerMove, 540, 960, 3);
  h.Frames(1);
  EXPECT_EQ(image->Tint(), play->normalColor);

  Press(540, 960);
  h.Frames(1);
  EXPECT_TRUE(play->IsPressed());
  EXPECT_EQ(image->Tint(), play->pressedColor);
  Move(100, 100);
  h.Frames(1);
  EXPECT_EQ(image->Tint(), play->normalColor);
  Move(540, 960);
  h.Frames(1);
  EXPECT_EQ(image->Tint(), play->pressedColor);
  Release(540, 960);
  h.Frames(1);
  EXPECT_FALSE(play->IsPressed());
  EXPECT_EQ(image->Tint(), play->highlightedColor) << "the mouse is still over it";
  Move(100, 100);
  h.Frames(1);
  EXPECT_EQ(image->Tint(), play->normalColor);
  // The authored colour is never touched by the states.
  EXPECT_EQ(image->color, (Color{0.2f, 0.4f, 1.0f, 1.0f}));
}

TEST_F(ButtonClicks, ListenersFromCodeRunAfterTheAuthoredHandlers) {
  std::vector<std::string> order;
  play->onClick.clear();
  play->onClick.push_back({menu, "MenuPanel", "OnePlayer"});
  int id = play->AddListener([&] { order.push_back("listener:" + std::to_string(panel->calls.size())); });
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(order, (std::vector<std::string>{"listener:1"}));
  play->RemoveListener(id);
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(order.size(), 1u);
  EXPECT_EQ(panel->calls.size(), 2u);
}

TEST_F(ButtonClicks, MissingHandlersAreReportedByNameAndTheRestStillRun) {
  play->onClick.insert(play->onClick.begin(), HandlerBinding{menu, "MenuPanel", "TwoPlayers"});
  play->onClick.insert(play->onClick.begin(), HandlerBinding{menu, "ShopPopup", "Buy"});
  // The named component decides, even when another one on the object has a handler of that name.
  play->onClick.insert(play->onClick.begin(), HandlerBinding{menu, "Canvas", "OnePlayer"});
  LogCapture log;
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(log.Count(LogLevel::Error, "'TwoPlayers'"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "ShopPopup"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "not found on Canvas"), 1);
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"OnePlayer"}));
}

TEST_F(ButtonClicks, ATargetThatWasDestroyedIsReportedNotCalled) {
  GameObject& other = h.scene().CreateObject("Other");
  auto& otherPanel = other.AddComponent<MenuPanel>();
  play->onClick = {HandlerBinding{&other, "MenuPanel", "OnePlayer"}};
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(otherPanel.calls.size(), 1u);
  Destroy(other);
  h.Frames(1);
  LogCapture log;
  uitest::Tap(h, 540, 960);
  EXPECT_EQ(log.Count(LogLevel::Error, "'OnePlayer'"), 1);
  EXPECT_TRUE(panel->calls.empty());  // nothing else stood in for it
}

TEST(ButtonCode, ClickFromCodeFollowsInteractable) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& o = uitest::MakeBox(canvas.gameObject(), "B", {0, 0}, {10, 10});
  o.AddComponent<Image>();
  auto& button = o.AddComponent<Button>();
  int clicks = 0;
  button.AddListener([&] { ++clicks; });
  button.Click();
  button.interactable = false;
  button.Click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
