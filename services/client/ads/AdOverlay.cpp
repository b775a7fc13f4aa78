/*
 * Draws the banner strips and the one full-screen ad or consent form out of the engine's interface
 * parts, and keeps them current from a per-frame Tick. Strips are polled: Tick compares the
 * topmost showing banner with what is drawn and rebuilds only on a difference. The full-screen
 * side rests on ad_ and form_, of which no more than one is set at a time; both must be empty
 * before either Show call accepts something new. Closing clears that state first and calls the
 * owner's handler last. Engine objects are held through Refs that can go empty, so what is missing
 * is built again from the cores.
 */
#include "services/client/ads/AdOverlay.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/loop/Application.h"
#include "engine/math/Color.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace services::client::ads {

using engine::Alignment;
using engine::Color;
using engine::GameObject;
using engine::Vector2;

namespace {

// The two waits are used when a creative brings no positive number of seconds of its own.
constexpr double kInterstitialWaitSeconds = 5.0;
constexpr double kRewardedSeconds = 15.0;

// Equal anchors make `size` the box's own size; anchors set apart make it an addition to the span
// between them, so zero fills that span.
GameObject& Child(GameObject& parent, std::string name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 size, Vector2 position) {
  // Made in the parent's scene, so whatever hangs under the persistent root survives scene loads
  // with it.
  GameObject& o = parent.scene().CreateObject(std::move(name), &parent.transform());
  auto& rt = o.AddComponent<engine::RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.pivot = pivot;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return o;
}

// A box of a fixed size at one point of the parent.
GameObject& Pinned(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, Vector2 position = {},
                   Vector2 pivot = {0.5f, 0.5f}) {
  return Child(parent, std::move(name), anchor, anchor, pivot, size, position);
}

// Anchored to opposite corners with nothing added, so it follows the parent through every change
// of size.
GameObject& Stretched(GameObject& parent, std::string name) {
  return Child(parent, std::move(name), {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
}

// Touches are off unless asked for, so decorations never catch a tap meant for the panel or button
// they lie on.
engine::Image& Paint(GameObject& o, Color color, float cornerRadius = 0.0f, bool takesTouches = false) {
  auto& image = o.AddComponent<engine::Image>();
  image.color = color;
  image.cornerRadius = cornerRadius;
  image.raycastTarget = takesTouches;
  return image;
}

engine::Text& Write(GameObject& o, std::string text, float fontSize, Color color,
                    Alignment alignment = Alignment::MiddleCenter, bool bold = false, bool wrap = true) {
  auto& label = o.AddComponent<engine::Text>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = alignment;
  label.bold = bold;
  label.wrap = wrap;
  return label;
}

// The fallback is put in first and the result of FromHex is not looked at: a colour it does not
// write stays the fallback.
Color ColourOf(const std::string& hex, Color fallback) {
  Color out = fallback;
  Color::FromHex(hex.c_str(), out);
  return out;
}

// Dark ink on light backgrounds and light ink on dark ones, whatever colours a creative picks.
Color InkOn(Color background) {
  // The weights add up to 1, so luma stays within 0 to 1 like the channels. The fallback accent
  // (1, 0.8, 0.2) comes to about 0.79 and gets dark ink; the strip's fallback background (0.1,
  // 0.12, 0.2) comes to about 0.12 and gets white.
  const float luma = 0.299f * background.r + 0.587f * background.g + 0.114f * background.b;
  return luma > 0.6f ? Color{0.08f, 0.09f, 0.12f, 1.0f} : Color::White();
}

Color Darker(Color c, float by) { return {c.r * by, c.g * by, c.b * by, c.a}; }

// A corner radius of half the side rounds the square into a circle.
void Disc(GameObject& parent, const char* name, Color color, float diameter, Vector2 at = {}) {
  Paint(Pinned(parent, name, {0.5f, 0.5f}, {diameter, diameter}, at), color, diameter * 0.5f);
}

void Box(GameObject& parent, const char* name, Color color, Vector2 size, Vector2 at, float radius) {
  Paint(Pinned(parent, name, {0.5f, 0.5f}, size, at), color, radius);
}

// The creative's picture, drawn from plain shapes in `side` × `side` canvas units.
void DrawArt(GameObject& art, const std::string& kind, Color accent, Color background, float side) {
  const Color shade = Darker(accent, 0.7f);
  if (kind == "paddle") {
    // Later shapes cover earlier ones, so the order matters: the face in the background colour
    // leaves only a ring of the rim to see.
    Disc(art, "Rim", accent, side);
    Disc(art, "Face", background, side * 0.62f);
    Disc(art, "Knob", shade, side * 0.36f);
  } else if (kind == "trophy") {
    Box(art, "Cup", accent, {side * 0.62f, side * 0.46f}, {0.0f, side * 0.18f}, side * 0.2f);
    Box(art, "Stem", shade, {side * 0.12f, side * 0.26f}, {0.0f, -side * 0.16f}, 0.0f);
    Box(art, "Base", accent, {side * 0.5f, side * 0.12f}, {0.0f, -side * 0.34f}, side * 0.04f);
  } else if (kind == "coins") {
    // Offsets of -0.28, 0 and 0.28 of the side are less than a coin's width of 0.46, so neighbours
    // overlap; the middle coin sits higher than the outer two.
    for (int i = 0; i < 3; ++i) {
      const float x = (static_cast<float>(i) - 1.0f) * side * 0.28f;
      const float y = (i == 1 ? 0.08f : -0.06f) * side;
      Disc(art, "Coin", accent, side * 0.46f, {x, y});
      Disc(art, "Mark", shade, side * 0.22f, {x, y});
    }
  } else if (kind == "board") {
    // The ice is smaller by 0.08 of the side both ways, which leaves an even border of 0.04 all
    // round.
    Box(art, "Rink", accent, {side * 0.62f, side}, {}, side * 0.1f);
    Box(art, "Ice", background, {side * 0.54f, side * 0.92f}, {}, side * 0.07f);
    Box(art, "Line", accent, {side * 0.54f, side * 0.03f}, {}, 0.0f);
    Disc(art, "Circle", accent, side * 0.22f);
    Disc(art, "Spot", background, side * 0.16f);
  } else {  // a puck, and whatever the network names that the client does not know
    Disc(art, "Puck", accent, side);
    Disc(art, "Top", shade, side * 0.72f);
  }
}

// Hung by its top left corner from the parent's, so a positive x and a negative y in `at` move it
// inwards.
GameObject& Badge(GameObject& parent, Vector2 size, Vector2 at, Color accent, Color background) {
  GameObject& badge = Pinned(parent, "AdBadge", {0.0f, 1.0f}, size, at, {0.0f, 1.0f});
  Paint(badge, accent, size.y * 0.25f);
  Write(Stretched(badge, "Label"), "Ad", size.y * 0.7f, background, Alignment::MiddleCenter, true, false);
  return badge;
}

// An empty Ref is fine here. The Ref is emptied at once, so callers can test it or fill it again
// in the same frame while the old object waits for its end.
void Throw(engine::Ref<GameObject>& object) {
  if (GameObject* o = object.Get()) {
    // Gone from sight and touch at once; the object itself at the end of the frame.
    o->SetActive(false);
    o->scene().Destroy(*o);
  }
  object.Reset();
}

// Rounded up, so zero appears only when the time is really over: 14.2 gives 0:15, 75 gives 1:15.
std::string ClockText(double seconds) {
  const int whole = static_cast<int>(std::ceil(seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

}  // namespace

AdOverlay::AdOverlay(MobileAds& ads) : ads_(ads) {}

AdOverlay::~AdOverlay() = default;

// The smaller scale wins. A 1080 by 1920 screen gives 3 pixels a point and a strip of 150; a 1920
// by 1080 window gives min(5.33, 1.69), a strip of about 84.
float AdOverlay::BannerPixelsFor(int screenWidth, int screenHeight) {
  const float pixelsPerPoint =
      std::min(static_cast<float>(screenWidth) / 360.0f, static_cast<float>(screenHeight) / 640.0f);
  return static_cast<float>(AdSize::Banner().height) * std::max(pixelsPerPoint, 0.0f);
}

GameObject& AdOverlay::Root() {
  // A root already marked for destruction can still be reached through the Ref; building on it
  // would lose the new objects at the end of the frame.
  if (GameObject* root = root_.Get(); root != nullptr && !root->IsPendingDestroy()) return *root;
  // Among the objects that survive loads: "Home" reloads the game's scene under a showing ad.
  GameObject& root = engine::SceneManager::Of(ads_.App()).Persistent().CreateObject("AdOverlay");
  root.AddComponent<engine::RectTransform>();
  auto& scaler = root.AddComponent<engine::CanvasScaler>();
  // The fixed sizes in the full-screen builders are units of this 1080 by 1920 layout, not pixels.
  scaler.referenceResolution = {1080.0f, 1920.0f};
  scaler.matchWidthOrHeight = 0.5f;
  root.AddComponent<engine::Canvas>().sortingOrder = kSortingOrder;
  root_ = &root;
  // Made before the full-screen layer so that layer, the later sibling, is drawn over it.
  strips_ = &Stretched(root, "Strips");
  fullScreen_ = &Stretched(root, "FullScreen");
  return root;
}

GameObject& AdOverlay::StripLayer() {
  // Called for its side effect: when the root is gone it refills strips_ too, which the next line
  // dereferences.
  Root();
  return *strips_;
}

GameObject& AdOverlay::FullScreenLayer() {
  Root();
  return *fullScreen_;
}

// Only weak pointers are kept, so the overlay does not keep a dropped view's core alive. Expired
// ones are swept here, where the list grows.
void AdOverlay::AddBanner(const std::shared_ptr<BannerView::Core>& banner) {
  std::erase_if(banners_, [](const std::weak_ptr<BannerView::Core>& b) { return b.expired(); });
  banners_.push_back(banner);
}

std::shared_ptr<BannerView::Core> AdOverlay::TopmostBanner(AdPosition position) const {
  // The latest view made is drawn over the others, as its strip would be.
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
    // The lock can fail for a view dropped since the last sweep; on success it keeps the core
    // alive for the caller.
    std::shared_ptr<BannerView::Core> banner = it->lock();
    if (banner && banner->position == position && banner->Showing()) return banner;
  }
  return nullptr;
}

// Zero while no banner shows there. Otherwise the height follows from the screen alone; the size
// the view was made with plays no part.
float AdOverlay::BannerPixels(AdPosition position) const {
  if (!TopmostBanner(position)) return 0.0f;
  const engine::Backend& backend = ads_.App().backend();
  return BannerPixelsFor(backend.Width(), backend.Height());
}

void AdOverlay::UpdateStrip(Strip& strip, AdPosition position) {
  std::optional<api::AdCreative> creative;
  if (std::shared_ptr<BannerView::Core> banner = TopmostBanner(position)) {
    // The creative is copied under the core's mutex, so the strip is built from a steady copy
    // after the lock is released.
    std::lock_guard lock(banner->mutex);
    creative = banner->creative;
  }
  // Reached on every frame without a banner; throwing away an empty strip does nothing.
  if (!creative) {
    Throw(strip.object);
    strip.creativeId.clear();
    return;
  }
  const float pixels = BannerPixels(position);
  // A rebuild takes a lost object, another creative or another pixel height, as after a window
  // resize. Comparing floats exactly works because the same screen size gives the same result.
  if (strip.object && strip.creativeId == creative->id && strip.pixels == pixels) return;
  Throw(strip.object);
  // Fetched before the scale is read, since this call may be what makes the canvas.
  GameObject& root = Root();
  // The height is fixed in pixels but the layout is in canvas units: 150 pixels at a scale factor
  // of 1.5 are 100 units.
  const float units = pixels / root.GetComponent<engine::Canvas>()->ScaleFactor();
  BuildStrip(strip, position, *creative, units);
  strip.creativeId = creative->id;
  strip.pixels = pixels;
}

// `h` is the strip's height in canvas units, and every measure below is a share of it, so the
// layout keeps its proportions on any screen.
void AdOverlay::BuildStrip(Strip& strip, AdPosition position, const api::AdCreative& creative, float h) {
  const bool top = position == AdPosition::Top;
  const float edge = top ? 1.0f : 0.0f;
  const Color background = ColourOf(creative.background, Color{0.1f, 0.12f, 0.2f, 1.0f});
  const Color accent = ColourOf(creative.accent, Color{1.0f, 0.8f, 0.2f, 1.0f});
  const Color ink = InkOn(background);

  // The x anchors run from 0 to 1 with no added width, so the bar spans the screen. The pivot lies
  // on the same edge as the anchors, which makes the bar grow inwards from it.
  GameObject& bar = Child(StripLayer(), top ? "TopBanner" : "BottomBanner", {0.0f, edge}, {1.0f, edge}, {0.5f, edge},
                          {0.0f, h}, {0.0f, 0.0f});
  // Takes the taps on itself, so a tap on the strip never reaches the game; elsewhere the game
  // plays on.
  Paint(bar, background, 0.0f, true);

  // The content keeps the standard banner's 320 to 50 shape, centred in the wider bar: with h =
  // 150 a point is 3 units and the content 960 wide.
  const float unit = h / static_cast<float>(AdSize::Banner().height);
  const float width = static_cast<float>(AdSize::Banner().width) * unit;
  GameObject& art = Pinned(bar, "Art", {0.5f, 0.5f}, {h * 0.8f, h * 0.8f}, {-width * 0.5f + h * 0.5f, 0.0f});
  DrawArt(art, creative.art, accent, background, h * 0.8f);
  // With h = 150 the art spans -465 to -345 and the text -322.5 to 465, so the two never meet.
  const float textLeft = -width * 0.5f + h * 1.05f;
  const float textRight = width * 0.5f - h * 0.1f;
  const Vector2 textSize{textRight - textLeft, h * 0.42f};
  const float textX = (textLeft + textRight) * 0.5f;
  Write(Pinned(bar, "Title", {0.5f, 0.5f}, textSize, {textX, h * 0.2f}), creative.title, h * 0.3f, ink,
        Alignment::MiddleLeft, true, false);
  // Small enough that the longest body a creative may have fits on the strip's one line.
  Write(Pinned(bar, "Body", {0.5f, 0.5f}, textSize, {textX, -h * 0.2f}), creative.body, h * 0.17f, ink,
        Alignment::MiddleLeft, false, false);
  // Pinned to the bar's own corner, not to the centred content.
  Badge(bar, {h * 0.42f, h * 0.28f}, {h * 0.06f, -h * 0.06f}, accent, background);
  strip.object = &bar;
}

// A refusal leaves what is on screen untouched, and the new ad's handlers are not called; the
// caller learns of it from the return value alone.
bool AdOverlay::ShowFullScreen(const std::shared_ptr<FullScreenCore>& ad) {
  if (ad_ || form_) return false;
  ad_ = ad;
  // The start time and the reward flag must be set before building, because BuildFullScreen ends
  // in UpdateFullScreen, which reads both.
  shownAt_ = ads_.App().time().unscaledTime;
  rewardPaid_ = false;
  BuildFullScreen();
  return true;
}

bool AdOverlay::ShowConsentForm(const std::shared_ptr<ConsentForm::Core>& form) {
  if (ad_ || form_) return false;
  form_ = form;
  BuildConsentForm();
  return true;
}

// Runs for a new ad and again from Tick when the panel is lost. It leaves shownAt_ and rewardPaid_
// alone, so a rebuilt panel goes on with the same countdown and cannot pay twice.
void AdOverlay::BuildFullScreen() {
  const api::AdCreative& creative = ad_->creative;
  const bool rewarded = ad_->format == api::AdFormat::Rewarded;
  const Color background = ColourOf(creative.background, Color{0.06f, 0.07f, 0.12f, 1.0f});
  const Color accent = ColourOf(creative.accent, Color{1.0f, 0.8f, 0.2f, 1.0f});
  const Color ink = InkOn(background);

  // Opaque and a touch target over the whole screen: nothing of the game beneath is seen or
  // pressed while the ad shows.
  GameObject& panel = Stretched(FullScreenLayer(), rewarded ? "RewardedAd" : "InterstitialAd");
  Paint(panel, background, 0.0f, true);
  Badge(panel, {120.0f, 72.0f}, {40.0f, -40.0f}, accent, background);

  GameObject& art = Pinned(panel, "Art", {0.5f, 0.64f}, {520.0f, 520.0f});
  DrawArt(art, creative.art, accent, background, 520.0f);
  Write(Pinned(panel, "Title", {0.5f, 0.42f}, {960.0f, 160.0f}), creative.title, 84.0f, ink, Alignment::MiddleCenter,
        true);
  Write(Pinned(panel, "Body", {0.5f, 0.32f}, {900.0f, 220.0f}), creative.body, 48.0f, ink);
  GameObject& action = Pinned(panel, "Action", {0.5f, 0.19f}, {640.0f, 150.0f});
  Paint(action, accent, 40.0f);
  Write(Stretched(action, "Label"), creative.action, 56.0f, InkOn(accent), Alignment::MiddleCenter, true, false);

  // A rewarded ad shows timer and close button together, so the timer goes to the middle. An
  // interstitial shows one at a time, and both use the right corner.
  GameObject& timer = rewarded ? Pinned(panel, "Timer", {0.5f, 1.0f}, {640.0f, 90.0f}, {0.0f, -60.0f}, {0.5f, 1.0f})
                               : Pinned(panel, "Timer", {1.0f, 1.0f}, {420.0f, 90.0f}, {-50.0f, -60.0f}, {1.0f, 1.0f});
  timerText_ = &Write(timer, "", 44.0f, ink, rewarded ? Alignment::MiddleCenter : Alignment::MiddleRight, false, false);

  GameObject& close = Pinned(panel, "Close", {1.0f, 1.0f}, {130.0f, 130.0f}, {-40.0f, -40.0f}, {1.0f, 1.0f});
  Paint(close, Color{0.0f, 0.0f, 0.0f, 0.6f}, 65.0f, true);
  Write(Stretched(close, "Label"), "\xC3\x97", 90.0f, Color::White(), Alignment::MiddleCenter, false, false);
  // The listener throws away the panel its own button sits on; destruction waits for the end of
  // the frame, so the button outlasts the call.
  close.AddComponent<engine::Button>().AddListener([this] { CloseFullScreen(); });
  // A rewarded video may be left at any time; an interstitial only after its wait.
  close.SetActive(rewarded);

  panel_ = &panel;
  closeButton_ = &close;
  // Fills in the timer text now, which would otherwise stay blank until the next Tick.
  UpdateFullScreen();
}

// Sets no close button: the form is left by one of its two buttons or by the back key.
void AdOverlay::BuildConsentForm() {
  const api::ConsentFormRecord& record = form_->record;
  const Color paper{0.96f, 0.96f, 0.97f, 1.0f};
  const Color ink{0.1f, 0.11f, 0.14f, 1.0f};
  const Color blue{0.16f, 0.4f, 0.9f, 1.0f};

  GameObject& panel = Stretched(FullScreenLayer(), "ConsentForm");
  Paint(panel, paper, 0.0f, true);
  Write(Pinned(panel, "Title", {0.5f, 0.84f}, {940.0f, 200.0f}), record.title, 72.0f, ink, Alignment::MiddleCenter,
        true);
  Write(Pinned(panel, "Body", {0.5f, 0.56f}, {940.0f, 760.0f}), record.body, 44.0f, ink, Alignment::UpperLeft);

  GameObject& consent = Pinned(panel, "Consent", {0.5f, 0.25f}, {800.0f, 150.0f});
  Paint(consent, blue, 40.0f, true);
  Write(Stretched(consent, "Label"), record.consentLabel, 56.0f, Color::White(), Alignment::MiddleCenter, true, false);
  consent.AddComponent<engine::Button>().AddListener([this] { ChooseConsent(true); });

  GameObject& refuse = Pinned(panel, "Refuse", {0.5f, 0.15f}, {800.0f, 130.0f});
  Paint(refuse, Color{0.86f, 0.87f, 0.9f, 1.0f}, 40.0f, true);
  Write(Stretched(refuse, "Label"), record.refuseLabel, 50.0f, ink, Alignment::MiddleCenter, false, false);
  refuse.AddComponent<engine::Button>().AddListener([this] { ChooseConsent(false); });

  panel_ = &panel;
  consentButton_ = &consent;
}

// Unscaled time keeps the countdown running while the game has its time scale at zero.
double AdOverlay::Elapsed() const { return ads_.App().time().unscaledTime - shownAt_; }

// The creative's own seconds come first; zero or a negative number falls back to the format's
// default.
double AdOverlay::Wait() const {
  if (!ad_) return 0.0;
  if (ad_->creative.seconds > 0) return ad_->creative.seconds;
  return ad_->format == api::AdFormat::Rewarded ? kRewardedSeconds : kInterstitialWaitSeconds;
}

// Never negative: a 15 second ad shown at 100.0 has 10.5 left at 104.5 and 0 from 115.0 on.
double AdOverlay::SecondsLeft() const { return ad_ ? std::max(0.0, Wait() - Elapsed()) : 0.0; }

// Needs ad_ to be set, which both callers see to.
void AdOverlay::UpdateFullScreen() {
  const double left = SecondsLeft();
  engine::Text* timer = timerText_.Get();
  GameObject* close = closeButton_.Get();
  if (timer == nullptr || close == nullptr) return;
  if (ad_->format == api::AdFormat::Interstitial) {
    // The timer and the close button trade places when the wait ends; SetActive is called only on
    // a change, not every frame.
    const bool closable = left <= 0.0;
    if (close->ActiveSelf() != closable) close->SetActive(closable);
    if (timer->gameObject().ActiveSelf() == closable) timer->gameObject().SetActive(!closable);
    timer->text = "Close in " + std::to_string(static_cast<int>(std::ceil(left)));
    return;
  }
  if (rewardPaid_) return;
  if (left > 0.0) {
    timer->text = "Reward in " + ClockText(left);
    return;
  }
  // Raised before the handler runs, so the reward is paid once per showing even if the handler
  // leads back here. The local pointer keeps the core alive whatever happens to ad_ meanwhile.
  rewardPaid_ = true;
  timer->text = "Reward earned";
  std::shared_ptr<FullScreenCore> ad = ad_;
  ad->RaiseReward(Reward{"coins", 1.0});
}

// Leaves the start time and reward flag as they are, since ShowFullScreen sets both anew.
void AdOverlay::ClearFullScreen() {
  Throw(panel_);
  closeButton_.Reset();
  consentButton_.Reset();
  timerText_.Reset();
  ad_.reset();
  form_.reset();
}

void AdOverlay::CloseFullScreen() {
  // Copied before the clearing, which drops ad_. As the handler runs last, it can show another ad
  // or form straight away without being refused.
  std::shared_ptr<FullScreenCore> ad = ad_;
  if (!ad) return;
  ClearFullScreen();
  ad->RaiseClosed();
}

// An empty `given` means the back key: the form goes, but no answer is stored. A real answer is
// recorded before onDismissed, so the handler already reads the new status.
void AdOverlay::ChooseConsent(std::optional<bool> given) {
  std::shared_ptr<ConsentForm::Core> form = form_;
  if (!form) return;
  ClearFullScreen();
  if (given) RecordConsent(ads_.App(), *given);
  if (form->onDismissed) form->onDismissed(std::nullopt);
}

void AdOverlay::Tick(engine::Application& app) {
  UpdateStrip(top_, AdPosition::Top);
  UpdateStrip(bottom_, AdPosition::Bottom);
  if (!ad_ && !form_) return;
  // Made again when something took it away.
  if (!panel_) {
    if (ad_) {
      BuildFullScreen();
    } else {
      BuildConsentForm();
    }
  }
  // Any Escape press in this frame's events counts once, however many there are.
  bool back = false;
  for (const engine::AppEvent& e : app.FrameEvents()) {
    if (e.type == engine::AppEventType::KeyDown && e.key == SDLK_ESCAPE) back = true;
  }
  if (form_) {
    if (back) ChooseConsent(std::nullopt);
    return;
  }
  // Comes before the back key is judged, so an interstitial whose wait ends in this frame can be
  // left in this frame. Until then its close button is inactive and the key does nothing.
  UpdateFullScreen();
  if (back && closeButton_ && closeButton_->ActiveSelf()) CloseFullScreen();
}

MobileAds::Showing AdOverlay::OnScreen() const {
  if (form_) return MobileAds::Showing::ConsentForm;
  if (!ad_) return MobileAds::Showing::None;
  return ad_->format == api::AdFormat::Rewarded ? MobileAds::Showing::Rewarded : MobileAds::Showing::Interstitial;
}

// For a consent form this is the consent button, as the form has no close button. Empty while an
// interstitial still makes the player wait.
std::optional<Vector2> AdOverlay::CloseButtonPoint() const {
  GameObject* target = form_ ? consentButton_.Get() : closeButton_.Get();
  if (target == nullptr || !target->ActiveInHierarchy()) return std::nullopt;
  const engine::Canvas* canvas = root_ ? root_->GetComponent<engine::Canvas>() : nullptr;
  if (canvas == nullptr) return std::nullopt;
  // With a screen 1920 high, a button 130 high whose lower edge is at 1750 has its centre at 1815,
  // which is 105 from the top.
  const engine::ScreenRect r = target->GetComponent<engine::RectTransform>()->ScreenBounds();
  // Screen rectangles have y up; players and scripts count from the top.
  return Vector2{r.x + r.width * 0.5f, canvas->ScreenSize().y - (r.y + r.height * 0.5f)};
}

}  // namespace services::client::ads
