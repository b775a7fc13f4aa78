/*
 * Checks when CallbackValue tells its subscribers of a write, and how ServerAddress turns into
 * text. A typical case builds a value, subscribes a handler that records or counts, writes through
 * SetValue, ForceSet or SetNoCallback, then compares what was heard with what Value() returns.
 * Subscribing comes before the write under test, so the counts belong to that write.
 * AddressWriteTest runs one such body over a table of before and after addresses.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/lobby/CallbackValue.h"
#include "game/lobby/ServerAddress.h"

namespace {

// Records every notification of a value.
template <class T>
struct Recorder {
  // Stored is the plain type for int and bool, but an optional for std::string and ServerAddress,
  // which is why those two can be none.
  std::vector<typename CallbackValue<T>::Stored> heard;
  explicit Recorder(CallbackValue<T>& value) {
    // The handler captures this, so a Recorder must not be moved or die while the value can still
    // be written.
    value.onChanged.Subscribe([this](const auto& v) { heard.push_back(v); });
  }
};

TEST(CallbackValueTest, DefaultsAreTheTypesDefaultOrNone) {
  EXPECT_FALSE(CallbackValue<bool>().Value());
  EXPECT_EQ(CallbackValue<int>().Value(), 0);
  EXPECT_EQ(CallbackValue<std::int64_t>().Value(), 0);
  EXPECT_FALSE(CallbackValue<std::string>().Value().has_value());
  EXPECT_FALSE(CallbackValue<ServerAddress>().Value().has_value());
}

TEST(CallbackValueTest, AWriteNotifiesOnlyWhenTheValueChanges) {
  CallbackValue<int> value(3);
  Recorder<int> recorder(value);
  // No write here uses -1, so reading 5 later proves the handler ran and saw the new value.
  int seenInside = -1;
  value.onChanged.Subscribe([&](const int&) { seenInside = value.Value(); });

  value.SetValue(3);
  EXPECT_TRUE(recorder.heard.empty());
  value.SetValue(5);
  EXPECT_EQ(recorder.heard, std::vector<int>{5});
  EXPECT_EQ(seenInside, 5) << "the value is stored before subscribers hear of it";
  value.SetValue(5);
  EXPECT_EQ(recorder.heard.size(), 1u);
}

TEST(CallbackValueTest, ForceSetAlwaysNotifiesAndSetNoCallbackNever) {
  CallbackValue<bool> value(true);
  Recorder<bool> recorder(value);
  // The value is already true, so SetValue would stay silent here.
  value.ForceSet(true);
  EXPECT_EQ(recorder.heard, std::vector<bool>{true});
  value.SetNoCallback(false);
  EXPECT_FALSE(value.Value());
  EXPECT_EQ(recorder.heard.size(), 1u);
}

TEST(CallbackValueTest, TheFirstWriteOfANoneTextNotifiesEvenWhenEmpty) {
  CallbackValue<std::string> value;
  Recorder<std::string> recorder(value);
  // Going from none to an empty text is a change; the second write finds the same text and stays
  // silent, so one notification remains.
  value.SetValue(std::string());
  value.SetValue(std::string());
  ASSERT_EQ(recorder.heard.size(), 1u);
  EXPECT_EQ(recorder.heard[0], std::string());
}

TEST(CallbackValueTest, AnInitialEmptyTextIsNotNone) {
  CallbackValue<std::string> value{std::string()};
  Recorder<std::string> recorder(value);
  value.SetValue(std::string());
  EXPECT_TRUE(recorder.heard.empty());
  value.SetValue(std::nullopt);
  EXPECT_EQ(recorder.heard.size(), 1u) << "none differs from the empty text";
}

TEST(CallbackValueTest, SubscribersRunInTheOrderTheySubscribed) {
  CallbackValue<int> value;
  std::vector<int> order;
  // Each handler copies its own i but shares the order vector by reference.
  for (int i = 0; i < 3; ++i) value.onChanged.Subscribe([&order, i](const int&) { order.push_back(i); });
  value.SetValue(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(CallbackValueTest, AnUnsubscribedHandlerIsNotCalled) {
  CallbackValue<int> value;
  int calls = 0;
  auto token = value.onChanged.Subscribe([&](const int&) { ++calls; });
  value.SetValue(1);
  value.onChanged.Unsubscribe(token);
  value.SetValue(2);
  EXPECT_EQ(calls, 1);
}

struct AddressWrite {
  // Becomes the suffix of the generated test name, so it must be unique and alphanumeric.
  const char* name;
  std::optional<ServerAddress> before;
  std::optional<ServerAddress> after;
  bool notifies;
};

class AddressWriteTest : public ::testing::TestWithParam<AddressWrite> {};

TEST_P(AddressWriteTest, NotifiesUnlessBothAreEqualAddresses) {
  const AddressWrite& c = GetParam();
  CallbackValue<ServerAddress> value;
  // Plants the starting state before the counter subscribes, so the count covers just the SetValue
  // below.
  value.SetNoCallback(c.before);
  int calls = 0;
  value.onChanged.Subscribe([&](const std::optional<ServerAddress>&) { ++calls; });
  value.SetValue(c.after);
  // NoneToNone expects one call: two nones do not count as equal, and a write is silent just when
  // both sides hold the same address.
  EXPECT_EQ(calls, c.notifies ? 1 : 0);
  EXPECT_EQ(value.Value(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressWriteTest,
    ::testing::Values(AddressWrite{"Same", ServerAddress("10.0.0.1", 7777), ServerAddress("10.0.0.1", 7777), false},
                      AddressWrite{"OtherPort", ServerAddress("10.0.0.1", 7777), ServerAddress("10.0.0.1", 7778), true},
                      AddressWrite{"OtherIp", ServerAddress("10.0.0.1", 7777), ServerAddress("10.0.0.2", 7777), true},
                      AddressWrite{"ToNone", ServerAddress("10.0.0.1", 7777), std::nullopt, true},
                      AddressWrite{"FromNone", std::nullopt, ServerAddress("10.0.0.1", 7777), true},
                      AddressWrite{"NoneToNone", std::nullopt, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerAddressTest, TextFormIsAddressColonPort) {
  ServerAddress address("192.168.1.20", 9000);
  EXPECT_EQ(address.ToString(), "192.168.1.20:9000");
  EXPECT_EQ(address.IP(), "192.168.1.20");
  EXPECT_EQ(address.Port(), 9000);
}

}  // namespace
