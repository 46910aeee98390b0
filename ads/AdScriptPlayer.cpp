/*
 * Replays timed script actions against the ad layer. Update walks the list with the cursor next_,
 * which only moves forward, and hands each due entry to Run. Run picks the call by the entry's
 * name: the privacy panel, the SDK, engine or time directly, otherwise the AdManager facade.
 */
#include "ads/AdScriptPlayer.h"

#include <map>
#include <string>

#include "ads/AdManager.h"
#include "ads/GDPRScript.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/AdOverlay.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdScriptPlayer, "AdScriptPlayer");

namespace {

// Actions that work without the facade are tested first, so they still run when there is no
// AdManager instance.
void Run(const nlohmann::json& a) {
    const std::string op = a.value("do", std::string());
    // A missing argument becomes JSON null, which fails the type tests below and so selects each
    // action's default.
    const nlohmann::json arg = a.contains("arg") ? a["arg"] : nlohmann::json();
    AdManager* ads = AdManager::Instance();
    if (op == "privacy") {
        if (GDPRScript* panel = FindObjectOfType<GDPRScript>()) {
            // Any argument other than "reject", even none, accepts.
            if (arg == "reject") panel->RejectGdprButton();
            else panel->AcceptGdprButton();
        }
    } else if (op == "pause" || op == "resume") {
        Sdk::RaisePause(op == "pause");
    } else if (op == "close") {
        Sdk::Overlay::Close();
    } else if (op == "timeScale") {
        Time::SetTimeScale(arg.is_number() ? arg.get<float>() : 1.0f);
    } else if (op == "loadScene") {
        if (arg.is_string()) Engine::current()->LoadScene(arg.get<std::string>());
    } else if (!ads) {
        // The branches after this one dereference ads, so the null test has to stay ahead of them.
        Log::Warning("Ad script: no facade for \"{}\".", op);
    } else if (op == "ExecuteSequence_Rewarded") {
        // Only an integer is taken as the index; 1.5 or a missing argument gives 0.
        ads->ExecuteSequence_Rewarded(arg.is_number_integer() ? arg.get<int>() : 0);
    } else if (op == "ExecuteSequence_Interstitial") {
        ads->ExecuteSequence_Interstitial(arg.is_number_integer() ? arg.get<int>() : 0);
    } else {
        // Built once, on first use. Another operation without arguments needs only a row here.
        static const std::map<std::string, void (AdManager::*)()> ops{
            {"ShowBanner", &AdManager::ShowBanner},
            {"HideBanner", &AdManager::HideBanner},
            {"ShowBanner02", &AdManager::ShowBanner02},
            {"HideBanner02", &AdManager::HideBanner02},
            {"ShowAdmobBannerRectangle", &AdManager::ShowAdmobBannerRectangle},
            {"HideAdmobBannerRectangle", &AdManager::HideAdmobBannerRectangle},
            {"RequestInterstitial", &AdManager::RequestInterstitial},
            {"ReqInterstitialRechecker", &AdManager::ReqInterstitialRechecker},
            {"ShowNativeAdvance_Small", &AdManager::ShowNativeAdvance_Small},
            {"ShowNativeAdvance_Med", &AdManager::ShowNativeAdvance_Med},
            {"ShowNativeAdvance_Large", &AdManager::ShowNativeAdvance_Large},
            {"HideNativeAdvance_Small", &AdManager::HideNativeAdvance_Small},
            {"HideNativeAdvance_Med", &AdManager::HideNativeAdvance_Med},
            {"HideNativeAdvance_Large", &AdManager::HideNativeAdvance_Large},
        };
        if (auto it = ops.find(op); it != ops.end()) (ads->*(it->second))();
        else Log::Warning("Ad script: unknown action \"{}\".", op);
    }
}

}  // namespace

void AdScriptPlayer::Update() {
    const nlohmann::json& actions = Sdk::Section("actions");
    if (!actions.is_array()) return;
    const double now = Sdk::Now();
    // The list must be in time order, because the loop stops at the first entry not yet due: with
    // times 5 and 2, the second waits until 5. The 1e-9 absorbs rounding, and an entry without
    // "at" is due at once.
    while (next_ < actions.size() && actions[next_].value("at", 0.0) <= now + 1e-9) {
        const nlohmann::json action = actions[next_++];
        Sdk::LogCall("script", action.value("do", std::string("?")), {{"at", action.value("at", 0.0)}});
        Run(action);
    }
    // Counts entries consumed, including those Run only warned about.
    Engine::current()->report()["ad_script_actions"] = next_;
}

}  // namespace Orvel
