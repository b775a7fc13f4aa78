/*
 * Builds a small settings screen from JSON and drives its toggles by taps and by code. The
 * template goes through a component registry, which turns type names into components and binds
 * each toggle's graphic, group and handlers. A change of value then shows in three places: the
 * toggle itself, its check image, and the listeners or named handlers that record what they hear.
 * The tests compare these three, first for a toggle on its own and then for two that share a
 * group.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

using nlohmann::json;

// Stands at the root of the template and records what the Sound toggle sends. One handler takes
// the new value and the other takes nothing, so both kinds of binding are covered. The handlers
// capture `this`, so they are usable only while the panel lives.
class SettingsPanel : public Component {
  ENGINE_COMPONENT(SettingsPanel)

 public:
  void Reflect(Reflector& r) override {
    r.Handler("SetSound", [this](bool on) { sound.push_back(on); });
    r.Handler("Changed", [this] { ++changed; });
  }
  // Keeps the values in order of arrival, so a missing, repeated or swapped call shows up in a
  // comparison.
  std::vector<bool> sound;
  int changed = 0;
};

// Three toggles across the middle of a 1080 × 1920 screen, 200 wide and 100 apart: Sound on
// its own (bound from data), Easy and Hard in a group.
json SettingsTemplate() {
  // Anchors and pivot are all at the bottom left, so `x` is the left edge. Box(100) covers 100 to
  // 300 across and 900 to 1100 up, which puts its centre at (200, 1000), where the tests tap.
  auto box = [](float x) {
    return json{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}},
                {"sizeDelta", {200, 200}}, {"anchoredPosition", {x, 900}}};
  };
  // Stretched over its parent and 40 units smaller each way: 200 - 40 gives a check 160 units wide
  // and high.
  json check = {{"name", "Check"},
                {"components", {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}},
                                 {"sizeDelta", {-40, -40}}},
                                {{"type", "Image"}, {"color", "#FFFFFF"}}}}};
  // Paths in the template start from its root: "." is the Settings object with the panel and the
  // group, and "Sound/Check" is the check below Sound. Each toggle needs its own path because all
  // three reuse the name Check.
  return {{"name", "Settings"},
          {"components", {{{"type", "Canvas"}}, {{"type", "SettingsPanel"}}, {{"type", "ToggleGroup"}}}},
          {"children",
           {{{"name", "Sound"},
             {"components",
              {box(100),
               {{"type", "Image"}},
               {{"type", "Toggle"},
                {"graphic", "Sound/Check"},
                {"onValueChanged",
                 {{{"target", "."}, {"component", "SettingsPanel"}, {"handler", "SetSound"}},
                  {{"target", "."}, {"component", "SettingsPanel"}, {"handler", "Changed"}}}}}}},
             {"children", {check}}},
            {{"name", "Easy"},
             {"components",
              {box(400), {{"type", "Image"}}, {{"type", "Toggle"}, {"isOn", true}, {"group", "."}, {"graphic", "Easy/Check"}}}},
             {"children", {check}}},
            {{"name", "Hard"},
             {"components", {box(700), {{"type", "Image"}}, {{"type", "Toggle"}, {"group", "."}, {"graphic", "Hard/Check"}}}},
             {"children", {check}}}}}};
}

class ToggleValues : public ::testing::Test {
 protected:
  ToggleValues() {
    // Types must be registered before the template is instantiated, since it refers to them by
    // name only.
    RegisterUiComponents(registry);
    registry.Register<SettingsPanel>();
    root = InstantiateFromJson(registry, SettingsTemplate(), nullptr, h.scene(), "settings template");
    panel = root->GetComponent<SettingsPanel>();
    sound = Find("Sound");
    easy = Find("Easy");
    hard = Find("Hard");
    h.Frames(1);
  }
  // The name must be that of a child in the template, because the result of the lookup is used
  // without a check.
  Toggle* Find(const char* name) { return root->transform().Find(name)->gameObject().GetComponent<Toggle>(); }
  // Reads the image's enabled flag, so the toggle must have a graphic bound.
  static bool CheckShown(Toggle* t) { return t->graphic->Enabled(); }

  enginetest::HeadlessApp h;
  ComponentRegistry registry;
  GameObject* root = nullptr;
  SettingsPanel* panel = nullptr;
  Toggle* sound = nullptr;
  Toggle* easy = nullptr;
  Toggle* hard = nullptr;
};

TEST_F(ToggleValues, ClicksFlipTheValueAndReachBoolHandlersByName) {
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->IsOn());
  EXPECT_FALSE(CheckShown(sound));
  uitest::Tap(h, 200, 1000);
  EXPECT_TRUE(sound->IsOn());
  EXPECT_TRUE(CheckShown(sound));
  uitest::Tap(h, 200, 1000);
  EXPECT_FALSE(sound->IsOn());
  EXPECT_FALSE(CheckShown(sound));
  EXPECT_EQ(panel->sound, (std::vector<bool>{true, false}));
  EXPECT_EQ(panel->changed, 2);  // a handler that takes no value is called as well
}

TEST_F(ToggleValues, CodeChangesNotifyOnlyWhenAskedAndOnlyOnChange) {
  std::vector<bool> heard;
  sound->AddListener([&](bool on) { heard.push_back(on); });
  // Turns the toggle on and shows its check without telling anyone. SetIsOn(true) then finds
  // nothing to change, so the `false` that follows is the first and only value heard, both by the
  // listener and by the handler bound from data.
  sound->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(CheckShown(sound));
  sound->SetIsOn(true);  // no change
  sound->SetIsOn(false);
  EXPECT_EQ(heard, (std::vector<bool>{false}));
  EXPECT_EQ(panel->sound, (std::vector<bool>{false}));
}

TEST_F(ToggleValues, AGroupKeepsExactlyOneOn) {
  std::vector<std::string> heard;
  easy->AddListener([&](bool on) { heard.push_back(std::string("easy:") + (on ? "on" : "off")); });
  hard->AddListener([&](bool on) { heard.push_back(std::string("hard:") + (on ? "on" : "off")); });
  EXPECT_TRUE(easy->IsOn());
  EXPECT_TRUE(CheckShown(easy));
  EXPECT_FALSE(CheckShown(hard));

  // Hard covers 700 to 900 across, so this is its centre. Both listeners write to one list, which
  // also fixes the order: the old toggle reports off before the new one reports on.
  uitest::Tap(h, 800, 1000);
  EXPECT_FALSE(easy->IsOn());
  EXPECT_TRUE(hard->IsOn());
  EXPECT_FALSE(CheckShown(easy));
  EXPECT_TRUE(CheckShown(hard));
  EXPECT_EQ(heard, (std::vector<std::string>{"easy:off", "hard:on"}));

  uitest::Tap(h, 800, 1000);  // the one that is on stays on
  EXPECT_TRUE(hard->IsOn());
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(root->GetComponent<ToggleGroup>()->FirstActiveToggle(), hard);

  // With this set, tapping the toggle that is on turns it off, and the group may be left with none
  // on.
  root->GetComponent<ToggleGroup>()->allowSwitchOff = true;
  uitest::Tap(h, 800, 1000);
  EXPECT_FALSE(hard->IsOn());
  EXPECT_FALSE(root->GetComponent<ToggleGroup>()->AnyTogglesOn());
}

TEST_F(ToggleValues, LeavingTheGroupFreesAToggle) {
  // Once outside the group, Hard can go on without switching Easy off, and the group's list keeps
  // Easy alone.
  hard->SetGroup(nullptr);
  uitest::Tap(h, 800, 1000);
  EXPECT_TRUE(hard->IsOn());
  EXPECT_TRUE(easy->IsOn());
  EXPECT_EQ(root->GetComponent<ToggleGroup>()->Toggles(), (std::vector<Toggle*>{easy}));
}

}  // namespace
}  // namespace engine
