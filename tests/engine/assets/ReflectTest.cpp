/*
 * Exercises the reflection layer that carries component fields to and from JSON and finds handlers
 * by name. A type names its fields and handlers in one Reflect method, and that single list drives
 * reading, writing and handler lookup. Settings gathers many kinds of field, and its defaults are
 * the yardstick for input that must change nothing. Bad input is expected to give a log line and
 * raise the returned problem count while the other fields still apply. Reference paths are
 * resolved in the active scene of the fixture's application, so their targets are created before
 * the read.
 */
#include "engine/assets/Reflect.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace engine {
namespace {
enum class Difficulty { Easy, Normal, Hard };
}  // namespace

// The unnamed namespace is closed for this, because a specialization has to be written in a
// namespace that encloses the primary template. It must also come before the first use of
// EnumNames<Difficulty>.
template <>
struct EnumNames<Difficulty> {
  // Documents hold these names and not the numbers, and the warning for an unknown name lists them
  // in this order. The size has to match the list: a larger number would add an entry with an
  // empty name that maps to Easy.
  static constexpr std::array<std::pair<std::string_view, Difficulty>, 3> entries{
      {{"Easy", Difficulty::Easy}, {"Normal", Difficulty::Normal}, {"Hard", Difficulty::Hard}}};
};

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Not a Component: a plain Reflect with the same signature is enough for it to nest as a field or
// a list item. It must stay an aggregate with this member order, because a test writes Wave{7,
// 2.0f, "last"}.
struct Wave {
  int count = 1;
  float delay = 0.5f;
  std::string label;

  void Reflect(Reflector& r) {
    r.Field("count", count);
    r.Field("delay", delay);
    r.Field("label", label);
  }
};

// One field of every kind a document can set.
class Settings : public Component {
  ENGINE_COMPONENT(Settings)

 public:
  bool sound = false;
  int32_t score = 0;
  int64_t big = 0;
  uint32_t lives = 3;
  float speed = 1.0f;
  double precise = 0.0;
  std::string title = "untitled";
  Vector2 size{1.0f, 1.0f};
  Vector3 spot{};
  Color tint = Color::White();
  // Not the first enumerator, so a failed read that zeroed the field would show.
  Difficulty difficulty = Difficulty::Normal;
  // Starts with one item, so a refused list can be told from an emptied one, and a read that
  // replaces from one that appends.
  std::vector<int> levels{9};
  std::vector<std::string> names;
  std::vector<bool> flags;
  Wave wave;
  std::vector<Wave> waves;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  std::vector<Ref<GameObject>> route;

  // The order of these calls is the order of keys in written output, and the text comparison in
  // EmitsCurrentValuesInDeclarationOrder depends on it. A field added here also has to go into
  // that test's expected document.
  void Reflect(Reflector& r) override {
    r.Field("sound", sound);
    r.Field("score", score);
    r.Field("big", big);
    r.Field("lives", lives);
    r.Field("speed", speed);
    r.Field("precise", precise);
    r.Field("title", title);
    r.Field("size", size);
    r.Field("spot", spot);
    r.Field("tint", tint);
    r.Field("difficulty", difficulty);
    r.Field("levels", levels);
    r.Field("names", names);
    r.Field("flags", flags);
    r.Field("wave", wave);
    r.Field("waves", waves);
    r.Field("target", target);
    r.Field("anchor", anchor);
    r.Field("route", route);
  }
};

class Menu : public Component {
  ENGINE_COMPONENT(Menu)

 public:
  int plays = 0;
  int quits = 0;
  int volume = 5;

  void Reflect(Reflector& r) override {
    r.Field("volume", volume);
    // The lambda captures this, so a handler counts clicks on the Menu it was looked up on and
    // must not be called after that Menu is gone.
    r.Handler("OnClickPlay", [this] { ++plays; });
    r.Handler("OnClickQuit", [this] { ++quits; });
  }
};

// Used under three alias names below, so the tests appear as separate suites with the same setup.
class ReflectTest : public ::testing::Test {
 protected:
  // Each call adds another object named Holder, and the earlier ones stay in the scene, so a loop
  // over cases always reads into untouched defaults.
  Settings& Fresh() { return scene().CreateObject("Holder").AddComponent<Settings>(); }
  Scene& scene() { return engine::SceneManager::Of(app).Active(); }

  // Reads `text` with references resolved against the test scene.
  int Read(Settings& settings, const std::string& text) {
    // This overload takes no PendingRef list and resolves references within the call. It returns
    // the number of problems found.
    return ReadComponent(settings, json::parse(text), "settings.json");
  }

  Application app{std::make_unique<HeadlessBackend>()};
};

using ReflectRead = ReflectTest;
using ReflectWrite = ReflectTest;
using ReflectHandlers = ReflectTest;

TEST_F(ReflectRead, AppliesEveryKindOfField) {
  // Paths start at the top of the scene, and Goal is a child of Arena, hence "Arena/Goal" in the
  // document.
  GameObject& arena = scene().CreateObject("Arena");
  GameObject& goal = scene().CreateObject("Goal", &arena.transform());
  Settings& s = Fresh();
  LogCapture capture;

  // 9000000000 does not fit in 32 bits, and 4000000000 fits only if unsigned, so these two values
  // show that neither field passes through a plain int.
  int problems = Read(s, R"({
    "type": "Settings",
    "sound": true, "score": -7, "big": 9000000000, "lives": 4000000000,
    "speed": 2.5, "precise": 0.125, "title": "Final",
    "size": [3, 4], "spot": [1, 2, 3], "tint": "#FF000080",
    "difficulty": "Hard",
    "levels": [1, 2, 3], "names": ["a", "b"], "flags": [true, false, true],
    "wave": {"count": 4, "label": "boss"},
    "waves": [{"count": 2}, {"delay": 1.5, "label": "x"}],
    "target": "Arena/Goal", "anchor": "Arena", "route": ["Arena", null, "Arena/Goal"]
  })");

  EXPECT_EQ(problems, 0);
  EXPECT_EQ(capture.Lines().size(), 0u);
  EXPECT_TRUE(s.sound);
  EXPECT_EQ(s.score, -7);
  EXPECT_EQ(s.big, 9000000000LL);
  EXPECT_EQ(s.lives, 4000000000u);
  EXPECT_FLOAT_EQ(s.speed, 2.5f);
  EXPECT_DOUBLE_EQ(s.precise, 0.125);
  EXPECT_EQ(s.title, "Final");
  EXPECT_EQ(s.size, Vector2(3, 4));
  EXPECT_EQ(s.spot, Vector3(1, 2, 3));
  // The hex digits are red, green, blue and alpha in pairs. The last pair, 80, is 128 in decimal,
  // so alpha is 128/255, about 0.502.
  EXPECT_EQ(s.tint, Color(1, 0, 0, 128.0f / 255.0f));
  EXPECT_EQ(s.difficulty, Difficulty::Hard);
  EXPECT_EQ(s.levels, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(s.wave.count, 4);
  EXPECT_FLOAT_EQ(s.wave.delay, 0.5f);  // absent from the document
  EXPECT_EQ(s.wave.label, "boss");
  ASSERT_EQ(s.waves.size(), 2u);
  EXPECT_EQ(s.waves[0].count, 2);
  EXPECT_FLOAT_EQ(s.waves[0].delay, 0.5f);
  // The second item gives no count, so it takes Wave's own default of 1 and not the 2 of the item
  // before it.
  EXPECT_EQ(s.waves[1].count, 1);
  EXPECT_FLOAT_EQ(s.waves[1].delay, 1.5f);
  EXPECT_EQ(s.waves[1].label, "x");
  EXPECT_EQ(s.target.Get(), &goal);
  EXPECT_EQ(s.anchor.Get(), &arena.transform());
  ASSERT_EQ(s.route.size(), 3u);
  EXPECT_EQ(s.route[0].Get(), &arena);
  // A null in a list keeps its place as an empty reference, so later items do not shift.
  EXPECT_FALSE(s.route[1]);
  EXPECT_EQ(s.route[2].Get(), &goal);
}

TEST_F(ReflectRead, ColoursFromHexOrChannelLists) {
  struct Case {
    const char* value;
    Color expected;
  };
  // Alpha may be left out in either form and is then 1. In "#336699" the pairs are 51, 102 and 153
  // out of 255, so the channels are 0.2, 0.4 and 0.6.
  const Case cases[] = {
      {R"("#336699")", Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f)},
      {R"("#00000000")", Color(0, 0, 0, 0)},
      {"[0.25, 0.5, 0.75]", Color(0.25f, 0.5f, 0.75f, 1.0f)},
      {"[0, 0.5, 1, 0.5]", Color(0, 0.5f, 1, 0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Settings& s = Fresh();
    EXPECT_EQ(Read(s, std::string(R"({"tint": )") + c.value + "}"), 0);
    EXPECT_EQ(s.tint, c.expected);
  }
}

TEST_F(ReflectRead, WrongTypeIsWarnedAndKeepsTheDefault) {
  struct Case {
    const char* field;
    const char* value;
  };
  // Nothing is converted to fit: 1 is not true, 2.5 is not cut to 2, the text "7" is not a number,
  // and -1 does not wrap around to 4294967295 in the unsigned lives.
  const Case cases[] = {
      {"sound", "1"},
      {"score", "2.5"},
      {"score", R"("7")"},
      {"score", "3000000000"},  // beyond int32
      {"lives", "-1"},
      {"speed", R"("fast")"},
      {"title", "5"},
      {"size", "[1]"},
      {"spot", R"([1, "a", 3])"},
      {"tint", R"("#12345")"},
      {"tint", "[1, 1]"},
      {"difficulty", R"("Impossible")"},
      {"difficulty", "1"},
      {"levels", R"([1, "x"])"},  // one bad item spoils the list
      {"levels", "5"},
      {"flags", "[true, 0]"},
      {"wave", "3"},
      {"waves", "[{}, 4]"},
      {"target", "5"},
      {"route", R"(["Holder", 5])"},  // the good first item must not be resolved either
  };
  // Writing out an untouched component gives one value that covers all its fields, so a case also
  // fails if bad input changed some other field.
  const ordered_json defaults = WriteFields(Fresh());
  for (const Case& c : cases) {
    std::string text = std::string("{\"") + c.field + "\": " + c.value + "}";
    SCOPED_TRACE(text);
    Settings& s = Fresh();
    LogCapture capture;

    // One problem and one warning, even when a single element of a list or vector is at fault: the
    // field is refused as a whole.
    EXPECT_EQ(Read(s, text), 1);

    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, std::string("Settings.") + c.field), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "settings.json"), 1);
    EXPECT_EQ(WriteFields(s), defaults);
  }
}

// Numbers JSON can hold but a float cannot: they would reach physics as infinity.
TEST_F(ReflectRead, NumbersBeyondAFloatAreRefusedWithAnErrorNamingDocumentAndField) {
  struct Case {
    const char* field;
    const char* value;
  };
  // The largest float is about 3.4028e38, so 1e39 and -3.5e38 lie outside it, though a double
  // holds both. One element out of range spoils the whole vector.
  const Case cases[] = {
      {"speed", "1e39"},
      {"speed", "-3.5e38"},
      {"size", "[1, 1e300]"},
      {"spot", "[0, 0, -1e39]"},
  };
  const ordered_json defaults = WriteFields(Fresh());
  for (const Case& c : cases) {
    std::string text = std::string("{\"") + c.field + "\": " + c.value + "}";
    SCOPED_TRACE(text);
    Settings& s = Fresh();
    LogCapture capture;
    EXPECT_EQ(Read(s, text), 1);
    // Logged as an error, where a value of the wrong type is only a warning.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, std::string("settings.json: Settings.") + c.field), 1);
    EXPECT_EQ(WriteFields(s), defaults);
  }
  Settings& s = Fresh();
  EXPECT_EQ(Read(s, R"({"speed": 3.4e38})"), 0) << "the largest floats still read";
}

TEST_F(ReflectRead, AValueNestedTooDeepToPrintIsStillDescribed) {
  const int depth = 100000;
  // Arrays nested 100000 deep. Printing such a value by recursion could exhaust the stack, so the
  // message has to describe it instead of quoting it.
  json deep = json::parse(std::string(depth, '[') + std::string(depth, ']'));
  json data = json::object();
  // Moved because copying a json value recurses through all its levels.
  data["score"] = std::move(deep);
  Settings& s = Fresh();
  LogCapture capture;
  std::vector<PendingRef> refs;
  EXPECT_EQ(ReadFields(s, data, "Settings", "save.json", refs), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings.score: expected an integer, got a deeply nested array"), 1);
}

TEST_F(ReflectRead, EnumWarningListsTheKnownNames) {
  Settings& s = Fresh();
  LogCapture capture;
  Read(s, R"({"difficulty": "Insane"})");
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Easy, Normal, Hard"), 1);
  EXPECT_EQ(s.difficulty, Difficulty::Normal);
}

TEST_F(ReflectRead, UnknownMembersAreWarnedAndTheRestApplied) {
  Settings& s = Fresh();
  LogCapture capture;

  int problems = Read(s, R"({
    "scroe": 4, "score": 5,
    "wave": {"count": 2, "colour": 1},
    "waves": [{"count": 3}, {"count": "many"}]
  })");

  // The three are the misspelt scroe, the unknown wave.colour and the text in waves[1].count.
  // Messages give the full path into nested values.
  EXPECT_EQ(problems, 3);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings has no field 'scroe'"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings has no field 'wave.colour'"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings.waves[1].count"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "settings.json"), 3);
  EXPECT_EQ(s.score, 5);
  EXPECT_EQ(s.wave.count, 2);
  // A bad member inside an item keeps that member's default, not the whole list's.
  ASSERT_EQ(s.waves.size(), 2u);
  EXPECT_EQ(s.waves[0].count, 3);
  EXPECT_EQ(s.waves[1].count, 1);
}

TEST_F(ReflectRead, TypeAndEnabledBelongToTheComponentEntry) {
  Settings& s = Fresh();
  LogCapture capture;
  // Settings::Reflect lists neither name, yet no unknown-field warning follows, because
  // ReadComponent handles both itself.
  EXPECT_EQ(Read(s, R"({"type": "Settings", "enabled": false})"), 0);
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(capture.Lines().size(), 0u);

  // The first read already disabled the component, so still being disabled shows that the bad
  // value left the state alone and did not reset it to enabled.
  EXPECT_EQ(Read(s, R"({"enabled": "yes"})"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings.enabled"), 1);
  EXPECT_FALSE(s.Enabled());
}

TEST_F(ReflectRead, NullOrEmptyPathClearsAReference) {
  GameObject& arena = scene().CreateObject("Arena");
  for (const char* value : {"null", R"("")"}) {
    SCOPED_TRACE(value);
    Settings& s = Fresh();
    // Set beforehand, so an empty result proves that the read cleared it and did not just leave
    // the default.
    s.target = &arena;
    LogCapture capture;
    EXPECT_EQ(Read(s, std::string(R"({"target": )") + value + "}"), 0);
    EXPECT_FALSE(s.target);
    EXPECT_EQ(capture.Lines().size(), 0u);
  }
}

TEST_F(ReflectRead, NonObjectDocumentReadsNothing) {
  Settings& s = Fresh();
  LogCapture capture;
  // The document counts as one problem, not one for each element.
  EXPECT_EQ(Read(s, "[1, 2]"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Settings"), 1);
  EXPECT_EQ(s.title, "untitled");
}

TEST_F(ReflectWrite, EmitsCurrentValuesInDeclarationOrder) {
  GameObject& arena = scene().CreateObject("Arena");
  GameObject& goal = scene().CreateObject("Goal", &arena.transform());
  Settings& s = Fresh();
  s.sound = true;
  s.score = 12;
  // 0.5 and 0.25 are exact in binary, so widening the floats adds no stray digits to the dump
  // compared below.
  s.tint = Color(1, 0.5f, 0, 0.25f);
  s.difficulty = Difficulty::Easy;
  s.levels = {4, 5};
  s.flags = {false, true};
  s.wave.label = "w";
  s.waves = {Wave{}, Wave{7, 2.0f, "last"}};
  s.target = &goal;
  s.route = {Ref<GameObject>(arena), nullptr};
  s.SetEnabled(false);

  // ordered_json keeps keys in the order of the text. Plain json would sort them, and the dump
  // could not show the order of the fields.
  ordered_json expected = ordered_json::parse(R"({
    "type": "Settings", "enabled": false,
    "sound": true, "score": 12, "big": 0, "lives": 3, "speed": 1.0, "precise": 0.0,
    "title": "untitled", "size": [1.0, 1.0], "spot": [0.0, 0.0, 0.0], "tint": [1.0, 0.5, 0.0, 0.25],
    "difficulty": "Easy", "levels": [4, 5], "names": [], "flags": [false, true],
    "wave": {"count": 1, "delay": 0.5, "label": "w"},
    "waves": [{"count": 1, "delay": 0.5, "label": ""}, {"count": 7, "delay": 2.0, "label": "last"}],
    "target": "Arena/Goal", "anchor": null, "route": ["Arena", null]
  })");
  EXPECT_EQ(WriteComponent(s), expected);
  // Key order is part of the dump's readability, so compare text too.
  EXPECT_EQ(WriteComponent(s).dump(), expected.dump());
}

TEST_F(ReflectWrite, WhatIsWrittenReadsBackTheSame) {
  GameObject& arena = scene().CreateObject("Arena");
  Settings& original = Fresh();
  // The tint comes in as hex but is written as a channel list, so the comparison below is between
  // two written forms and not with this text.
  Read(original, R"({
    "sound": true, "score": -3, "big": -9000000000, "lives": 7, "speed": 0.75, "precise": 1e-3,
    "title": "t", "size": [0.5, 2], "spot": [1, 2], "tint": "#10203040", "difficulty": "Easy",
    "levels": [], "names": ["n"], "flags": [true], "wave": {"count": 0, "delay": 3.5, "label": "L"},
    "waves": [{"label": "only"}], "target": "Arena", "anchor": "Arena", "route": [null, "Arena"]
  })");
  // If references had failed to resolve here, both sides would be written as null and the
  // comparison below would still pass.
  ASSERT_EQ(original.anchor.Get(), &arena.transform());
  ordered_json written = WriteFields(original);

  Settings& copy = Fresh();
  LogCapture capture;
  // Goes through text, so the formatting and parsing of numbers are part of the round trip.
  EXPECT_EQ(Read(copy, written.dump()), 0);
  EXPECT_EQ(capture.Lines().size(), 0u);
  EXPECT_EQ(WriteFields(copy), written);
  EXPECT_EQ(copy.target.Get(), &arena);
}

TEST_F(ReflectHandlers, FoundByNameAndBoundToTheirComponent) {
  // Two menus offer the same handler names, so a lookup bound to the wrong one would show in the
  // first menu's counts.
  Menu& first = scene().CreateObject("First").AddComponent<Menu>();
  Menu& second = scene().CreateObject("Second").AddComponent<Menu>();

  std::function<void()> play = FindHandler(second, "OnClickPlay");
  std::function<void()> quit = FindHandler(second, "OnClickQuit");
  ASSERT_TRUE(play);
  ASSERT_TRUE(quit);
  play();
  play();
  quit();

  EXPECT_EQ(second.plays, 2);
  EXPECT_EQ(second.quits, 1);
  EXPECT_EQ(first.plays, 0);
  EXPECT_EQ(first.quits, 0);
}

TEST_F(ReflectHandlers, UnknownNamesAndFieldsAreNotHandlers) {
  Menu& menu = scene().CreateObject("Menu").AddComponent<Menu>();
  EXPECT_FALSE(FindHandler(menu, "OnClickSettings"));
  // volume is listed in the same Reflect, but only names given to Handler can be found, and their
  // case has to match.
  EXPECT_FALSE(FindHandler(menu, "volume"));
  EXPECT_FALSE(FindHandler(menu, "onclickplay"));
  EXPECT_EQ(HandlerNames(menu), (std::vector<std::string>{"OnClickPlay", "OnClickQuit"}));
}

TEST_F(ReflectHandlers, AreNotDataWhenReadingOrWriting) {
  Menu& menu = scene().CreateObject("Menu").AddComponent<Menu>();
  LogCapture capture;
  std::vector<PendingRef> refs;
  ReadComponent(menu, json::parse(R"({"OnClickPlay": 1, "volume": 8})"), "menu.json", refs);
  // To the reader, a handler name is just an unknown field: it is neither set nor called, so plays
  // stays at 0.
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Menu has no field 'OnClickPlay'"), 1);
  EXPECT_EQ(menu.volume, 8);
  EXPECT_EQ(menu.plays, 0);
  EXPECT_EQ(WriteFields(menu), ordered_json::parse(R"({"volume": 8})"));
}

}  // namespace
}  // namespace engine
