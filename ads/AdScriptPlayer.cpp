/*
 * Replays a timed list of scripted actions against the ad facade, the privacy panel, the SDK
 * overlay, game time and the scene loader. A check registered during static initialisation judges
 * the entries; Update later hands each one that has fallen due to Run. The checker and Run share
 * one table of argument-free facade operations, so a name added there is both accepted and
 * playable, while an action that takes an argument needs a branch in both. Entries are taken in
 * list order through a cursor that only moves forward.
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

// The facade operations an action may name that take no argument.
const std::map<std::string, void (AdManager::*)()>& Operations() {
    // Built on the first call and kept, so it is ready even for a caller that runs during static
    // initialisation.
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
    return ops;
}

// Checks the "actions" when the script is loaded, so that playing it meets only values of the right
// kind: each action is an object with a known "do", an "at" in seconds and the argument its action takes.
bool CheckActions(const nlohmann::json& script, std::string& field, std::string& reason) {
    if (!script.contains("actions")) return true;
    const nlohmann::json& actions = script["actions"];
    for (size_t i = 0; i < actions.size(); ++i) {
        const nlohmann::json& a = actions[i];
        const std::string at = "actions[" + std::to_string(i) + "]";
        // Fills both outputs and returns false, so a check can report and leave in one statement.
        // A bad time in the third entry is reported under the field "actions[2].at".
        auto fail = [&](const std::string& f, std::string why) {
            field = f;
            reason = std::move(why);
            return false;
        };
        if (!a.is_object()) return fail(at, "expected an object, found " + Sdk::ScriptField::Kind(a));
        // Without this test a misspelt key would go unnoticed and the action would run with its
        // default argument.
        for (const auto& [key, value] : a.items())
            if (key != "at" && key != "do" && key != "arg") return fail(at + "." + key, "unknown field (expected at, do, arg)");
        std::string why;
        // "at" may be left out: Update reads it as 0, so the entry is due as soon as the cursor
        // reaches it.
        if (a.contains("at") && !Sdk::ScriptField::Seconds(a["at"], why)) return fail(at + ".at", why);
        if (!a.contains("do")) return fail(at + ".do", "missing: every action says what it does");
        if (!Sdk::ScriptField::Text(a["do"], why)) return fail(at + ".do", why);
        // get_ref throws when the value is not a string, so the Text check has to come first.
        const std::string& op = a["do"].get_ref<const std::string&>();
        const nlohmann::json arg = a.contains("arg") ? a["arg"] : nlohmann::json();
        const bool hasArg = a.contains("arg");
        if (op == "privacy") {
            // With no argument Run takes the answer as accept.
            if (hasArg && !Sdk::ScriptField::OneOf(arg, {"accept", "reject"}, why)) return fail(at + ".arg", why);
        } else if (op == "timeScale") {
            if (hasArg && !Sdk::ScriptField::Number(arg, 0.0, Sdk::kMaxScriptTimeScale, "a time scale", why))
                return fail(at + ".arg", why);
        } else if (op == "loadScene") {
            // A scene has no default to fall back on, so here the argument is required.
            if (!hasArg) return fail(at + ".arg", "missing: the scene to load");
            if (!Sdk::ScriptField::Text(arg, why)) return fail(at + ".arg", why);
        } else if (op == "ExecuteSequence_Rewarded" || op == "ExecuteSequence_Interstitial") {
            if (hasArg && !Sdk::ScriptField::Integer(arg, why)) return fail(at + ".arg", why);
        } else if (op == "pause" || op == "resume" || op == "close" || Operations().count(op)) {
            if (hasArg) return fail(at + ".arg", "\"" + op + "\" takes no argument");
        } else {
            return fail(at + ".do", "unknown action " + Log::Quote(op));
        }
    }
    return true;
}

// The initialiser is run for its side effect, the registration; nothing reads the constant itself.
[[maybe_unused]] const bool checked = [] {
    Sdk::AddScriptCheck(CheckActions);
    return true;
}();

void Run(const nlohmann::json& a) {
    const std::string op = a.value("do", std::string());
    const nlohmann::json arg = a.contains("arg") ? a["arg"] : nlohmann::json();
    AdManager* ads = AdManager::Instance();
    if (op == "privacy") {
        // When no panel is found the action does nothing and is not tried again, because the
        // cursor has already passed it.
        if (GDPRScript* panel = FindObjectOfType<GDPRScript>()) {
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
        // The branches after this one call through the facade, so the null test stands here; those
        // before it work without a facade.
        Log::Warning("Ad script: no facade for \"{}\".", op);
    } else if (op == "ExecuteSequence_Rewarded") {
        ads->ExecuteSequence_Rewarded(arg.is_number_integer() ? arg.get<int>() : 0);
    } else if (op == "ExecuteSequence_Interstitial") {
        ads->ExecuteSequence_Interstitial(arg.is_number_integer() ? arg.get<int>() : 0);
    } else {
        const auto& ops = Operations();
        if (auto it = ops.find(op); it != ops.end()) (ads->*(it->second))();
        else Log::Warning("Ad script: unknown action \"{}\".", op);
    }
}

}  // namespace

void AdScriptPlayer::Update() {
    const nlohmann::json& actions = Sdk::Section("actions");
    if (!actions.is_array()) return;
    const double now = Sdk::Now();
    // Only the entry at the cursor is tested, so a list with times 5.0 then 2.0 plays both at 5.0.
    // All entries due by now run in the same update, and the small tolerance keeps rounding from
    // delaying one by a frame.
    while (next_ < actions.size() && actions[next_].value("at", 0.0) <= now + 1e-9) {
        // The entry is copied and the cursor advanced before Run, so it counts as played whatever
        // the action sets off.
        const nlohmann::json action = actions[next_++];
        Sdk::LogCall("script", action.value("do", std::string("?")), {{"at", action.value("at", 0.0)}});
        Run(action);
    }
    Engine::current()->report()["ad_script_actions"] = next_;
}

}  // namespace Orvel
