/*
 * Exercises the platform layer through a headless application: clipboard, links, vibration, focus
 * and quitting. Each test builds its own application and fetches the platform from it, so state
 * never carries over between tests. Effects are read back from records such as opened links,
 * captured warnings and vibrator calls, while focus and quitting need frames to run before they
 * show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Vibrator.h"
#include "support/EngineTestSupport.h"

namespace engine {
namespace {

TEST(PlatformClipboard, RoundTripsInMemoryWhenHeadless) {
  enginetest::HeadlessApp h;
  Platform& platform = Platform::Of(*h.app);
  // Asking twice must give the same object, or clipboard text and focus would be lost between
  // lookups.
  EXPECT_EQ(&Platform::Of(*h.app), &platform);
  EXPECT_EQ(platform.GetClipboardText(), "");
  // The trailing bytes are one multi-byte UTF-8 character, which must come back unchanged.
  ASSERT_TRUE(platform.SetClipboardText("Room code: 4F2K \xE2\x9C\x93"));
  EXPECT_EQ(platform.GetClipboardText(), "Room code: 4F2K \xE2\x9C\x93");
  ASSERT_TRUE(platform.SetClipboardText("second"));
  EXPECT_EQ(platform.GetClipboardText(), "second");

  // Each application has its own: tests running side by side do not see each other's text.
  enginetest::HeadlessApp other;
  EXPECT_EQ(Platform::Of(*other.app).GetClipboardText(), "");
}

// One link and the verdict expected for it. The name also becomes the test's suffix, so it must be
// unique and use only letters and digits, as GoogleTest requires.
struct UrlCase {
  const char* name;
  const char* url;
  bool opens;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class PlatformOpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(PlatformOpenUrl, OpensOnlyPlainWebAndStoreLinks) {
  const UrlCase& c = GetParam();
  enginetest::HeadlessApp h;
  Platform& platform = Platform::Of(*h.app);
  // Must exist before the link is tried, since the warning is counted from what it captures.
  LogCapture log;
  EXPECT_EQ(platform.OpenURL(c.url), c.opens);
  // The static check must agree with OpenURL. It must also stay silent, because the single warning
  // expected below covers both calls.
  EXPECT_EQ(Platform::IsOpenableUrl(c.url), c.opens);
  if (c.opens) {
    EXPECT_EQ(platform.OpenedUrls(), std::vector<std::string>{c.url});
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  } else {
    EXPECT_TRUE(platform.OpenedUrls().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Not opening"), 1);
  }
}

// The accepted links cover web and store schemes, a port, a query and capitals. The refused ones
// each break one thing: the scheme, a missing host, or a character such as a semicolon, backtick,
// line break or @ after an otherwise good start.
INSTANTIATE_TEST_SUITE_P(Platform, PlatformOpenUrl,
                         ::testing::Values(UrlCase{"Https", "https://example.com/privacy?lang=en&v=2#top", true},
                                           UrlCase{"HttpWithPort", "http://example.com:8080/", true},
                                           UrlCase{"SchemeInCapitals", "HTTPS://EXAMPLE.COM", true},
                                           UrlCase{"PlayStore", "market://details?id=com.example.airhockey", true},
                                           UrlCase{"AppStore", "itms-apps://itunes.apple.com/app/id123456789", true},
                                           UrlCase{"LocalFile", "file:///etc/passwd", false},
                                           UrlCase{"Script", "javascript:alert(1)", false},
                                           UrlCase{"ShellCommandAfterLink", "https://example.com; rm -rf ~", false},
                                           UrlCase{"ShellSubstitution", "https://example.com/$(reboot)", false},
                                           UrlCase{"Backticks", "https://example.com/`id`", false},
                                           UrlCase{"Pipe", "https://example.com/|sh", false},
                                           UrlCase{"LineBreak", "https://example.com/\nsecond", false},
                                           UrlCase{"Quote", "https://example.com/\"onload", false},
                                           UrlCase{"HostDressedAsAnother", "https://trusted.com@evil.example/", false},
                                           UrlCase{"NoHost", "https://", false},
                                           UrlCase{"EmptyStoreLink", "market://", false},
                                           UrlCase{"OtherScheme", "ftp://example.com", false},
                                           UrlCase{"NoScheme", "example.com", false}, UrlCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// The prefix is 20 characters, so the link has 3020. Its scheme, host and characters are all
// acceptable, which leaves length as the reason to refuse it.
TEST(PlatformOpenUrl, RefusesOverlongLinks) {
  enginetest::HeadlessApp h;
  LogCapture log;
  std::string url = "https://example.com/" + std::string(3000, 'a');
  EXPECT_FALSE(Platform::Of(*h.app).OpenURL(url));
  EXPECT_EQ(log.Count(LogLevel::Warning, "Not opening"), 1);
}

TEST(PlatformVibrator, DesktopRecordsCallsAndHasNoMotor) {
  enginetest::HeadlessApp h;
  Platform& platform = Platform::Of(*h.app);
  EXPECT_FALSE(platform.vibrator().HasVibrator());
  // Of these four requests only two are recorded: 40 passes as it is, 0 and -5 are dropped, and
  // 60000 is cut to kLongestVibration.
  platform.Vibrate(40);
  platform.Vibrate(0);
  platform.Vibrate(-5);
  platform.Vibrate(60000);
  platform.CancelVibration();

  using Call = DesktopVibrator::Call;
  // A cast to a reference throws if another vibrator is installed, so the test fails here instead
  // of reading the wrong type.
  auto& desktop = dynamic_cast<DesktopVibrator&>(platform.vibrator());
  EXPECT_EQ(desktop.Calls(), (std::vector<Call>{{Call::Kind::Vibrate, 40},
                                                {Call::Kind::Vibrate, Platform::kLongestVibration},
                                                {Call::Kind::Cancel, 0}}));
}

// A phone's motor, as a later platform layer would install it.
class FakeMotor final : public Vibrator {
 public:
  explicit FakeMotor(std::vector<int>* buzzes) : buzzes_(buzzes) {}
  bool HasVibrator() const override { return true; }
  void Vibrate(int milliseconds) override { buzzes_->push_back(milliseconds); }
  void VibratePattern(const std::vector<int64_t>& pattern, int /*repeat*/) override {
    // Encodes the number of entries, not their durations: a pattern of four would be noted as
    // 4000.
    buzzes_->push_back(static_cast<int>(pattern.size()) * 1000);
  }
  // Requests below zero are dropped by the platform, so -1 cannot be confused with a vibration
  // length.
  void Cancel() override { buzzes_->push_back(-1); }

 private:
  std::vector<int>* buzzes_;
};

TEST(PlatformVibrator, AnInstalledMotorGetsTheCalls) {
  enginetest::HeadlessApp h;
  Platform& platform = Platform::Of(*h.app);
  std::vector<int> buzzes;
  // The platform takes ownership of the motor, while the list of buzzes stays with the test.
  platform.SetVibrator(std::make_unique<FakeMotor>(&buzzes));
  EXPECT_TRUE(platform.vibrator().HasVibrator());
  platform.Vibrate(25);
  platform.CancelVibration();
  EXPECT_EQ(buzzes, (std::vector<int>{25, -1}));

  // Passing null brings back the desktop recorder, so vibrator() still has an object to refer to.
  platform.SetVibrator(nullptr);
  EXPECT_NE(dynamic_cast<DesktopVibrator*>(&platform.vibrator()), nullptr);
}

TEST(PlatformFocus, FollowsTheFrameEvents) {
  enginetest::HeadlessApp h;
  Platform& platform = Platform::Of(*h.app);
  EXPECT_TRUE(platform.IsFocused());
  // Pushing only queues the event; focus is checked after the next frame has handled it.
  h.backend->Push({AppEventType::FocusLost});
  h.Frames(1);
  EXPECT_FALSE(platform.IsFocused());
  h.Frames(1);
  EXPECT_FALSE(platform.IsFocused()) << "stays unfocused until told otherwise";
  // Away and back within one frame: the last word counts.
  h.backend->Push({AppEventType::FocusLost});
  h.backend->Push({AppEventType::FocusGained});
  h.Frames(1);
  EXPECT_TRUE(platform.IsFocused());
}

// Quit is a request: the application still reports running straight after the call and stops once
// one more frame has run.
TEST(PlatformQuit, EndsTheApplicationAfterTheFrame) {
  enginetest::HeadlessApp h;
  h.Frames(1);
  Platform::Of(*h.app).Quit();
  EXPECT_TRUE(h.app->IsRunning());
  h.Frames(1);
  EXPECT_FALSE(h.app->IsRunning());
}

}  // namespace
}  // namespace engine
