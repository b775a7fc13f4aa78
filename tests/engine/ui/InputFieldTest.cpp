/*
 * Drives an InputField the way a player would, through queued touch, text and key events, and
 * checks what it stores, shows and reports. The fixture builds a small lobby from JSON, whose
 * event entries lead the field's changes to a recording panel by handler name. Events wait in a
 * fake backend until a Step polls them, so the helpers that tap, type or press a key queue their
 * events and then step one frame. The backend also records when text entry opens and closes, and
 * supplies a clock that moves without real waiting.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

using nlohmann::json;

// A headless machine that remembers whether text entry (the phone keyboard) is open.
class KeyboardBackend final : public Backend {
 public:
  bool IsHeadless() const override { return true; }
  bool Initialize() override { return true; }
  // Hands over the whole queue in arrival order, so a press and release queued together reach the
  // application in the same frame.
  void PollEvents(std::vector<AppEvent>& out) override {
    while (!queued.empty()) {
      out.push_back(queued.front());
      queued.pop_front();
    }
  }
  double Now() override { return clock; }
  // Jumps to the requested time instead of sleeping, and max keeps the clock from running
  // backwards. Tests that depend on time are therefore quick and repeatable.
  void WaitUntil(double time) override { clock = std::max(clock, time); }
  int Width() const override { return 1080; }
  int Height() const override { return 1920; }
  void StartTextInput() override {
    ++starts;
    open = true;
  }
  void StopTextInput() override {
    ++stops;
    open = false;
  }

  std::deque<AppEvent> queued;
  double clock = 0.0;
  // Counted apart from open, so that a second, needless start or stop would show up even though
  // the flag stays the same.
  int starts = 0;
  int stops = 0;
  bool open = false;
};

class LobbyPanel : public Component {
  ENGINE_COMPONENT(LobbyPanel)

 public:
  // The names given here are what the template's onValueChanged and onEndEdit entries refer to;
  // renaming one means changing the JSON too. The handlers capture this, so they are good only
  // while the panel lives.
  void Reflect(Reflector& r) override {
    r.Handler("NameTyped", [this](const std::string& text) { typed.push_back(text); });
    r.Handler("NameEntered", [this](const std::string& text) { entered.push_back(text); });
  }
  std::vector<std::string> typed;
  std::vector<std::string> entered;
};

// A name field (340, 860)-(740, 1060) with its text and placeholder filling it.
json LobbyTemplate() {
  // Anchors at opposite corners with no size difference make a child cover its parent exactly.
  // Both the text and the placeholder reuse this.
  json fill = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
  // Paths in this document start at the root, not at the component holding them: the field sits on
  // Name yet refers to its child as Name/Text, and "." reaches the LobbyPanel on the root.
  return {{"name", "Lobby"},
          {"components", {{{"type", "Canvas"}}, {{"type", "LobbyPanel"}}}},
          {"children",
           {{{"name", "Name"},
             {"components",
              {{{"type", "RectTransform"}, {"sizeDelta", {400, 200}}},
               {{"type", "Image"}},
               {{"type", "InputField"},
                {"textComponent", "Name/Text"},
                {"placeholder", "Name/Placeholder"},
                {"characterLimit", 5},
                {"onValueChanged", {{{"target", "."}, {"component", "LobbyPanel"}, {"handler", "NameTyped"}}}},
                {"onEndEdit", {{{"target", "."}, {"component", "LobbyPanel"}, {"handler", "NameEntered"}}}}}}},
             {"children",
              {{{"name", "Text"}, {"components", {fill, {{"type", "Text"}}}}},
               {{"name", "Placeholder"}, {"components", {fill, {{"type", "Text"}, {"text", "Your name"}}}}}}}}}}};
}

class InputFieldTyping : public ::testing::Test {
 protected:
  InputFieldTyping() {
    auto owned = std::make_unique<KeyboardBackend>();
    // The raw pointer has to be taken before the move, since owned is empty afterwards. The
    // application owns the backend, so keyboard stays valid as long as app does.
    keyboard = owned.get();
    app = std::make_unique<Application>(std::move(owned), 1);
    RegisterUiComponents(registry);
    // Both registrations must come before the template is instantiated, because it names
    // LobbyPanel as well as the UI components.
    registry.Register<LobbyPanel>();
    root = InstantiateFromJson(registry, LobbyTemplate(), nullptr, engine::SceneManager::Of(*app).Active(), "lobby template");
    panel = root->GetComponent<LobbyPanel>();
    field = root->transform().Find("Name")->gameObject().GetComponent<InputField>();
    text = root->transform().Find("Name/Text")->gameObject().GetComponent<Text>();
    placeholder = root->transform().Find("Name/Placeholder")->gameObject().GetComponent<Text>();
    // One frame runs before a test sends its first input.
    app->Step();
  }

  void Send(AppEvent e) { keyboard->queued.push_back(std::move(e)); }
  // Press and release arrive in one frame. The usual target (540, 960) is the middle of the 1080 ×
  // 1920 screen and of the field; (100, 100) lies outside the field.
  void Tap(float x, float y) {
    Send(AppEvent::Pointer(AppEventType::PointerDown, 0, x, y));
    Send(AppEvent::Pointer(AppEventType::PointerUp, 0, x, y));
    app->Step();
  }
  // The string travels as a single event however long it is, so the field reports at most one
  // change per call.
  void Type(const std::string& s) {
    AppEvent e(AppEventType::TextInput);
    e.text = s;
    Send(e);
    app->Step();
  }
  // Sends a key press without a release, which is enough for the field to act on.
  void Key(int key) {
    AppEvent e(AppEventType::KeyDown);
    e.key = key;
    Send(e);
    app->Step();
  }

  KeyboardBackend* keyboard = nullptr;
  std::unique_ptr<Application> app;
  ComponentRegistry registry;
  GameObject* root = nullptr;
  LobbyPanel* panel = nullptr;
  InputField* field = nullptr;
  Text* text = nullptr;
  Text* placeholder = nullptr;
};

TEST_F(InputFieldTyping, ClickFocusesAndOpensTheKeyboard) {
  ASSERT_NE(field, nullptr);
  Type("ignored");  // not focused yet
  EXPECT_EQ(field->GetText(), "");
  EXPECT_FALSE(field->IsFocused());
  // Focus, open text entry and the event system's selection are checked together, as they have to
  // change as one.
  Tap(540, 960);
  EXPECT_TRUE(field->IsFocused());
  EXPECT_TRUE(keyboard->open);
  EXPECT_EQ(keyboard->starts, 1);
  EXPECT_EQ(UIEventSystem::Of(*app).Selected(), field);
}

TEST_F(InputFieldTyping, TypingStopsAtTheLimitCountingCharactersNotBytes) {
  Tap(540, 960);
  // In these literals the character after a hex escape must not itself be a hex digit, or the
  // compiler would read it as part of the escape.
  Type("h\xC3\xA9l");  // hél
  // Three of the five characters are taken, so just "lo" fits. The result is five characters but
  // six bytes; a limit on bytes would have stopped at "h\xC3\xA9ll".
  Type("lo w\xC3\xB6rld");
  EXPECT_EQ(field->GetText(), "h\xC3\xA9llo");
  EXPECT_EQ(text->text, "h\xC3\xA9llo");
  EXPECT_EQ(panel->typed, (std::vector<std::string>{"h\xC3\xA9l", "h\xC3\xA9llo"}));
  Type("!");  // full: nothing changes, nothing is reported
  EXPECT_EQ(panel->typed.size(), 2u);

  Key(SDLK_BACKSPACE);
  Key(SDLK_BACKSPACE);
  Key(SDLK_BACKSPACE);
  EXPECT_EQ(field->GetText(), "h\xC3\xA9");
  Key(SDLK_BACKSPACE);  // the two bytes of é go together
  EXPECT_EQ(field->GetText(), "h");
  // The field holds one character and has room for four, so the three letters fit and the limit
  // plays no part in what is dropped.
  Type("a\tb\nc");  // one line: control characters are dropped
  EXPECT_EQ(field->GetText(), "habc");
}

TEST_F(InputFieldTyping, PasswordsAreMaskedPerCharacter) {
  // Set before the typing, so that the text shown is masked from the first character.
  field->contentType = ContentType::Password;
  Tap(540, 960);
  Type("p\xC3\xA4ss");
  EXPECT_EQ(field->GetText(), "p\xC3\xA4ss");
  // Four bullets of three bytes each, for a password of four characters in five bytes; masking per
  // byte would show five.
  EXPECT_EQ(text->text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(field->DisplayText(), text->text);
  // Handlers get the real text, not the mask.
  EXPECT_EQ(panel->typed.back(), "p\xC3\xA4ss");
}

TEST_F(InputFieldTyping, PlaceholderShowsOnlyWhileEmpty) {
  EXPECT_TRUE(placeholder->Enabled());
  Tap(540, 960);
  Type("x");
  EXPECT_FALSE(placeholder->Enabled());
  Key(SDLK_BACKSPACE);
  EXPECT_TRUE(placeholder->Enabled());
}

TEST_F(InputFieldTyping, EnterEndsEditingAndReportsTheText) {
  Tap(540, 960);
  Type("Ann");
  Key(SDLK_RETURN);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(keyboard->open);
  EXPECT_EQ(keyboard->stops, 1);
  EXPECT_EQ(panel->entered, (std::vector<std::string>{"Ann"}));
  // Without focus, neither text nor backspace reaches the field, so the reported name stays as it
  // was.
  Type("e");
  Key(SDLK_BACKSPACE);
  EXPECT_EQ(field->GetText(), "Ann");
}

TEST_F(InputFieldTyping, PressingElsewhereOrDisablingEndsEditing) {
  std::vector<std::string> ended;
  field->AddEndEditListener([&](const std::string& t) { ended.push_back(t); });
  // The listener added in code works beside the one wired up by the template.
  Tap(540, 960);
  Type("Bo");
  Tap(100, 100);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"Bo"}));
  EXPECT_EQ(UIEventSystem::Of(*app).Selected(), nullptr);

  Tap(540, 960);
  EXPECT_TRUE(keyboard->open);
  // No Step follows: disabling ends the edit within the call itself, closing text entry and
  // reporting.
  field->SetEnabled(false);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(keyboard->open);
  // The second edit changed nothing, but its end is still reported, so listeners can't take a
  // report as proof of a change.
  EXPECT_EQ(ended, (std::vector<std::string>{"Bo", "Bo"}));
}

TEST_F(InputFieldTyping, CaretBlinksOnRealTimeWhilePaused) {
  // Stops game time. A caret driven by scaled time would stay in one state for the whole loop
  // below.
  app->SetTimeScale(0.0f);
  field->caretBlinkRate = 1.0f;  // half a second on, half off
  EXPECT_FALSE(field->CaretVisible());
  Tap(540, 960);
  std::vector<bool> seen;
  for (int frame = 0; frame < 60; ++frame) {
    seen.push_back(field->CaretVisible());
    app->Step();
  }
  // 60 frames a second: on for the first 30 frames since focusing, off for the next 30.
  EXPECT_EQ(std::count(seen.begin(), seen.begin() + 29, true), 29);
  EXPECT_EQ(std::count(seen.begin() + 31, seen.end(), false), 29);
  Type("k");  // typing lights it again
  EXPECT_TRUE(field->CaretVisible());
}

TEST_F(InputFieldTyping, SetTextKeepsTheRulesOfTyping) {
  // Text set from code is cut to the same five characters and reported once, without focus or a
  // frame.
  field->SetText("abcdefgh");
  EXPECT_EQ(field->GetText(), "abcde");
  EXPECT_EQ(panel->typed, (std::vector<std::string>{"abcde"}));
  // The label still follows the new value; just the report is skipped, so typed keeps its single
  // entry.
  field->SetTextWithoutNotify("xy");
  EXPECT_EQ(text->text, "xy");
  EXPECT_EQ(panel->typed.size(), 1u);
}

}  // namespace
}  // namespace engine
