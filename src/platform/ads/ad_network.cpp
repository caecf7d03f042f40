/*
 * Simulates an advert network inside the process, with a queue of timed callbacks and a seeded
 * random generator deciding what loads and what fails. Requests check their preconditions, change
 * state and queue their outcome; listeners are called from DeliverDue, which also moves the clock
 * now_, so nothing happens until it is called. One full-screen advert at a time lives in shown_,
 * while the banner has its own state beside it. Timers carry the number of the load or advert they
 * belong to and do nothing once that has been replaced.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"

namespace qm {
namespace {

// Every code in this group is non-zero, because callers read a code of 0 as "no error".
AdError NotInitialised() { return {508, "Network not initialised"}; }
AdError NoFill() { return {509, "No ads to show"}; }
AdError UnitNotInitialised() { return {510, "Ad unit not initialised"}; }
AdError NoConnection() { return {520, "No internet connection"}; }
AdError NoRewardedVideo() { return {1022, "Rewarded video show failed: no video available"}; }
AdError ShowFailed() { return {1036, "Show failed: the advert could not be displayed"}; }
AdError InterstitialNotLoaded() { return {1037, "Interstitial show failed: not loaded"}; }
AdError AnotherOnScreen() { return {1038, "Show failed: another advert is on screen"}; }

void BannerDimensions(BannerSize size, int& w, int& h) {
  switch (size) {
    case BannerSize::Banner: w = 320; h = 50; return;
    case BannerSize::Large: w = 320; h = 90; return;
    case BannerSize::Rectangle: w = 300; h = 250; return;
    // A width of 0 stands for the full screen width; BannerScreenRect fills it in.
    case BannerSize::Smart: w = 0; h = 50; return;
  }
}

// Builds one line of the integration report. With two of three listeners set and "closed" unset,
// the group "x" gives "  x listeners: 2 of 3 registered (missing: closed)".
std::string Registered(std::string_view group, std::initializer_list<std::pair<const char*, bool>> items) {
  int have = 0;
  std::string missing;
  for (const auto& [name, registered] : items) {
    if (registered) {
      ++have;
    } else {
      missing += missing.empty() ? "" : ", ";
      missing += name;
    }
  }
  std::string line = "  " + std::string(group) + " listeners: " + std::to_string(have) + " of " +
                     std::to_string(items.size()) + " registered";
  if (!missing.empty()) line += " (missing: " + missing + ")";
  return line;
}

}  // namespace

std::string AdError::ToString() const { return "code " + std::to_string(code) + ": " + description; }

std::string AdInfo::ToString() const {
  return "adUnit: " + adUnit + ", adNetwork: " + adNetwork + ", instanceId: " + instanceId;
}

std::string AdPlacement::ToString() const {
  return "placement: " + name + ", reward: " + rewardName + " x" + std::to_string(rewardAmount);
}

// The generator reads the seed from settings_, as the parameter has been moved from by then. This
// needs settings_ declared before rng_ in the class, since members are initialised in declaration
// order.
AdNetwork::AdNetwork(AdSettings settings) : settings_(std::move(settings)), rng_(settings_.seed) {}

AdNetwork::~AdNetwork() = default;

// ---- queue and randomness ---------------------------------------------------------------------

void AdNetwork::Queue(double delay, std::function<void()> deliver) {
  // The delay counts from now_, the time of the latest delivery, not from the moment of the call.
  // With now_ at 10 and a delay of 2, the entry is due at 12.
  Pending p{now_ + delay, nextSeq_++, std::move(deliver)};
  // Sorted by (due, seq); seq only grows, so the new entry goes after every entry due no later.
  auto at = std::upper_bound(queue_.begin(), queue_.end(), p.due,
                             [](double due, const Pending& q) { return due < q.due; });
  queue_.insert(at, std::move(p));
}

void AdNetwork::DeliverDue(double nowRealSeconds) {
  if (delivering_) return;  // a listener asked for delivery: the running one covers it
  // Clears the flag even when a listener throws; left set, it would make every later call return
  // at once.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{delivering_};
  delivering_ = true;
  // The clock never runs backwards, even if the caller passes an earlier time than before.
  now_ = std::max(now_, nowRealSeconds);
  // Entries queued from here on wait for the next call, even with no delay. Without this limit a
  // listener that queues a new zero-delay entry each time would keep the loop running for ever.
  const std::uint64_t queuedBefore = nextSeq_;
  // Entries queued by listeners below are due no earlier than now_, so they sort after every
  // older entry that is due: stopping at the first young one leaves no older due entry behind.
  while (!queue_.empty() && queue_.front().due <= now_ && queue_.front().seq < queuedBefore) {
    // Taken out of the queue before it is called, because the callback may insert entries while it
    // runs.
    std::function<void()> deliver = std::move(queue_.front().deliver);
    queue_.pop_front();
    deliver();
  }
}

double AdNetwork::Draw() {
  // splitmix64: small, fast, and the same sequence on every platform for a given seed.
  std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1. So a fill of 1
  // always fills and a show_fail of 0 never fails. Each call advances the sequence, so an added or
  // dropped draw changes all later outcomes for the same seed.
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

bool AdNetwork::HasUnit(AdUnit unit) const {
  return std::find(units_.begin(), units_.end(), unit) != units_.end();
}

// The first failed check decides the error: a load before Init while offline reports 508, not 520.
// The connection matters to loads only, so an advert already loaded can be shown offline.
AdError AdNetwork::Precondition(AdUnit unit, bool isLoad) const {
  if (!initialized_) return NotInitialised();
  if (!HasUnit(unit)) return UnitNotInitialised();
  if (isLoad && !connected_) return NoConnection();
  return {};
}

// ---- initialisation ---------------------------------------------------------------------------

void AdNetwork::Init(std::string_view appKey, const std::vector<AdUnit>& units) {
  // Kept even when the key is refused, so that ValidateIntegration can report it.
  lastKeyTried_ = std::string(appKey);
  if (!IsValidAppKey(appKey)) {
    Log::Warning("Ad network: initialisation refused: the application key \"" + lastKeyTried_ +
                 "\" is not 9 digits or lowercase letters");
    return;
  }
  // Calling again with the same key is allowed: it adds units not yet listed and raises the
  // completion event once more.
  if (initialized_ && appKey != appKey_) {
    Log::Warning("Ad network: initialisation with another application key refused; keeping \"" +
                 appKey_ + "\"");
    return;
  }
  initialized_ = true;
  appKey_ = std::string(appKey);
  for (AdUnit u : units)
    if (!HasUnit(u)) units_.push_back(u);
  // Queued, so listeners added after Init returns but before the next delivery still hear it.
  Queue(0, [this] { onInitializationCompleted.Invoke(); });
  // Rewarded videos load by themselves from here on. A repeated Init starts no second load, as the
  // request is ignored while one is under way or a video is available.
  if (HasUnit(AdUnit::RewardedVideo)) RequestRewardedLoad(settings_.latency);
}

void AdNetwork::ValidateIntegration() const {
  Log::Info("Ad network integration validation:");
  if (lastKeyTried_.empty() && !initialized_) {
    Log::Info("  app key: MISSING (Init has not been called)");
  } else {
    // Once initialised, the key in use is reported, not a different one refused later.
    const std::string& key = initialized_ ? appKey_ : lastKeyTried_;
    Log::Info("  app key: \"" + key + "\" " +
              (IsValidAppKey(key) ? "VALID" : "INVALID (expected 9 digits or lowercase letters)"));
  }
  Log::Info(std::string("  initialised: ") + (initialized_ ? "yes" : "no"));
  std::string units;
  for (AdUnit u : units_) units += (units.empty() ? "" : ", ") + std::string(AdUnitName(u));
  Log::Info("  ad units: " + (units.empty() ? std::string("none") : units));
  Log::Info(Registered("initialisation",
                       {{"initialisation completed", onInitializationCompleted.HasSubscribers()}}));
  Log::Info(Registered("banner", {{"loaded", onBannerLoaded.HasSubscribers()},
                                  {"load failed", onBannerLoadFailed.HasSubscribers()},
                                  {"clicked", onBannerClicked.HasSubscribers()},
                                  {"screen presented", onBannerScreenPresented.HasSubscribers()},
                                  {"screen dismissed", onBannerScreenDismissed.HasSubscribers()},
                                  {"left application", onBannerLeftApplication.HasSubscribers()}}));
  Log::Info(Registered("interstitial",
                       {{"ready", onInterstitialReady.HasSubscribers()},
                        {"load failed", onInterstitialLoadFailed.HasSubscribers()},
                        {"show succeeded", onInterstitialShowSucceeded.HasSubscribers()},
                        {"show failed", onInterstitialShowFailed.HasSubscribers()},
                        {"clicked", onInterstitialClicked.HasSubscribers()},
                        {"opened", onInterstitialOpened.HasSubscribers()},
                        {"closed", onInterstitialClosed.HasSubscribers()}}));
  Log::Info(Registered("rewarded video",
                       {{"opened", onRewardedVideoOpened.HasSubscribers()},
                        {"clicked", onRewardedVideoClicked.HasSubscribers()},
                        {"closed", onRewardedVideoClosed.HasSubscribers()},
                        {"availability changed", onRewardedVideoAvailabilityChanged.HasSubscribers()},
                        {"started", onRewardedVideoStarted.HasSubscribers()},
                        {"ended", onRewardedVideoEnded.HasSubscribers()},
                        {"rewarded", onRewardedVideoRewarded.HasSubscribers()},
                        {"show failed", onRewardedVideoShowFailed.HasSubscribers()}}));
}

void AdNetwork::OnApplicationPause(bool paused) { appPaused_ = paused; }

// ---- banner -----------------------------------------------------------------------------------

void AdNetwork::LoadBanner(BannerSize size, BannerPosition position) {
  AdError err = Precondition(AdUnit::Banner, true);
  if (err.code != 0) {
    Queue(0, [this, err] { onBannerLoadFailed.Invoke(err); });
    return;
  }
  // Each load takes a new number, and the callback compares its own with the latest. If a second
  // load starts before the first is delivered, the first finds 2 where it holds 1 and stops, so
  // only the second reports.
  const std::uint64_t id = ++bannerLoadId_;
  // The old banner goes at once, so if this load fails no banner is left on screen.
  banner_ = BannerState{};
  banner_.loading = true;
  banner_.size = size;
  banner_.position = position;
  BannerDimensions(size, banner_.widthDp, banner_.heightDp);
  bannerHidden_ = false;
  Queue(settings_.latency, [this, id] {
    if (id != bannerLoadId_) return;  // replaced or destroyed meanwhile
    banner_.loading = false;
    // The fill is the share of loads that succeed: at 0.75 a draw of 0.8 fails and one of 0.3
    // loads.
    if (Draw() >= settings_.fill) {
      onBannerLoadFailed.Invoke(NoFill());
      return;
    }
    banner_.loaded = true;
    // HideBanner during the load is remembered, so the banner then arrives loaded but unseen until
    // DisplayBanner.
    banner_.visible = !bannerHidden_;
    bannerInfo_ = AdInfo{std::string(AdUnitName(AdUnit::Banner)), "house",
                         "banner-" + std::to_string(++bannerCount_)};
    onBannerLoaded.Invoke(bannerInfo_);
  });
}

void AdNetwork::DisplayBanner() {
  bannerHidden_ = false;
  // Before the load is done this shows nothing yet, but the cleared flag lets the banner appear on
  // arrival.
  banner_.visible = banner_.loaded;
}

void AdNetwork::HideBanner() {
  bannerHidden_ = true;
  banner_.visible = false;
}

void AdNetwork::DestroyBanner() {
  ++bannerLoadId_;  // a load under way is dropped
  banner_.loaded = banner_.visible = banner_.loading = false;
}

bool AdNetwork::ClickBanner(BannerClick kind) {
  if (!banner_.visible) return false;
  // The callbacks hold a copy, so they name the clicked banner even if another has loaded by then.
  AdInfo info = bannerInfo_;
  Queue(0, [this, info] { onBannerClicked.Invoke(info); });
  if (kind == BannerClick::InApp) {
    // Entries with the same due time are delivered in the order they were queued: clicked,
    // presented, dismissed.
    Queue(0, [this, info] { onBannerScreenPresented.Invoke(info); });
    Queue(0, [this, info] { onBannerScreenDismissed.Invoke(info); });
  } else {
    Queue(0, [this, info] { onBannerLeftApplication.Invoke(info); });
  }
  return true;
}

// ---- interstitial -----------------------------------------------------------------------------

void AdNetwork::LoadInterstitial() {
  AdError err = Precondition(AdUnit::Interstitial, true);
  if (err.code != 0) {
    Queue(0, [this, err] { onInterstitialLoadFailed.Invoke(err); });
    return;
  }
  // A request during a load joins it, and one event answers both.
  if (interstitialLoading_) return;
  interstitialLoading_ = true;
  Queue(settings_.latency, [this] {
    interstitialLoading_ = false;
    // With an interstitial already waiting no draw is made: it stays, and the ready event is
    // raised again.
    if (!interstitialReady_ && Draw() >= settings_.fill) {
      onInterstitialLoadFailed.Invoke(NoFill());
      return;
    }
    interstitialReady_ = true;
    onInterstitialReady.Invoke();
  });
}

bool AdNetwork::IsInterstitialReady() const { return interstitialReady_; }

void AdNetwork::ShowInterstitial(std::string_view placement) {
  AdError err = Precondition(AdUnit::Interstitial, false);
  // Each later check runs only while there is no error, so the random draw is spent only on a show
  // that could otherwise go ahead.
  if (err.code == 0 && shown_.kind != AdKind::None) err = AnotherOnScreen();
  if (err.code == 0 && !interstitialReady_) err = InterstitialNotLoaded();
  // A failed show leaves a loaded interstitial in place.
  if (err.code == 0 && Draw() < settings_.show_fail) err = ShowFailed();
  if (err.code != 0) {
    Queue(0, [this, err] { onInterstitialShowFailed.Invoke(err); });
    return;
  }
  // The show uses up the interstitial; unlike a rewarded video, the next needs a call to
  // LoadInterstitial.
  interstitialReady_ = false;
  StartAdvert(AdKind::Interstitial,
              placement.empty() ? settings_.interstitial_placement : std::string(placement));
}

// ---- rewarded video ---------------------------------------------------------------------------

bool AdNetwork::IsRewardedVideoAvailable() const { return rewardedAvailable_; }

void AdNetwork::RequestRewardedLoad(double delay) {
  if (rewardedLoading_ || rewardedAvailable_) return;
  rewardedLoading_ = true;
  Queue(delay, [this] {
    // Cleared before the retry below, which would otherwise return at once and end the loading for
    // good.
    rewardedLoading_ = false;
    // Offline the load finds nothing and draws nothing; it retries like a load without fill.
    if (!connected_ || Draw() >= settings_.fill) {
      RequestRewardedLoad(settings_.latency + kRewardedRetrySeconds);
      return;
    }
    rewardedAvailable_ = true;
    onRewardedVideoAvailabilityChanged.Invoke(true);
  });
}

AdPlacement AdNetwork::RewardedPlacement(const std::string& name) const {
  return AdPlacement{name, settings_.reward_name, settings_.reward_amount};
}

void AdNetwork::ShowRewardedVideo(std::string_view placement) {
  AdError err = Precondition(AdUnit::RewardedVideo, false);
  if (err.code == 0 && shown_.kind != AdKind::None) err = AnotherOnScreen();
  if (err.code == 0 && !rewardedAvailable_) err = NoRewardedVideo();
  // A failed show leaves the video available.
  if (err.code == 0 && Draw() < settings_.show_fail) err = ShowFailed();
  if (err.code != 0) {
    Queue(0, [this, err] { onRewardedVideoShowFailed.Invoke(err); });
    return;
  }
  // IsRewardedVideoAvailable turns false here, ahead of the queued event that tells listeners.
  rewardedAvailable_ = false;
  StartAdvert(AdKind::RewardedVideo,
              placement.empty() ? settings_.rewarded_placement : std::string(placement));
}

// ---- the advert on screen ---------------------------------------------------------------------

void AdNetwork::StartAdvert(AdKind kind, std::string placement) {
  shown_ = Shown{};
  shown_.kind = kind;
  shown_.id = ++nextAdvertId_;
  shown_.placement = std::move(placement);
  shown_.start = now_;
  // Copied for the timers below, which may fall due after this advert has closed and another has
  // taken its place.
  const std::uint64_t id = shown_.id;
  const double length = settings_.length;

  if (kind == AdKind::Interstitial) {
    Queue(0, [this] { onInterstitialOpened.Invoke(); });
    Queue(0, [this] { onInterstitialShowSucceeded.Invoke(); });
  } else {
    Queue(0, [this] { onRewardedVideoOpened.Invoke(); });
    Queue(0, [this] { onRewardedVideoAvailabilityChanged.Invoke(false); });
    Queue(0, [this] { onRewardedVideoStarted.Invoke(); });
  }
  Queue(0, [this] { onApplicationPause.Invoke(true); });

  // The simulated player: a rewarded video may be given up half-way.
  if (kind == AdKind::RewardedVideo && Draw() < settings_.rewarded_close_early) {
    // Given up at half the length, so a 30 second video ends after 15 without a reward. The return
    // below leaves out the full-length timer.
    Queue(length * 0.5, [this, id] {
      if (shown_.id != id || shown_.kind == AdKind::None || shown_.finishing) return;
      shown_.finishing = true;
      EndAdvert(id, false);
    });
    return;
  }
  Queue(length, [this, id] {
    if (shown_.id != id || shown_.kind == AdKind::None || shown_.finishing) return;
    // Without auto_close the advert stays on screen after its end, until CloseAdvert or
    // CompleteAdvert is called.
    if (settings_.auto_close) {
      shown_.finishing = true;
      EndAdvert(id, true);
    } else {
      PlayedToEnd(id);
    }
  });
}

void AdNetwork::PlayedToEnd(std::uint64_t id) {
  if (shown_.id != id || shown_.kind == AdKind::None) return;
  shown_.playedToEnd = true;
  if (shown_.kind == AdKind::RewardedVideo && !shown_.rewarded) {
    // Marked before the listeners run, so the EndAdvert that follows does not give the reward a
    // second time.
    shown_.rewarded = true;
    AdPlacement placement = RewardedPlacement(shown_.placement);
    onRewardedVideoEnded.Invoke();
    onRewardedVideoRewarded.Invoke(placement);
  }
}

void AdNetwork::EndAdvert(std::uint64_t id, bool toTheEnd) {
  if (shown_.id != id || shown_.kind == AdKind::None) return;
  // Copied because shown_ is reset before the last events are chosen by kind.
  const AdKind kind = shown_.kind;
  if (kind == AdKind::RewardedVideo && toTheEnd && !shown_.rewarded) {
    shown_.rewarded = true;
    AdPlacement placement = RewardedPlacement(shown_.placement);
    onRewardedVideoEnded.Invoke();
    onRewardedVideoRewarded.Invoke(placement);
  }
  // Off screen before the game hears of it, so its close handlers may show the next advert.
  shown_ = Shown{};
  if (kind == AdKind::RewardedVideo) RequestRewardedLoad(settings_.latency);
  onApplicationPause.Invoke(false);
  if (kind == AdKind::Interstitial) onInterstitialClosed.Invoke();
  else onRewardedVideoClosed.Invoke();
}

bool AdNetwork::CloseAdvert() {
  if (shown_.kind == AdKind::None || shown_.finishing) return false;
  if (shown_.kind == AdKind::Interstitial && !shown_.playedToEnd &&
      now_ - shown_.start < std::min(kInterstitialCloseDelay, static_cast<double>(settings_.length)))
    return false;
  // Set now although the end is only queued: a length timer delivered before it must not count the
  // video as played and give a reward.
  shown_.finishing = true;
  const std::uint64_t id = shown_.id;
  const bool toTheEnd = shown_.playedToEnd;
  Queue(0, [this, id, toTheEnd] { EndAdvert(id, toTheEnd); });
  return true;
}

bool AdNetwork::CompleteAdvert() {
  if (shown_.kind == AdKind::None || shown_.finishing) return false;
  shown_.finishing = true;
  const std::uint64_t id = shown_.id;
  // Ends the advert as if watched in full: a rewarded video pays its reward if it has not yet, and
  // the interstitial's close delay is not applied.
  Queue(0, [this, id] { EndAdvert(id, true); });
  return true;
}

bool AdNetwork::ClickAdvert() {
  if (shown_.kind == AdKind::None || shown_.finishing) return false;
  if (shown_.kind == AdKind::Interstitial) {
    Queue(0, [this] { onInterstitialClicked.Invoke(); });
  } else {
    AdPlacement placement = RewardedPlacement(shown_.placement);
    Queue(0, [this, placement] { onRewardedVideoClicked.Invoke(placement); });
  }
  return true;
}

AdOverlay AdNetwork::Overlay() const {
  AdOverlay o;
  o.banner = banner_;
  if (shown_.kind == AdKind::None) return o;
  FullScreenAd& f = o.fullScreen;
  // Measured on now_, so the countdowns move only when DeliverDue does. With a length of 30 and 12
  // seconds elapsed, 18 are left.
  const double elapsed = now_ - shown_.start;
  f.kind = shown_.kind;
  f.placement = shown_.placement;
  f.length = settings_.length;
  f.secondsLeft = shown_.playedToEnd ? 0.0 : std::max(0.0, f.length - elapsed);
  // Has to match the rule in CloseAdvert, or the close button would show while closing is still
  // refused. A rewarded video can be closed from the start.
  const double closeDelay = shown_.kind == AdKind::Interstitial
                                ? std::min(kInterstitialCloseDelay, f.length)
                                : 0.0;
  f.secondsUntilCloseButton = shown_.playedToEnd ? 0.0 : std::max(0.0, closeDelay - elapsed);
  f.canClose = !shown_.finishing && f.secondsUntilCloseButton <= 0.0;
  return o;
}

float DpScale(int screenWidth, int screenHeight) {
  // The shorter side counts as 360 units and the scale never drops below 1: 1920 by 1080 gives 3,
  // and 640 by 320 gives 1.
  return std::max(1.0f, static_cast<float>(std::min(screenWidth, screenHeight)) / 360.0f);
}

Rect BannerScreenRect(const BannerState& banner, int screenWidth, int screenHeight) {
  if (!banner.visible) return {};
  const float dp = DpScale(screenWidth, screenHeight);
  const float w = banner.widthDp > 0 ? static_cast<float>(banner.widthDp) * dp : static_cast<float>(screenWidth);
  const float h = static_cast<float>(banner.heightDp) * dp;
  const float x = (static_cast<float>(screenWidth) - w) * 0.5f;
  // y is measured from the bottom edge. A 320 by 50 banner on a 1920 by 1080 screen is 960 by 150
  // pixels, at x 480, with y 930 at the top and 0 otherwise.
  const float y = banner.position == BannerPosition::Top ? static_cast<float>(screenHeight) - h : 0.0f;
  return Rect(x, y, w, h);
}

}  // namespace qm
