/*
 * Drives the ads from one scene object: it gathers consent, starts the networks once that is
 * settled, and runs interstitial and rewarded sequences as coroutines. Awake claims the singleton
 * and configures the handlers, Start then launches consent gathering, and TryOpenGate lets the
 * networks start only when both the consent result and the stored privacy answer are in, whichever
 * comes last. A sequence routine asks one handler at a time to show and then polls showing_, which
 * the NoteShow methods move from Requested to Opened, Failed or Closed. sequenceRunning_ and
 * showing_ together keep two full-screen ads from overlapping. Rewards travel separately, through
 * PayReward and the rewardEarned signal, and Report publishes the counters.
 */
#include "ads/AdManager.h"

#include <ctime>

#include "ads/AdPrefKeys.h"
#include "ads/AdSettings.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobHandler.h"
#include "ads/GoogleMobileAdsConsentControllerSS.h"
#include "ads/VidnetAdsHandler.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Screen.h"
#include "platform/sdk/Consent.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdManager, "AdManager");

void AdManager::Methods(MethodTable<AdManager>& m) {
    m("ShowBanner", &AdManager::ShowBanner);
    m("ShowBanner02", &AdManager::ShowBanner02);
    m("HideBanner", &AdManager::HideBanner);
    m("HideBanner02", &AdManager::HideBanner02);
    m("ShowAdmobBannerRectangle", &AdManager::ShowAdmobBannerRectangle);
    m("HideAdmobBannerRectangle", &AdManager::HideAdmobBannerRectangle);
    m("RequestInterstitial", &AdManager::RequestInterstitial);
    m("ReqInterstitialRechecker", &AdManager::ReqInterstitialRechecker);
    m("ExecuteSequence_Interstitial", &AdManager::ExecuteSequence_Interstitial);
    // The cast picks the overload that takes only the sequence number; the bare name would be
    // ambiguous between the two.
    m("ExecuteSequence_Rewarded", static_cast<void (AdManager::*)(int)>(&AdManager::ExecuteSequence_Rewarded));
    m("ShowNativeAdvance_Small", &AdManager::ShowNativeAdvance_Small);
    m("ShowNativeAdvance_Med", &AdManager::ShowNativeAdvance_Med);
    m("ShowNativeAdvance_Large", &AdManager::ShowNativeAdvance_Large);
    m("HideNativeAdvance_Small", &AdManager::HideNativeAdvance_Small);
    m("HideNativeAdvance_Med", &AdManager::HideNativeAdvance_Med);
    m("HideNativeAdvance_Large", &AdManager::HideNativeAdvance_Large);
    m("LoadingMainMenuNotTracking", &AdManager::LoadingMainMenuNotTracking);
}

// ---------------------------------------------------------------- start-up

void AdManager::Awake() {
    // One facade per run: a second one (a scene holding the facade loaded again) would initialise the
    // networks again and pay every reward twice.
    if (AdManager* first = Instance(); first && first != this) {
        Log::Warning("A second AdManager was found and removed; the first one stays.");
        // This copy has not touched instance, and Start, OnDisable and OnDestroy compare instance
        // with this, so a removed duplicate neither gathers consent nor hides or destroys ads.
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
    if (adLoadingCanvas) adLoadingCanvas->SetActive(false);
    if (closeButton) closeButton->SetActive(false);
    InitializeNetworks();
    Screen::SetSleepTimeout(Screen::NeverSleep);
    ShowGarage = false;
    RateLink = RateLinkAndroid;
    MoreLink = MoreLinkAndroid;
    PrivacyLink = PrivacyPLink;
    Report();
}

// Fills only the references the scene left empty, then hands each handler its ad ids. If either
// handler is absent no ids are set at all, so later code must keep testing both pointers before
// use.
void AdManager::InitializeNetworks() {
    if (!admobHandler) admobHandler = GetComponentInChildren<AdmobHandler>(true);
    if (!vidnetAdsHandler) vidnetAdsHandler = GetComponentInChildren<VidnetAdsHandler>(true);
    if (!_consentController) _consentController = GetComponentInChildren<GoogleMobileAdsConsentControllerSS>(true);
    if (!settings) settings = GetComponentInChildren<AdSettings>(true);
    if (!admobHandler || !vidnetAdsHandler) {
        Log::Error("Admob, Vidnet or Chartboost Ad Handler/Manager is missing!");
        return;
    }
    admobHandler->SetupAdIds(PositionBannerSimpleInteger(), PositionBannerSimpleInteger02(), PositionBannerRectInteger());
    // The secondary network is only configured here; it is initialised once consent allows it.
    vidnetAdsHandler->SetupAdIds();
}

void AdManager::Start() {
    if (instance.get() != this) return;
    if (NativeAdCanvas) NativeAdCanvas->SetActive(true);
    for (GameObject* view : {NativeAdvance_Small.get(), NativeAdvance_Med.get(), NativeAdvance_Large.get(), adLoadingCanvas.get()})
        if (view) view->SetActive(false);
    if (Application::platform() == RuntimePlatform::IOS) Sdk::MobileAds::SetiOSAppPauseOnBackground(true);
    // Ad callbacks change members such as showing_ and nativeLoading_ without a lock, so they have
    // to arrive on the main thread. This is set before consent can lead to the first load.
    Sdk::MobileAds::RaiseAdEventsOnUnityMainThread(true);
    LoadConsentAndIntilizeAds();
}

void AdManager::LoadConsentAndIntilizeAds() {
    // Consent is gathered again in every run before anything is initialised, even when an earlier run
    // settled it: the stored answer may be out of date (the form can be required again).
    InitializeGoogleMobileAdsConsent();
}

void AdManager::InitializeGoogleMobileAdsConsent() {
    Log::Info("Google Mobile Ads gathering consent.");
    if (!_consentController) {
        Log::Error("No consent controller: ads stay off.");
        return;
    }
    // The answer may come after this object is gone; the captured Ref is tested before use, where
    // a plain this would dangle.
    Ref<AdManager> self = this;
    _consentController->GatherConsent([self](const std::string& error) {
        if (self) self->OnConsentGathered(error);
    });
}

// An error is only logged and does not decide anything: CanRequestAds has the last word, so ads
// can still start after a failed update if the SDK allows them.
void AdManager::OnConsentGathered(const std::string& error) {
    if (!error.empty()) Log::Error("Failed to gather consent with error: {}", error);
    else Log::Info("Google Mobile Ads consent updated.");
    consentSettled_ = Sdk::ConsentInformation::CanRequestAds();
    if (!consentSettled_)
        Log::Warning("Consent is not settled (status {}); no ad network is started.",
                     Sdk::ConsentStatusName(Sdk::ConsentInformation::status()));
    TryOpenGate();
}

// The answer itself is not passed in. TryOpenGate reads it from Prefs, so the caller must have
// stored it before calling.
void AdManager::OnPrivacyAnswered() { TryOpenGate(); }

// Needs both the consent form's result and a stored AdmobGdpr value of 1. With Prefs not open the
// answer is false, the restrictive choice.
bool AdManager::PersonalisedAdsAllowed() const {
    return Sdk::ConsentInformation::personalisedConsent() && Prefs::IsOpen() &&
           Prefs::Get(PrefKeys::AdmobGdpr) == 1;
}

// Without a facade the request is marked non-personalised, the same as when the player declined.
Sdk::AdRequest AdManager::MakeRequest() {
    AdManager* ads = Instance();
    return Sdk::AdRequest{.nonPersonalized = !(ads && ads->PersonalisedAdsAllowed())};
}

// Called from both the consent callback and the privacy panel. The earlier call finds a condition
// unmet and returns; the later one passes. The gate is never closed again here, so the start-up
// below runs at most once per facade.
void AdManager::TryOpenGate() {
    const bool answered = Prefs::IsOpen() && Prefs::Get(PrefKeys::Privacy) == 1;
    if (gateOpen_ || !consentSettled_ || !answered) return;
    // Set before the handlers start, so that a CanRequestAds query made during their
    // initialisation already sees the open gate.
    gateOpen_ = true;
    // The adapters hear the player's real choice; the player was not tagged as under age.
    const bool p = PersonalisedAdsAllowed();
    // With p true, AppLovin receives hasUserConsent=true and doNotSell=false; with p false the two
    // swap. These strings must be sent before the Init calls below, so that the adapters start
    // with the player's choice.
    const std::string yes = p ? "true" : "false", no = p ? "false" : "true", opt = p ? "opted_in" : "opted_out";
    Sdk::MobileAds::SetAdapterPrivacy("AppLovin", "hasUserConsent=" + yes + ", isAgeRestrictedUser=false, doNotSell=" + no);
    Sdk::MobileAds::SetAdapterPrivacy("LiftoffMonetize", "ccpaStatus=" + opt + ", gdprStatus=" + opt + ", consentMessageVersion=1.0.0");
    Sdk::MobileAds::SetAdapterPrivacy("Mintegral", "consent=" + yes + ", doNotTrack=" + no);
    if (vidnetAdsHandler) vidnetAdsHandler->InitVidnetAds();
    if (admobHandler) admobHandler->InitAdmobMobileAds(true, true);
    Report();
}

void AdManager::LoadingMainMenuNotTracking() {
    if (admobHandler) admobHandler->InitAdmobMobileAds(true, true);
}

// Builds local midnight of the release day and compares it with the clock. The defaults 2024, 1, 1
// become tm_year 124, tm_mon 0 and tm_mday 1, since tm counts years from 1900 and months from
// zero.
bool AdManager::ShowAdsForTimeCheck() const {
    std::tm release{};
    release.tm_year = Year - 1900;
    release.tm_mon = Month - 1;
    release.tm_mday = Day;
    // A negative value lets mktime work out whether daylight saving applies on that day; a fixed 0
    // could shift midnight by an hour.
    release.tm_isdst = -1;
    const std::time_t at = std::mktime(&release);
    // If the date cannot be converted, mktime gives -1 and the check answers false, so the banners
    // stay off.
    return at != static_cast<std::time_t>(-1) && std::time(nullptr) >= at;
}

namespace {
// A position integer of 0 leaves the slot alone. With 3 in the slot, a result of 0 returns 3,
// while a result of 5 stores and returns 5.
int Remember(BannersPosition p, int& slot) {
    if (int i = PositionInteger(p); i != 0) slot = i;
    return slot;
}
}  // namespace

int AdManager::PositionBannerSimpleInteger() {
    return settings ? Remember(settings->bannerSimplePosition, caseSwitchInteger) : caseSwitchInteger;
}
int AdManager::PositionBannerSimpleInteger02() {
    return settings ? Remember(settings->bannerSimplePosition02, caseSwitchInteger02) : caseSwitchInteger02;
}
int AdManager::PositionBannerRectInteger() {
    return settings ? Remember(settings->bannerRectPosition, caseSwitchInteger) : caseSwitchInteger;
}

void AdManager::OnDisable() {
    // A routine that is cut off with the object cannot clear this flag itself, and a flag left set
    // would make every later sequence be refused.
    sequenceRunning_ = false;
    if (instance.get() != this || !admobHandler) return;
    if (admobHandler->bannerHighECPM) admobHandler->bannerHighECPM->HideBanner();
    if (admobHandler->bannerRectHighECPM) admobHandler->bannerRectHighECPM->HideBanner();
}

void AdManager::OnDestroy() {
    if (instance.get() == this && admobHandler) admobHandler->DestroyAllAdObjects();
}

// ---------------------------------------------------------------- banners

void AdManager::ShowBanner() {
    // The wish is recorded before the date and handler checks, so it is kept even when this call
    // shows nothing.
    isShowingBanner = true;
    if (ShowAdsForTimeCheck() && admobHandler) admobHandler->ShowSimpleBanner();
}
void AdManager::HideBanner() {
    isShowingBanner = false;
    if (admobHandler && admobHandler->bannerHighECPM) admobHandler->bannerHighECPM->HideBanner();
}
void AdManager::ShowBanner02() {
    isShowingBanner02 = true;
    if (ShowAdsForTimeCheck() && admobHandler) admobHandler->ShowSimpleBanner02();
}
void AdManager::HideBanner02() {
    isShowingBanner02 = false;
    if (admobHandler && admobHandler->bannerHighECPM02) admobHandler->bannerHighECPM02->HideBanner02();
}
void AdManager::ShowAdmobBannerRectangle() {
    isShowingBannerRect = true;
    if (ShowAdsForTimeCheck() && admobHandler) admobHandler->ShowBannerRect();
}
// Hiding is never gated by the release date: a banner on screen must always be able to go.
void AdManager::HideAdmobBannerRectangle() {
    isShowingBannerRect = false;
    if (admobHandler && admobHandler->bannerRectHighECPM) admobHandler->bannerRectHighECPM->HideBanner();
}
// Leaves isShowingBanner as it is, unlike ShowBanner and HideBanner: hiding through here does not
// withdraw the game's wish.
void AdManager::ShowBannerSimpleAdmob(bool show) {
    if (!admobHandler) return;
    if (show) admobHandler->ShowSimpleBanner();
    else if (admobHandler->bannerHighECPM) admobHandler->bannerHighECPM->HideBanner();
}
void AdManager::ShowBannerRectAdmob(bool show) {
    if (!admobHandler) return;
    if (show) admobHandler->ShowBannerRect();
    else if (admobHandler->bannerRectHighECPM) admobHandler->bannerRectHighECPM->HideBanner();
}
// Works on the banner objects directly instead of calling the Hide methods, which would clear the
// three wish flags and lose track of what to bring back.
void AdManager::HideBannersForAppopen() {
    if (!admobHandler) return;
    if (admobHandler->bannerHighECPM) admobHandler->bannerHighECPM->HideBanner();
    if (admobHandler->bannerHighECPM02) admobHandler->bannerHighECPM02->HideBanner02();
    if (admobHandler->bannerRectHighECPM) admobHandler->bannerRectHighECPM->HideBanner();
}
void AdManager::ShowWishedBanners() {
    if (isShowingBanner) ShowBanner();
    if (isShowingBanner02) ShowBanner02();
    if (isShowingBannerRect) ShowAdmobBannerRectangle();
}
void AdManager::RequestVidnetBanner() {
    if (vidnetAdsHandler) vidnetAdsHandler->RequestNewBanner();
}

// ---------------------------------------------------------------- full-screen requests

void AdManager::RequestInterstitial() {
    if (admobHandler) admobHandler->RequestNewInterstitial();
    if (vidnetAdsHandler) vidnetAdsHandler->RequestNewInterstitial();
}

void AdManager::RequestInterstitialDelayed(float delayTime) { Invoke(&AdManager::RequestInterstitial, delayTime); }

// Only the Admob readiness flags are tested, but a missing interstitial leads to a request to both
// networks.
void AdManager::ReqInterstitialRechecker() {
    if (!admobHandler) return;
    if (!admobHandler->IsAnyInterstitialAdReady) RequestInterstitial();
    if (!admobHandler->IsAnyAppOpenAdReady) admobHandler->RequestNewAppOpenAd();
}

// For a list of two sequences, 0 and 1 are accepted, while 2 and -1 log an error and give null.
// The pointer refers into the list itself and must not be kept across a change to it.
const std::vector<ADNetWork>* AdManager::SequenceAt(const std::vector<AdNetworkSequence>& list, int sequenceNo, const char* kind) {
    if (sequenceNo < 0 || static_cast<size_t>(sequenceNo) >= list.size()) {
        Log::Error("No {} ad sequence {} (there are {}); nothing is shown.", kind, sequenceNo, list.size());
        return nullptr;
    }
    return &list[static_cast<size_t>(sequenceNo)].adNetworks;
}

void AdManager::ExecuteSequence_Interstitial(int sequenceNo) {
    // A bad index returns before the refusal counter, so refused_ counts only valid sequences
    // turned away. A refused sequence is not queued; the caller has to ask again.
    if (!SequenceAt(interstitialAdSequences, sequenceNo, "interstitial")) return;
    if (!gateOpen_ || sequenceRunning_ || showing_.state == ShowState::Requested || showing_.state == ShowState::Opened) {
        ++refused_;
        Log::Info("Interstitial sequence {} not started: {}.", sequenceNo,
                  !gateOpen_ ? "consent is not settled" : "another full-screen ad is running");
        Report();
        return;
    }
    // Set here and not inside the routine, so that a second call in the same frame is already
    // refused.
    sequenceRunning_ = true;
    StartRoutine(ShowInterstitial_SeperateThread(sequenceNo));
}

void AdManager::ExecuteSequence_Rewarded(int sequenceNo) {
    if (!SequenceAt(rewardedAdSequences, sequenceNo, "rewarded")) return;
    // The same flags as for interstitials are tested, so the two kinds exclude each other.
    if (!gateOpen_ || sequenceRunning_ || showing_.state == ShowState::Requested || showing_.state == ShowState::Opened) {
        ++refused_;
        Log::Info("Rewarded sequence {} not started: {}.", sequenceNo,
                  !gateOpen_ ? "consent is not settled" : "another full-screen ad is running");
        Report();
        return;
    }
    sequenceRunning_ = true;
    StartRoutine(ShowRewardedAd_SeperateThread(sequenceNo));
}

// Both fields are written before the checks of the other overload, so they change even when the
// sequence is then refused.
void AdManager::ExecuteSequence_Rewarded(int sequenceNo, VideoRewardType type, int oneTimeWeaponIndex) {
    videoRewardType = type;
    freeOneTimeWeaponIndex = oneTimeWeaponIndex;
    ExecuteSequence_Rewarded(sequenceNo);
}

// Reads showing_, so the handler must have called NoteShowRequested by the time its show method
// returned true; a Closed left from the previous ad would otherwise count as this one opening. The
// opened pointer refers to a local of the calling routine, which stays alive because that routine
// is suspended until this one ends.
Routine AdManager::AwaitShow(bool* opened) {
    const double answerBy = Sdk::Now() + 5.0;
    auto answered = [this, answerBy] { return showing_.state != ShowState::Requested || Sdk::Now() > answerBy; };
    co_await WaitUntil(answered);
    if (showing_.state == ShowState::Requested) {
        Log::Warning("The ad network did not say whether its ad opened; counted as a failure.");
        // Failed also shuts out a late report: NoteShowOpened accepts only an ad still in
        // Requested, so an ad given up after 5 seconds cannot turn the state to Opened while the
        // next network is being tried.
        showing_.state = ShowState::Failed;
    }
    *opened = showing_.state == ShowState::Opened || showing_.state == ShowState::Closed;
    // Closed was counted as opened above, because an ad can open and close between two polls.
    if (!*opened) co_return;
    // The sequence lasts until the ad has closed (with a generous limit, so that a lost close can never
    // keep every later sequence out).
    const double closeBy = Sdk::Now() + 120.0;
    auto closed = [this, closeBy] { return showing_.state != ShowState::Opened || Sdk::Now() > closeBy; };
    co_await WaitUntil(closed);
}

Routine AdManager::ShowInterstitial_SeperateThread(int sequenceNo) {
    co_await NextFrame();
    // A copy, because the routine suspends many times and a reference into the public sequence
    // list would dangle if the list changed meanwhile.
    const std::vector<ADNetWork> networks = interstitialAdSequences[static_cast<size_t>(sequenceNo)].adNetworks;
    // With ADMOB then VIDNET: if Admob's handler returns false, fallbacks_ goes up by one and
    // Vidnet is tried a frame later; if that ad opens, shown_ goes up and the loop ends after it
    // closes.
    for (size_t i = 0; i < networks.size(); ++i) {
        bool asked = false;
        if (networks[i] == ADNetWork::ADMOB && admobHandler) asked = admobHandler->ShowInterstitial();
        else if (networks[i] == ADNetWork::VIDNET && vidnetAdsHandler) asked = vidnetAdsHandler->ShowInterstitialAd();
        if (asked) {
            bool opened = false;
            co_await AwaitShow(&opened);
            if (opened) {
                ++shown_;
                break;
            }
        }
        // The last network has nothing to fall back to, so its failure is not counted.
        if (i + 1 < networks.size()) {
            ++fallbacks_;
            Log::Info("Interstitial sequence {}: network {} showed nothing, trying the next.", sequenceNo, i);
        }
        co_await NextFrame();
    }
    // Reached on success and on failure alike; an exit that skipped it would block all later
    // sequences.
    sequenceRunning_ = false;
    Report();
}

// A network with one rewarded ad ready does not count as loading, even if another load is under
// way. Any value other than ADMOB is treated as VIDNET.
bool AdManager::StillLoading(ADNetWork n) const {
    if (n == ADNetWork::ADMOB) return admobHandler && !admobHandler->IsAnyRewardedAdReady && admobHandler->rewardedLoading();
    return vidnetAdsHandler && !vidnetAdsHandler->isRewardedLoaded && vidnetAdsHandler->rewardedLoading();
}

bool AdManager::RewardedWaitOver(const std::vector<ADNetWork>& networks) const {
    // Over when the first network of the sequence that can still deliver has its ad; a network whose
    // load has failed no longer holds the others up.
    for (ADNetWork n : networks) {
        // Order matters: for ADMOB then VIDNET, a ready Vidnet ad does not end the wait while
        // Admob is still loading, but it does once Admob's load has failed.
        if (n == ADNetWork::ADMOB && admobHandler) {
            if (admobHandler->IsAnyRewardedAdReady) return true;
            if (admobHandler->rewardedLoading()) return false;
        } else if (n == ADNetWork::VIDNET && vidnetAdsHandler) {
            if (vidnetAdsHandler->isRewardedLoaded) return true;
            if (vidnetAdsHandler->rewardedLoading()) return false;
        }
    }
    // Nothing is ready and nothing is loading, or the list is empty, so waiting longer would bring
    // no ad.
    return true;
}

Routine AdManager::ShowRewardedAd_SeperateThread(int sequenceNo) {
    const std::vector<ADNetWork> networks = rewardedAdSequences[static_cast<size_t>(sequenceNo)].adNetworks;
    // Both networks begin loading now, so the fallback's load runs during the wait for the first.
    if (admobHandler) admobHandler->RequestNewRewardedAd();
    if (vidnetAdsHandler) vidnetAdsHandler->RequestNewRewardedAd();
    // One budget for both wait loops: if the first loop uses 3 of the 8 seconds, the networks
    // tried below share the remaining 5.
    float waited = 0;
    if (adLoadingCanvas) adLoadingCanvas->SetActive(true);
    if (closeButton) closeButton->SetActive(false);
    while (!RewardedWaitOver(networks) && waited < kRewardedWait) {
        co_await NextFrame();
        // Unscaled time keeps the limit working when the game's time scale is zero.
        waited += Time::unscaledDeltaTime();
        // With the limit at 8 seconds, the button appears only for roughly the last second of the
        // wait.
        if (waited > 7.0f && closeButton && !closeButton->activeSelf()) closeButton->SetActive(true);
    }
    if (closeButton) closeButton->SetActive(false);
    if (adLoadingCanvas) adLoadingCanvas->SetActive(false);
    co_await NextFrame();
    bool completed = false;
    for (size_t i = 0; i < networks.size() && !completed; ++i) {
        // A network the sequence falls back to may still be loading: it gets what is left of the wait.
        auto loading = [this, n = networks[i], &waited] { return !StillLoading(n) || waited >= kRewardedWait; };
        // Despite its name, loading() is true once the network has stopped loading or the budget
        // is spent, so the loop runs while it is false. It holds waited by reference and therefore
        // sees each addition.
        while (!loading()) {
            co_await NextFrame();
            waited += Time::unscaledDeltaTime();
        }
        bool asked = false;
        if (networks[i] == ADNetWork::ADMOB && admobHandler) asked = admobHandler->ShowRewardedAd();
        else if (networks[i] == ADNetWork::VIDNET && vidnetAdsHandler) asked = vidnetAdsHandler->ShowRewardedAd();
        if (asked) {
            bool opened = false;
            co_await AwaitShow(&opened);
            // Completed means that the ad opened, not that the player earned the reward; that
            // arrives on its own through PayReward. An ad closed early therefore does not lead to
            // a second one.
            completed = opened;
        }
        if (completed) break;
        if (i + 1 < networks.size()) {
            ++fallbacks_;
            Log::Info("Rewarded sequence {}: network {} showed nothing, trying the next.", sequenceNo, i);
        }
        co_await NextFrame();
    }
    if (completed) {
        ++shown_;
    } else {
        Log::Info("Rewarded sequence {}: no network had an ad to show.", sequenceNo);
        // sequenceRunning_ is still set here, so a callback that starts a new sequence directly is
        // refused; it has to wait until this routine has finished.
        for (auto& callback : OnRewardedAdNotAvailable)
            if (callback) callback();
    }
    sequenceRunning_ = false;
    Report();
}

// ---------------------------------------------------------------- what the networks report

void AdManager::NoteShowRequested(ADNetWork network, int adId) {
    // Replaces whatever was recorded before. From here on, reports naming another network or ad id
    // are ignored.
    showing_ = {network, adId, ShowState::Requested};
}

void AdManager::NoteShowOpened(ADNetWork network, int adId) {
    if (showing_.network == network && showing_.adId == adId && showing_.state == ShowState::Requested)
        showing_.state = ShowState::Opened;
}

// Counts only before the ad has opened; a failure reported afterwards leaves the state at Opened
// until the close arrives.
void AdManager::NoteShowFailed(ADNetWork network, int adId) {
    if (showing_.network == network && showing_.adId == adId && showing_.state == ShowState::Requested)
        showing_.state = ShowState::Failed;
}

void AdManager::NoteShowClosed(ADNetWork network, int adId) {
    if (showing_.network != network || showing_.adId != adId) return;
    // Requested is accepted as well, so a close whose open report never came still ends the wait
    // in AwaitShow. A repeated close is dropped and does not extend the grace period.
    if (showing_.state != ShowState::Opened && showing_.state != ShowState::Requested) return;
    showing_.state = ShowState::Closed;
    graceUntil_ = Sdk::Now() + kAppOpenGrace;
}

// An ad closed at second 100 keeps app-open ads away until 103, so returning from one ad does not
// bring up another. A failed ad starts no grace period, and the initial -1 means there is none
// before the first close.
bool AdManager::AppOpenAllowed() const {
    if (!appopenAfterInit) return false;
    if (showing_.state == ShowState::Requested || showing_.state == ShowState::Opened) return false;
    return Sdk::Now() >= graceUntil_;
}

void AdManager::PayReward(ADNetWork network, int adId) {
    // The pair of network and id identifies an ad for the whole run, since paid_ is never emptied.
    // A handler that reused an id for a new ad would see its reward refused.
    for (const auto& [n, id] : paid_)
        if (n == network && id == adId) {
            Log::Warning("A second reward for the same ad was ignored.");
            return;
        }
    // Recorded before the signal is raised, so a listener that leads back here for the same ad is
    // turned away.
    paid_.emplace_back(network, adId);
    ++rewardsPaid_;
    Log::Info("Reward earned: {} currency.", kRewardCurrency);
    if (rewardEarned.listeners() == 0)
        Log::Error("A reward was earned but nothing credits it: the facade's object needs an AdRewardPayout.");
    rewardEarned.Emit(RewardEarned{network, kRewardCurrency, adId});
    Report();
}

// Bypasses paid_ and sends ad id 0, so each call pays again.
void AdManager::RewardUser() {
    ++rewardsPaid_;
    rewardEarned.Emit(RewardEarned{ADNetWork::ADMOB, kRewardCurrency, 0});
    Report();
}

void AdManager::Report() {
    Engine* e = Engine::current();
    if (!e) return;
    // The entry is created on the first call and overwritten later, so the report holds the latest
    // totals. A counter changed without a following Report call would stay out of date there.
    nlohmann::json& r = e->report()["ads"];
    r["consent_gate_open"] = gateOpen_;
    r["rewards_paid"] = rewardsPaid_;
    r["sequences_refused"] = refused_;
    r["fallbacks"] = fallbacks_;
    r["full_screen_shown"] = shown_;
    r["admob_initialized"] = admobHandler && admobHandler->isInitialized;
}

// ---------------------------------------------------------------- native ads

void AdManager::RequestNative(int size) {
    if (!gateOpen_ || nativeLoading_[size]) return;
    if (!admobHandler || !admobHandler->isInitialized) {
        // Only asks for initialisation; the native request is not remembered, so the caller has to
        // ask again later.
        if (admobHandler) admobHandler->InitAdmobMobileAds(false, false);
        return;
    }
    nativeLoading_[size] = true;
    Ref<AdManager> self = this;
    Sdk::AdLoader::LoadNative(settings ? settings->NativeAdanceID : std::string(), MakeRequest(),
                              [self, size](std::shared_ptr<Sdk::NativeAd> ad, std::optional<Sdk::AdError> error) {
                                  if (!self) return;
                                  // Cleared before the result is looked at, so a failed load can
                                  // be tried again by the next call.
                                  self->nativeLoading_[size] = false;
                                  if (!ad) return;
                                  Log::Info("Native ad loaded.");
                                  // The order of both tables must match the indices used by
                                  // ShowNative and nativeLoading_; otherwise an ad would be stored
                                  // under the wrong size.
                                  std::shared_ptr<Sdk::NativeAd>* field[] = {&self->nativeAd_Small, &self->nativeAd_Med, &self->nativeAd_Large};
                                  bool* loaded[] = {&self->nativeAdLoaded_small, &self->nativeAdLoaded_med, &self->nativeAdLoaded_large};
                                  *field[size] = std::move(ad);
                                  *loaded[size] = true;
                              });
}

// The first call normally shows nothing and only starts a load; the view appears on a call made
// after the load has finished. Nothing switches the view on by itself when the ad arrives.
void AdManager::ShowNative(int size) {
    const bool loaded[] = {nativeAdLoaded_small, nativeAdLoaded_med, nativeAdLoaded_large};
    GameObject* views[] = {NativeAdvance_Small.get(), NativeAdvance_Med.get(), NativeAdvance_Large.get()};
    if (!loaded[size]) {
        RequestNative(size);
        return;
    }
    if (views[size]) views[size]->SetActive(true);
}

void AdManager::RequestNativeAdvanceAd_Small() { RequestNative(0); }
void AdManager::RequestNativeAdvanceAd_Med() { RequestNative(1); }
void AdManager::RequestNativeAdvanceAd_Large() { RequestNative(2); }
void AdManager::ShowNativeAdvance_Small() { ShowNative(0); }
void AdManager::ShowNativeAdvance_Med() { ShowNative(1); }
void AdManager::ShowNativeAdvance_Large() { ShowNative(2); }
// Switches off only the view. The ad and its loaded flag stay, so the next ShowNativeAdvance_Small
// shows it without a new load; the other two sizes work alike.
void AdManager::HideNativeAdvance_Small() {
    if (NativeAdvance_Small) NativeAdvance_Small->SetActive(false);
}
void AdManager::HideNativeAdvance_Med() {
    if (NativeAdvance_Med) NativeAdvance_Med->SetActive(false);
}
void AdManager::HideNativeAdvance_Large() {
    if (NativeAdvance_Large) NativeAdvance_Large->SetActive(false);
}

}  // namespace Orvel
