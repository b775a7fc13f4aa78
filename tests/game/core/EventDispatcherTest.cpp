/*
 * Pins down the rules of the event bus: which keys match, when a listener counts as a duplicate,
 * how removal works and what happens when the listener list changes during a dispatch. Small
 * counting listeners are registered on the shared dispatcher, events are sent, and the counts show
 * who was called. Two components add the same checks for objects that are disabled or destroyed.
 * The dispatcher is reached through a global accessor, so the fixture clears it around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log/Log.h"
#include "support/GameTestSupport.h"

namespace {

struct Listener {
  int calls = 0;
  int last = -1;
  // last starts at the same -1 that is passed to IntOf here, so it is calls, not last, that tells
  // whether the handler ran.
  void OnValue(const std::any& data) {
    ++calls;
    last = EventDispatcher::IntOf(data, -1);
  }
  void OnPing() { ++calls; }
};

class EventDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { EventDispatcher::Instance().Clear(); }
  // The tests register the addresses of their own local objects, which are gone by now; clearing
  // keeps those addresses from reaching a later dispatch.
  void TearDown() override { EventDispatcher::Instance().Clear(); }
  EventDispatcher& bus = EventDispatcher::Instance();
};

TEST_F(EventDispatcherTest, TheSameHandlerAddedTwiceIsCalledOnce) {
  Listener a, b;
  bus.AddListener(EventKey::GOAL, &a, &Listener::OnValue);
  bus.AddListener(EventKey::GOAL, &a, &Listener::OnValue);
  bus.AddListener(EventKey::GOAL, &b, &Listener::OnValue);
  bus.AddListener(EventKey::GOAL, &b, &Listener::OnPing);  // another handler: another listener
  // Object and handler together identify a listener: a is entered once and counts 1, while b is
  // entered with two handlers and counts 2.
  bus.Dispatch(EventKey::GOAL, 2);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.last, 2);
  EXPECT_EQ(b.calls, 2);
}

TEST_F(EventDispatcherTest, IntegerKeysShareTheKeySpaceAndStringsDoNot) {
  Listener viaEnum, viaInt, viaString;
  bus.AddListener(EventKey::GOAL, &viaEnum, &Listener::OnValue);
  // This relies on EventKey::GOAL having the value 14; renumbering the enum would break the test.
  bus.AddListener(14, &viaInt, &Listener::OnValue);
  bus.AddListener(std::string("14"), &viaString, &Listener::OnValue);

  bus.Dispatch(14, 1);
  EXPECT_EQ(viaEnum.calls, 1);
  EXPECT_EQ(viaInt.calls, 1);
  EXPECT_EQ(viaString.calls, 0);

  bus.Dispatch(EventKey::GOAL, 2);
  EXPECT_EQ(viaInt.calls, 2);
  EXPECT_EQ(viaString.calls, 0);

  // Only the string listener moves now; viaEnum stays at 2, one call from the key 14 and one from
  // GOAL.
  bus.Dispatch(std::string("14"), 3);
  EXPECT_EQ(viaString.calls, 1);
  EXPECT_EQ(viaEnum.calls, 2);
}

TEST_F(EventDispatcherTest, RemovingByHandlerOrByKey) {
  Listener a, b;
  bus.AddListener(EventKey::RESET, &a, &Listener::OnPing);
  bus.AddListener(EventKey::RESET, &b, &Listener::OnPing);
  bus.RemoveListener(EventKey::RESET, &a, &Listener::OnPing);
  bus.RemoveListener(EventKey::RESET, &a, &Listener::OnValue);  // never added: nothing happens
  bus.Dispatch(EventKey::RESET);
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(b.calls, 1);

  // Without an object and a handler, the call drops the key's remaining listeners, so b stays at
  // 1.
  bus.RemoveListener(EventKey::RESET);
  bus.Dispatch(EventKey::RESET);
  EXPECT_EQ(b.calls, 1);
  bus.RemoveListener(EventKey::LOAD_LEVEL);  // never registered
}

TEST_F(EventDispatcherTest, NobodyListeningIsSilentUnlessTheIntegerFormAsks) {
  engine::LogCapture capture;
  bus.Dispatch(EventKey::GOAL, 1);
  bus.Dispatch(99, 5);
  EXPECT_TRUE(capture.Lines().empty());
  // The third argument asks for the log line; the same dispatch without it was silent just above.
  bus.Dispatch(99, 5, true);
  EXPECT_EQ(capture.Count(engine::LogLevel::Info, "[EventDispatcher<IntEventObserver>] No dispatch to send: (key:99, action:5)"),
            1);
}

// Registers while enabled and removes while disabled, as the screens do.
class ScoreLabel : public engine::Component {
  ENGINE_COMPONENT(ScoreLabel)

 public:
  void OnEnable() override { EventDispatcher::Instance().AddListener(EventKey::GOAL, this, &ScoreLabel::OnGoal); }
  // Removal has to name the same key, object and handler as OnEnable did, otherwise the entry
  // stays.
  void OnDisable() override { EventDispatcher::Instance().RemoveListener(EventKey::GOAL, this, &ScoreLabel::OnGoal); }
  void OnGoal(const std::any& data) { goals.push_back(EventDispatcher::IntOf(data)); }
  std::vector<int> goals;
};

class Forgetful : public engine::Component {
  ENGINE_COMPONENT(Forgetful)

 public:
  // There is no matching removal anywhere in this class, so it falls to the dispatcher to stop
  // calling a destroyed component.
  void Awake() override { EventDispatcher::Instance().AddListener(EventKey::GOAL, this, &Forgetful::OnGoal); }
  void OnGoal() { ++*calls; }
  // The counter lives outside the component so that it can still be read after the destruction. It
  // must be set before the first GOAL, because OnGoal dereferences it unchecked.
  int* calls = nullptr;
};

TEST_F(EventDispatcherTest, AComponentHearsOnlyWhileEnabledAndNeverAfterDestruction) {
  enginetest::HeadlessApp h;
  auto& label = h.scene().CreateObject("label").AddComponent<ScoreLabel>();
  bus.Dispatch(EventKey::GOAL, 1);
  label.gameObject().SetActive(false);
  bus.Dispatch(EventKey::GOAL, 2);
  label.gameObject().SetActive(true);
  bus.Dispatch(EventKey::GOAL, 1);
  // The 2 was sent while the object was inactive and is not delivered later, which leaves the two
  // 1s.
  EXPECT_EQ(label.goals, (std::vector<int>{1, 1}));

  // One that never removes itself is not called once it is gone.
  int calls = 0;
  Forgetful* forgetful = nullptr;
  {
    auto& o = h.scene().CreateObject("forgetful");
    forgetful = &o.AddComponent<Forgetful>();
    forgetful->calls = &calls;
    bus.Dispatch(EventKey::GOAL, 2);
    engine::Destroy(o);
  }
  // A frame runs so that the destruction is complete before the next dispatch; the one expected
  // call comes from the dispatch before Destroy.
  h.Frames(1);
  bus.Dispatch(EventKey::GOAL, 2);
  EXPECT_EQ(calls, 1);
}

// Changes the listener list from inside a handler: it removes victim and adds its own late
// listener on each call. victim has to be set before the first dispatch.
struct Chain {
  Listener* victim = nullptr;
  Listener late;
  int calls = 0;
  void OnGoal() {
    ++calls;
    EventDispatcher::Instance().RemoveListener(EventKey::GOAL, victim, &Listener::OnPing);
    EventDispatcher::Instance().AddListener(EventKey::GOAL, &late, &Listener::OnPing);
  }
  void OnThrow() { throw std::runtime_error("listener failed"); }
};

TEST_F(EventDispatcherTest, ListenersChangedDuringADispatchTakeEffectAtOnceAndSafely) {
  Listener victim;
  Chain chain;
  chain.victim = &victim;
  // Chain must be registered before the victim, since the test depends on it running first and
  // removing a listener whose turn is still to come.
  bus.AddListener(EventKey::GOAL, &chain, &Chain::OnGoal);
  bus.AddListener(EventKey::GOAL, &victim, &Listener::OnPing);
  bus.Dispatch(EventKey::GOAL, 1);
  EXPECT_EQ(chain.calls, 1);
  EXPECT_EQ(victim.calls, 0) << "removed before its turn";
  EXPECT_EQ(chain.late.calls, 0) << "added during the dispatch: heard from the next one";
  bus.Dispatch(EventKey::GOAL, 1);
  // The second dispatch adds late once more while it is already listed; as a duplicate it changes
  // nothing, so the count is 1.
  EXPECT_EQ(chain.late.calls, 1);
}

TEST_F(EventDispatcherTest, AThrowingListenerStopsTheDispatchAndReachesTheSender) {
  Chain thrower;
  Listener after;
  bus.AddListener(EventKey::RESET, &thrower, &Chain::OnThrow);
  // Registered after the thrower, so its count of 0 shows that the exception ended the dispatch.
  bus.AddListener(EventKey::RESET, &after, &Listener::OnPing);
  EXPECT_THROW(bus.Dispatch(EventKey::RESET), std::runtime_error);
  EXPECT_EQ(after.calls, 0);
}

TEST_F(EventDispatcherTest, AMissingListenerIsRefusedWithAnError) {
  engine::LogCapture capture;
  Listener* none = nullptr;
  bus.AddListener(EventKey::GOAL, none, &Listener::OnPing);
  Listener a;
  // A bare nullptr has no member function type to pick the handler form by, hence the cast.
  bus.AddListener(EventKey::GOAL, &a, static_cast<void (Listener::*)()>(nullptr));
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "needs an object and a handler"), 2);
  // Had the entry with the null handler been stored, this dispatch would call through it.
  bus.Dispatch(EventKey::GOAL, 1);
  EXPECT_EQ(a.calls, 0);
}

}  // namespace
