#pragma once
// The simulated primary ad SDK: initialisation, banner views, full-screen ads (interstitial, rewarded,
// rewarded interstitial, app-open), native ads and the diagnostic overlay. It behaves like a phone SDK:
// every answer arrives later, from the SDK thread, through the main-thread queue (SdkRuntime.h), and the
// fault script decides whether a load fills, fails, is slow, answers twice or never.
//
// Ad objects are shared: the game holds them, and the SDK's queued callbacks hold them only weakly, so a
// callback for an ad the game has let go of is dropped. Event members are plain functions that the game
// sets; they run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class GameObject;

namespace Sdk {

struct AdError {
    int code = 0;
    std::string message;
    std::string ToString() const;
};
struct AdValue {
    long long valueMicros = 0;
    std::string currencyCode = "USD";
};
struct Reward {
    double amount = 0;
    std::string type;
};
// What an ad request carries: only whether the player agreed to personalised ads.
struct AdRequest {
    bool nonPersonalized = false;
};

namespace MobileAds {
// Initialises once per process; every call answers (a second call before the first answer is answered
// too). The status text lists the adapters.
void Initialize(std::function<void(const std::string& status)> onComplete);
bool IsInitialized();
void SetiOSAppPauseOnBackground(bool pause);
void RaiseAdEventsOnUnityMainThread(bool raise);
// The privacy values handed to one mediation adapter.
void SetAdapterPrivacy(const std::string& adapter, const std::string& settings);
// The ad-debugging overlay; `onClosed` runs when it closes.
void OpenAdInspector(std::function<void()> onClosed);
// Initialisation requests made since the last reset (tests).
int initializeCalls();
}  // namespace MobileAds

// Screen position codes of the SDK.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
struct AdSize {
    int width = 320, height = 50;
    std::string name = "Banner";
    static AdSize Banner() { return {320, 50, "Banner"}; }
    static AdSize MediumRectangle() { return {300, 250, "MediumRectangle"}; }
    // Full screen width in density-independent pixels, height from the width, as adaptive banners are.
    static AdSize AnchoredAdaptive(int screenWidthDp);
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> Create(const std::string& unitId, AdSize size, AdPosition position);
    ~BannerView();
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    bool visible() const { return visible_ && !destroyed_; }
    bool loaded() const { return loaded_; }
    bool destroyed() const { return destroyed_; }
    const std::string& unitId() const { return unitId_; }
    const AdSize& size() const { return size_; }
    AdPosition position() const { return position_; }
    std::string ResponseInfo() const;
    int id() const { return id_; }

    std::function<void()> OnBannerAdLoaded;
    std::function<void(const AdError&)> OnBannerAdLoadFailed;
    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded, OnAdClicked, OnAdFullScreenContentOpened, OnAdFullScreenContentClosed;

    // Every banner view alive, for the overlay.
    static std::vector<std::shared_ptr<BannerView>> All();

private:
    std::string unitId_;
    AdSize size_;
    AdPosition position_ = AdPosition::Top;
    bool visible_ = true, loaded_ = false, destroyed_ = false;
    int id_ = 0;
};

enum class FullScreenFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* FormatName(FullScreenFormat f);

// One loaded full-screen ad. It can be shown once.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;
    // Loads an ad of `format` for `unitId`; `onLoaded` gets an ad or an error (or, if the script says so,
    // neither, twice, or never).
    static void Load(FullScreenFormat format, const std::string& unitId, const AdRequest& request, LoadCallback onLoaded);
    bool CanShowAd() const;
    // Puts the ad on screen. Opened or failed is reported later through the events; `onReward` runs when
    // the player has watched long enough (rewarded formats).
    void Show(std::function<void(const Reward&)> onReward = {});
    void Destroy();
    bool destroyed() const { return destroyed_; }
    FullScreenFormat format() const { return format_; }
    std::string ResponseInfo() const;
    int id() const { return id_; }

    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded, OnAdClicked, OnAdFullScreenContentOpened, OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;

private:
    FullScreenFormat format_ = FullScreenFormat::Interstitial;
    std::string unitId_;
    std::string showMode_ = "ok";
    double watch_ = -1;
    bool shown_ = false, destroyed_ = false, duplicate_ = false;
    int id_ = 0;
};

// A loaded native ad: its texts and images (the simulated network's images are flat colours), and the
// views the game registers for each asset. A registration can fail (the script says which asset); the
// call then returns false.
class NativeAd {
public:
    std::string headline, callToAction, advertiser;
    Color icon, adChoicesLogo;
    std::vector<Color> images;
    bool RegisterIconImageGameObject(GameObject* go) { return Register("icon", go); }
    bool RegisterAdChoicesLogoGameObject(GameObject* go) { return Register("adChoices", go); }
    bool RegisterHeadlineTextGameObject(GameObject* go) { return Register("headline", go); }
    bool RegisterCallToActionGameObject(GameObject* go) { return Register("callToAction", go); }
    bool RegisterAdvertiserTextGameObject(GameObject* go) { return Register("advertiser", go); }
    int RegisterImageGameObjects(const std::vector<GameObject*>& gos);
    int id = 0;
    std::vector<std::string> registered;  // assets registered, in order
    std::vector<std::string> failedOnce;  // assets whose next registration fails (from the script)

private:
    bool Register(const std::string& asset, GameObject* go);
};

namespace AdLoader {
void LoadNative(const std::string& unitId, const AdRequest& request,
                std::function<void(std::shared_ptr<NativeAd> ad, std::optional<AdError> error)> onLoaded);
}

}  // namespace Sdk
