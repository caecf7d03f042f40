#pragma once
// The simulated ad network: it stands where a phone's ad-mediation SDK stands and behaves like
// one. Loads take `latency` real seconds and find an advert with probability `fill`; a shown
// interstitial or rewarded video covers the screen for `length` real seconds and pauses the game
// meanwhile; the banner is a strip at the top of the screen.
//
// Threading and timing: main thread only. Every event is queued and delivered later by
// DeliverDue(now) at the start of a frame, never inside the call that caused it. An event queued
// while DeliverDue runs (a listener that reloads at once) waits for the next DeliverDue, so a
// failing load that is retried from its own failure handler cannot spin within one frame.
// The network never reads a clock: "now" is the time last given to DeliverDue, and the delays
// of a call made during a frame count from the start of that frame.
//
// Event order of each flow ("->": delivered by a later DeliverDue, at once unless a delay is
// named; a failed show leaves the loaded advert in place):
//   Init                 -> initialisation completed (next frame)
//   LoadBanner           -> after latency: banner loaded(info) | banner load failed(error)
//   ClickBanner(InApp)   -> banner clicked, banner screen presented, banner screen dismissed
//   ClickBanner(LeaveApp)-> banner clicked, banner left application
//   LoadInterstitial     -> after latency: interstitial ready | interstitial load failed(error)
//   ShowInterstitial     -> opened, show succeeded, application pause(true)
//                           [ClickAdvert -> clicked]
//                           after length (auto_close) or Close/CompleteAdvert:
//                           application pause(false), closed
//                        |  show failed(error)
//   Init with the rewarded unit, and each rewarded close
//                        -> after latency: availability changed(true) when filled; a load that
//                           finds nothing retries after latency + kRewardedRetrySeconds
//   ShowRewardedVideo    -> opened, availability changed(false), started, application
//                           pause(true)   [ClickAdvert -> clicked(placement)]
//                           to the end (length, CompleteAdvert):
//                             ended, rewarded(placement), application pause(false), closed
//                             (without auto_close: ended, rewarded at the end of its length;
//                             pause(false), closed on CloseAdvert)
//                           closed early (CloseAdvert, or the simulated player at half length):
//                             application pause(false), closed          (no ended, no reward)
//                        |  show failed(error)
//
// Error codes (AdError::code, description), stable texts:
//   508  "Network not initialised"                    load or show before a valid Init
//   509  "No ads to show"                             a load found no advert (no fill)
//   510  "Ad unit not initialised"                    the unit was not listed in Init
//   520  "No internet connection"                     a load while SetConnected(false)
//                                                     (the rewarded background load just retries)
//   1022 "Rewarded video show failed: no video available"
//   1036 "Show failed: the advert could not be displayed"   (the show_fail roll)
//   1037 "Interstitial show failed: not loaded"
//   1038 "Show failed: another advert is on screen"
//
// Random draws come from the network's own generator seeded with AdSettings::seed: one per load
// that completes without an advert in hand (fill), one per show that reaches the show_fail roll,
// and one more per rewarded video shown (the simulated player's early close). A run with the
// same seed, calls and frame times repeats exactly.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_settings.h"
#include "platform/core/event.h"
#include "platform/ui/rect.h"

namespace qm {

struct AdError {
  int code = 0;
  std::string description;
  // "code 509: No ads to show"
  std::string ToString() const;
};

// What the banner events carry.
struct AdInfo {
  std::string adUnit;     // "banner"
  std::string adNetwork;  // "house": every advert of the simulation is our own
  std::string instanceId; // "banner-3": the n-th banner loaded by this network
  // "adUnit: banner, adNetwork: house, instanceId: banner-3"
  std::string ToString() const;
};

// A rewarded placement with its reward.
struct AdPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
  // "placement: DefaultRewardedVideo, reward: Virtual Item x1"
  std::string ToString() const;
};

enum class BannerSize { Banner, Large, Rectangle, Smart };
enum class BannerPosition { Top, Bottom };
enum class BannerClick { InApp, LeaveApplication };
enum class AdKind { None, Interstitial, RewardedVideo };

struct BannerState {
  bool loaded = false;   // a banner has arrived and has not been destroyed
  bool visible = false;  // loaded and not hidden: the strip is on screen
  bool loading = false;
  BannerPosition position = BannerPosition::Top;
  BannerSize size = BannerSize::Banner;
  // Size of the strip in density-independent pixels (Smart: full width, reported as 0).
  int widthDp = 320;
  int heightDp = 50;
};

// Screen pixels per density-independent pixel: the reference phone is 360 dp wide in
// portrait, so the screen's shorter side over 360, never below one pixel.
float DpScale(int screenWidth, int screenHeight);

// Where the banner strip lies on a screen of the given pixel size: pixels, bottom-left origin,
// centred on its edge; empty when it is not visible.
Rect BannerScreenRect(const BannerState& banner, int screenWidth, int screenHeight);

// The full-screen advert on screen, for the interface to draw the house ad.
struct FullScreenAd {
  AdKind kind = AdKind::None;        // None: nothing covers the screen
  std::string placement;
  double length = 0;                 // seconds the advert plays
  double secondsLeft = 0;            // until it plays to its end (0 once it has)
  double secondsUntilCloseButton = 0;
  bool canClose = false;             // the close button is shown
};

struct AdOverlay {
  FullScreenAd fullScreen;
  BannerState banner;
};

class AdNetwork {
 public:
  // An interstitial's close button appears after min(kInterstitialCloseDelay, length) seconds;
  // a rewarded video can be closed (unrewarded) from the start.
  static constexpr double kInterstitialCloseDelay = 3.0;
  // Extra wait before the network retries a rewarded load that found nothing.
  static constexpr double kRewardedRetrySeconds = 2.0;

  explicit AdNetwork(AdSettings settings = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // ---- SDK operations -------------------------------------------------------------------------
  // Initialises with the application key and the ad units. An invalid key (see IsValidAppKey) is
  // logged as a warning and leaves the network uninitialised: no completion event, and loads and
  // shows fail with 508. Initialising again (each scene start) with the same key delivers the
  // completion event again and adds any new units; a different key is refused with a warning.
  void Init(std::string_view appKey, const std::vector<AdUnit>& units);
  // Logs the integration report with Log::Info: key format, initialisation, units, and which
  // listeners are registered.
  void ValidateIntegration() const;
  // The game's pause notification (its OnApplicationPause), recorded for the report.
  void OnApplicationPause(bool paused);

  // Loads a banner; when it arrives it shows unless HideBanner was called since this load.
  // A new load replaces the banner there is.
  void LoadBanner(BannerSize size, BannerPosition position);
  void DisplayBanner();
  void HideBanner();
  void DestroyBanner();

  // A load while a load is under way joins it (one result). A load while an interstitial is
  // ready reports ready again after latency.
  void LoadInterstitial();
  bool IsInterstitialReady() const;
  // Empty placement: the settings' interstitial placement.
  void ShowInterstitial(std::string_view placement = {});

  bool IsRewardedVideoAvailable() const;
  // Empty placement: the settings' rewarded placement; the reward always comes from settings.
  void ShowRewardedVideo(std::string_view placement = {});

  // ---- Listeners, one event per SDK callback ---------------------------------------------------
  Event<> onInitializationCompleted;

  Event<const AdInfo&> onBannerLoaded;
  Event<const AdError&> onBannerLoadFailed;
  Event<const AdInfo&> onBannerClicked;
  Event<const AdInfo&> onBannerScreenPresented;
  Event<const AdInfo&> onBannerScreenDismissed;
  Event<const AdInfo&> onBannerLeftApplication;

  Event<> onInterstitialReady;
  Event<const AdError&> onInterstitialLoadFailed;
  Event<> onInterstitialOpened;
  Event<> onInterstitialShowSucceeded;
  Event<const AdError&> onInterstitialShowFailed;
  Event<> onInterstitialClicked;
  Event<> onInterstitialClosed;

  Event<> onRewardedVideoOpened;
  Event<const AdPlacement&> onRewardedVideoClicked;
  Event<> onRewardedVideoClosed;
  Event<bool> onRewardedVideoAvailabilityChanged;
  Event<> onRewardedVideoStarted;
  Event<> onRewardedVideoEnded;
  Event<const AdPlacement&> onRewardedVideoRewarded;
  Event<const AdError&> onRewardedVideoShowFailed;

  // Raised to the game, not an SDK callback: true when a full-screen advert covers the app,
  // false when it closes. The runtime forwards it to the components' OnApplicationPause.
  Event<bool> onApplicationPause;

  // ---- Frame and scripting ---------------------------------------------------------------------
  // Delivers, in order, every event due at `nowRealSeconds` that was queued before this call.
  // Time never runs backwards: an earlier time than the last one counts as the last one.
  // Called again from inside a listener, it does nothing.
  void DeliverDue(double nowRealSeconds);
  double Now() const { return now_; }
  // Number of queued events (due or not).
  std::size_t PendingEvents() const { return queue_.size(); }

  // The player presses the advert's close button. False (and nothing happens) when no advert is
  // on screen, an interstitial's close button has not appeared yet, or the advert is already
  // closing. A rewarded video closed before its end grants no reward.
  bool CloseAdvert();
  // The advert plays to its end at once; a rewarded video grants its reward (once). False when no
  // advert is on screen or it is already closing.
  bool CompleteAdvert();
  // The player taps the advert on screen (clicked event). False when there is none.
  bool ClickAdvert();
  // The player taps the visible banner. False when the banner is not visible.
  bool ClickBanner(BannerClick kind = BannerClick::InApp);
  // Simulated connectivity: while false, loads fail with 520.
  void SetConnected(bool connected) { connected_ = connected; }

  AdOverlay Overlay() const;
  BannerState Banner() const { return banner_; }
  const AdSettings& Settings() const { return settings_; }
  bool IsInitialized() const { return initialized_; }
  bool IsApplicationPaused() const { return appPaused_; }

 private:
  struct Pending {
    double due;
    std::uint64_t seq;
    std::function<void()> deliver;
  };
  struct Shown {
    AdKind kind = AdKind::None;
    std::uint64_t id = 0;
    std::string placement;
    double start = 0;
    bool finishing = false;      // a close or completion has been queued
    bool playedToEnd = false;    // auto_close off: ended, waiting for the close button
    bool rewarded = false;       // the reward has been granted
  };

  void Queue(double delay, std::function<void()> deliver);
  double Draw();  // uniform in [0, 1)
  bool HasUnit(AdUnit unit) const;
  // Error for a load or show of `unit` that cannot start at all, or code 0.
  AdError Precondition(AdUnit unit, bool isLoad) const;
  void RequestRewardedLoad(double delay);
  void StartAdvert(AdKind kind, std::string placement);
  void EndAdvert(std::uint64_t id, bool toTheEnd);  // delivers at once; called from the queue
  void PlayedToEnd(std::uint64_t id);                // auto_close off: end reached
  AdPlacement RewardedPlacement(const std::string& name) const;

  AdSettings settings_;
  std::uint64_t rng_;
  double now_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::deque<Pending> queue_;  // kept sorted by (due, seq)
  bool delivering_ = false;

  bool initialized_ = false;
  std::string appKey_;
  std::vector<AdUnit> units_;
  bool connected_ = true;
  bool appPaused_ = false;

  std::string lastKeyTried_;

  BannerState banner_;
  AdInfo bannerInfo_;
  bool bannerHidden_ = false;
  std::uint64_t bannerLoadId_ = 0;
  int bannerCount_ = 0;

  bool interstitialReady_ = false;
  bool interstitialLoading_ = false;
  bool rewardedAvailable_ = false;
  bool rewardedLoading_ = false;

  Shown shown_;
  std::uint64_t nextAdvertId_ = 0;
};

}  // namespace qm
