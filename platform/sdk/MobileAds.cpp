/*
 * Plays an ad network whose loads take their outcome from the fault script and come back later as
 * main-thread callbacks. A load asks NextLoad for its outcome and schedules work with After; that
 * work runs on the SDK thread and Posts the callback for Pump to deliver. Banners are kept in a
 * weak list, while a full-screen ad hands a FullScreenShow to the overlay, whose reward and close
 * callbacks go back into the same queue. One id counter serves banners, full-screen and native
 * ads. Full-screen ads are loaded first and spent by their first Show, even if it fails.
 */
#include "platform/sdk/MobileAds.h"

#include <algorithm>

#include "platform/sdk/AdOverlay.h"
#include "platform/sdk/SdkRuntime.h"

namespace Sdk {
namespace {

constexpr const char* kSdk = "admob";

struct State {
    bool initialized = false;
    int initCalls = 0;
    int nextId = 1;
    // Weak, so that this list does not keep alive a view the game has let go of.
    std::vector<std::weak_ptr<BannerView>> banners;
};
State& S() {
    static State s;
    return s;
}

// Registered during static initialisation; the comma expression only gives the constant a value to
// hold. After a reset ids start at 1 again and the next Initialize counts as the first.
[[maybe_unused]] const bool resets = (OnReset([] { S() = State{}; }), true);

// These spellings are the script's keys: NextLoad looks up "admob.rewardedInterstitial" with them,
// so a changed spelling would silently fall back to the default outcome. FormatName gives the text
// for the screen.
const char* FormatKey(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::Interstitial: return "interstitial";
        case FullScreenFormat::Rewarded: return "rewarded";
        case FullScreenFormat::RewardedInterstitial: return "rewardedInterstitial";
        case FullScreenFormat::AppOpen: return "appOpen";
    }
    return "interstitial";
}

// With no scripted watch time the overlay adds half a second to this, so a rewarded ad closes
// after 5.5 seconds.
double LengthOf(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::Interstitial: return 3.0;
        case FullScreenFormat::Rewarded:
        case FullScreenFormat::RewardedInterstitial: return 5.0;
        case FullScreenFormat::AppOpen: return 2.0;
    }
    return 3.0;
}

// Posts from the SDK thread: the callback is worked out there and delivered on the main thread.
void Answer(double delay, std::string name, nlohmann::json fields, std::function<void()> fn, bool twice = false) {
    After(delay, [name = std::move(name), fields = std::move(fields), fn = std::move(fn), twice]() {
        // Name, fields and callback are copied rather than moved, because a duplicate answer posts
        // them a second time. Both copies then reach the main thread in the same drain.
        Post(kSdk, name, fields, fn);
        if (twice) Post(kSdk, name, fields, fn);
    });
}

}  // namespace

std::string AdError::ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

const char* FormatName(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::Interstitial: return "Interstitial";
        case FullScreenFormat::Rewarded: return "Rewarded";
        case FullScreenFormat::RewardedInterstitial: return "Rewarded interstitial";
        case FullScreenFormat::AppOpen: return "App open";
    }
    return "";
}

// ---------------------------------------------------------------- initialisation

void MobileAds::Initialize(std::function<void(const std::string&)> onComplete) {
    State& s = S();
    ++s.initCalls;
    LogCall(kSdk, "Initialize", {{"request", s.initCalls}});
    const nlohmann::json& init = Section("admob.init");
    const std::string result = init.is_object() ? init.value("result", std::string("ok")) : "ok";
    const double delay = init.is_object() ? init.value("delay", 0.3) : 0.3;
    const bool twice = init.is_object() && init.value("duplicate", false);
    // "lost" drops only the first request: the network answers a retry.
    if (result == "lost" && s.initCalls == 1) return;
    Answer(delay, "InitializationComplete", {{"request", s.initCalls}},
           [onComplete] {
               // Set on delivery, so IsInitialized stays false through the delay and after a lost
               // first request.
               S().initialized = true;
               if (onComplete) onComplete("{AppLovin: Ready, LiftoffMonetize: Ready, Mintegral: Ready, GoogleMobileAds: Ready}");
           },
           twice);
}

bool MobileAds::IsInitialized() { return S().initialized; }
int MobileAds::initializeCalls() { return S().initCalls; }
void MobileAds::SetiOSAppPauseOnBackground(bool pause) { LogCall(kSdk, "SetiOSAppPauseOnBackground", {{"value", pause}}); }
void MobileAds::RaiseAdEventsOnUnityMainThread(bool raise) { LogCall(kSdk, "RaiseAdEventsOnMainThread", {{"value", raise}}); }
void MobileAds::SetAdapterPrivacy(const std::string& adapter, const std::string& settings) {
    LogCall(kSdk, "SetAdapterPrivacy", {{"adapter", adapter}, {"settings", settings}});
}
void MobileAds::OpenAdInspector(std::function<void()> onClosed) {
    LogCall(kSdk, "OpenAdInspector");
    Answer(0.2, "AdInspectorClosed", nlohmann::json::object(), std::move(onClosed));
}

// ---------------------------------------------------------------- banners

AdSize AdSize::AnchoredAdaptive(int screenWidthDp) {
    int w = std::max(320, screenWidthDp);
    // Integer division, then limits: 320 gives 32 and is raised to 50, 728 gives 72, and 1024
    // gives 102 and is cut to 90.
    int h = std::clamp(w / 10, 50, 90);
    return {w, h, "AnchoredAdaptive"};
}

std::shared_ptr<BannerView> BannerView::Create(const std::string& unitId, AdSize size, AdPosition position) {
    // The view has to be owned by a shared_ptr, or the weak_from_this in LoadAd would yield an
    // empty pointer and every answer would be dropped. It starts visible, before anything is
    // loaded.
    auto v = std::make_shared<BannerView>();
    v->unitId_ = unitId;
    v->size_ = std::move(size);
    v->position_ = position;
    v->id_ = S().nextId++;
    S().banners.push_back(v);
    LogCall(kSdk, "CreateBannerView",
            {{"view", v->id_}, {"unit", unitId}, {"size", v->size_.name}, {"position", static_cast<int>(position)}});
    return v;
}

BannerView::~BannerView() = default;

std::vector<std::shared_ptr<BannerView>> BannerView::All() {
    std::vector<std::shared_ptr<BannerView>> out;
    auto& list = S().banners;
    for (size_t i = 0; i < list.size();) {
        // Dead and destroyed views are dropped from the list during the walk. The index stays put
        // after an erase, because the next element has moved into that slot.
        if (auto v = list[i].lock(); v && !v->destroyed_) {
            out.push_back(std::move(v));
            ++i;
        } else {
            list.erase(list.begin() + static_cast<long>(i));
        }
    }
    return out;
}

void BannerView::LoadAd(const AdRequest& request) {
    LogCall(kSdk, "LoadBanner", {{"view", id_}, {"unit", unitId_}, {"npa", request.nonPersonalized}});
    // The script entry is used up before the unit id is checked, so a request with an empty id
    // still advances the list. The failure then replaces whatever was scripted, "lost" included.
    Outcome o = NextLoad(kSdk, "banner");
    if (unitId_.empty()) o = Outcome::Failure(1, "Invalid request: empty ad unit id.");
    if (o.result == "lost") return;
    std::weak_ptr<BannerView> weak = weak_from_this();
    const bool ok = o.result == "fill";
    AdError error{o.code, o.message};
    Answer(o.delay, ok ? "BannerLoaded" : "BannerLoadFailed", {{"view", id_}},
           [weak, ok, error] {
               // The lock keeps the view alive while its handlers run, even if one of them
               // releases the game's last reference. A view destroyed during the load gets no
               // event.
               auto v = weak.lock();
               if (!v || v->destroyed_) return;
               // A failed reload clears the flag as well, so ResponseInfo turns empty again.
               v->loaded_ = ok;
               if (ok && v->OnBannerAdLoaded) v->OnBannerAdLoaded();
               if (!ok && v->OnBannerAdLoadFailed) v->OnBannerAdLoadFailed(error);
           },
           o.duplicate);
}

void BannerView::Show() {
    LogCall(kSdk, "ShowBanner", {{"view", id_}});
    visible_ = true;
}
void BannerView::Hide() {
    LogCall(kSdk, "HideBanner", {{"view", id_}});
    visible_ = false;
}
void BannerView::Destroy() {
    // A second Destroy does nothing and leaves no second log entry.
    if (destroyed_) return;
    LogCall(kSdk, "DestroyBanner", {{"view", id_}});
    destroyed_ = true;
    visible_ = false;
}
std::string BannerView::ResponseInfo() const { return loaded_ ? "{adapter: simulated, view: " + std::to_string(id_) + "}" : ""; }

// ---------------------------------------------------------------- full-screen ads

void FullScreenAd::Load(FullScreenFormat format, const std::string& unitId, const AdRequest& request, LoadCallback onLoaded) {
    LogCall(kSdk, "Load", {{"format", FormatKey(format)}, {"unit", unitId}, {"npa", request.nonPersonalized}});
    Outcome o = NextLoad(kSdk, FormatKey(format));
    if (unitId.empty()) o = Outcome::Failure(1, "Invalid request: empty ad unit id.");
    if (o.result == "lost") return;
    // Taken at request time, so ids follow the order of requests and not of answers. A lost load
    // takes no id; a failed one uses up its number but is logged as ad 0.
    const int id = S().nextId++;
    // The ad object is made on the SDK thread, as a phone SDK makes it.
    After(o.delay, [o, id, format, unitId, onLoaded] {
        std::shared_ptr<FullScreenAd> ad;
        std::optional<AdError> error;
        std::string name = "AdLoaded";
        if (o.result == "fill") {
            ad = std::make_shared<FullScreenAd>();
            ad->format_ = format;
            ad->unitId_ = unitId;
            ad->showMode_ = o.show;
            ad->watch_ = o.watch;
            ad->duplicate_ = o.duplicate;
            ad->id_ = id;
        } else if (o.result == "neither") {
            // Both the ad and the error stay empty here, so the game's callback has to cope with
            // neither being set.
            name = "AdLoadedEmpty";
        } else {
            error = AdError{o.code, o.message};
            name = "AdFailedToLoad";
        }
        nlohmann::json fields{{"format", FormatKey(format)}, {"ad", ad ? id : 0}};
        if (error) fields["error"] = error->message;
        // The callback holds the ad strongly, since nobody else owns it until it is delivered. A
        // duplicate answer hands over the same ad object twice, not a second ad.
        auto deliver = [onLoaded, ad, error] {
            if (onLoaded) onLoaded(ad, error);
        };
        Post(kSdk, name, fields, deliver);
        if (o.duplicate) Post(kSdk, name, fields, deliver);
    });
}

// This only asks and changes nothing. An ad scripted to "refuse" says no here, while one scripted
// to "fail" says yes and then fails in Show.
bool FullScreenAd::CanShowAd() const { return !shown_ && !destroyed_ && showMode_ != "refuse" && !Overlay::IsOpen(); }

void FullScreenAd::Show(std::function<void(const Reward&)> onReward) {
    LogCall(kSdk, "Show", {{"format", FormatKey(format_)}, {"ad", id_}});
    // The callbacks below share ownership, so the ad outlives the game's own reference until its
    // show has been reported. This needs an ad owned by a shared_ptr, as Load makes it.
    auto self = shared_from_this();
    auto fail = [self](const std::string& why) {
        // The word "shown" is a marker that selects code 2 and its fixed message; other reasons
        // are passed on as text with code 0.
        AdError e{why == "shown" ? 2 : 0, why == "shown" ? "The ad has already been shown." : why};
        Answer(0.1, "AdFullScreenContentFailed", {{"format", FormatKey(self->format_)}, {"ad", self->id_}}, [self, e] {
            if (self->OnAdFullScreenContentFailed) self->OnAdFullScreenContentFailed(e);
        });
    };
    if (shown_ || destroyed_) return fail("shown");
    // Set before the failure checks and before the overlay is asked, so a failed attempt spends
    // the ad too: the next Show reports code 2.
    shown_ = true;
    if (showMode_ == "fail" || showMode_ == "refuse") return fail("Failed to present the ad: the activity is finishing.");
    Overlay::FullScreenShow show;
    show.network = kSdk;
    show.title = FormatName(format_);
    show.length = LengthOf(format_);
    show.watch = watch_;
    show.rewarded = format_ == FullScreenFormat::Rewarded || format_ == FullScreenFormat::RewardedInterstitial;
    const bool twice = duplicate_;
    const nlohmann::json f{{"format", FormatKey(format_)}, {"ad", id_}};
    show.onReward = [self, onReward, twice, f] {
        // The overlay's signal goes through a zero-delay timer, so the reward is raised on the SDK
        // thread and delivered by a later Pump.
        Answer(0, "UserEarnedReward", f, [onReward] {
            if (onReward) onReward(Reward{10, "coins"});
        }, twice);
    };
    show.onClosed = [self, twice, f](bool) {
        // The app comes back to the front, then the SDK reports the close.
        Post("app", "ApplicationPause", {{"paused", false}}, [] { RaisePause(false); });
        // The resume above is queued at once, while the close first passes through a timer, so the
        // game resumes before it hears of the close.
        Answer(0, "AdFullScreenContentClosed", f, [self] {
            if (self->OnAdFullScreenContentClosed) self->OnAdFullScreenContentClosed();
        }, twice);
    };
    // The overlay may already be taken by another ad, in which case no pause is sent and no opened
    // event is raised.
    if (!Overlay::Open(std::move(show))) return fail("Another full-screen ad is showing.");
    Answer(0, "AdFullScreenContentOpened", f, [self] {
        if (self->OnAdFullScreenContentOpened) self->OnAdFullScreenContentOpened();
        if (self->OnAdImpressionRecorded) self->OnAdImpressionRecorded();
        // The amount is in millionths: 1200 stands for 0.0012 USD.
        if (self->OnAdPaid) self->OnAdPaid(AdValue{1200, "USD"});
    });
    // Although written last, the pause is delivered before the opened event: it enters the queue
    // now, and the event only when its timer runs.
    Post("app", "ApplicationPause", {{"paused", true}}, [] { RaisePause(true); });
}

void FullScreenAd::Destroy() {
    if (destroyed_) return;
    LogCall(kSdk, "Destroy", {{"format", FormatKey(format_)}, {"ad", id_}});
    // Only marks the ad. The overlay is not closed, and a show in progress still delivers its
    // reward and close events.
    destroyed_ = true;
}

std::string FullScreenAd::ResponseInfo() const { return "{adapter: simulated, ad: " + std::to_string(id_) + "}"; }

// ---------------------------------------------------------------- native ads

bool NativeAd::Register(const std::string& asset, GameObject* go) {
    auto it = std::find(failedOnce.begin(), failedOnce.end(), asset);
    const bool ok = go != nullptr && it == failedOnce.end();
    // A scripted failure is used up by one attempt, even one with a null object, so a retry with a
    // valid object succeeds unless the asset is listed again.
    if (it != failedOnce.end()) failedOnce.erase(it);
    LogCall(kSdk, "RegisterNativeAsset", {{"ad", id}, {"asset", asset}, {"ok", ok}});
    if (ok) registered.push_back(asset);
    return ok;
}

int NativeAd::RegisterImageGameObjects(const std::vector<GameObject*>& gos) {
    int n = 0;
    // With "image" listed once and three valid objects, the first fails and the result is 2.
    for (GameObject* go : gos) n += Register("image", go) ? 1 : 0;
    return n;
}

void AdLoader::LoadNative(const std::string& unitId, const AdRequest& request,
                          std::function<void(std::shared_ptr<NativeAd>, std::optional<AdError>)> onLoaded) {
    LogCall(kSdk, "LoadNative", {{"unit", unitId}, {"npa", request.nonPersonalized}});
    Outcome o = NextLoad(kSdk, "native");
    if (unitId.empty()) o = Outcome::Failure(1, "Invalid request: empty ad unit id.");
    if (o.result == "lost") return;
    const int id = S().nextId++;
    std::vector<std::string> failing;
    // The list is copied at request time. SetScript does not check this key, hence the type tests;
    // a missing list leaves every asset free to register.
    if (const auto& f = Section("admob.nativeRegisterFail"); f.is_array())
        for (const auto& a : f)
            if (a.is_string()) failing.push_back(a.get<std::string>());
    After(o.delay, [o, id, failing, onLoaded] {
        std::shared_ptr<NativeAd> ad;
        std::optional<AdError> error;
        if (o.result == "fill") {
            ad = std::make_shared<NativeAd>();
            ad->id = id;
            ad->headline = "Canyon Jumper 3D";
            ad->callToAction = "INSTALL";
            ad->advertiser = "Test Advertiser";
            ad->icon = Color(0.95f, 0.55f, 0.1f, 1);
            ad->adChoicesLogo = Color(0.2f, 0.7f, 0.95f, 1);
            ad->images = {Color(0.3f, 0.65f, 0.35f, 1)};
            ad->failedOnce = failing;
        } else {
            // Every outcome other than a fill gets an error here, "neither" included, and a
            // duplicate outcome is answered once.
            error = AdError{o.code, o.message};
        }
        Post(kSdk, ad ? "NativeAdLoaded" : "NativeAdFailedToLoad", {{"ad", ad ? id : 0}}, [onLoaded, ad, error] {
            if (onLoaded) onLoaded(ad, error);
        });
    });
}

}  // namespace Sdk
