/*
 * Plays the part of a video ad network whose answers follow the fault script. Initialisation and
 * load requests are logged, then handed to After, and the delayed work posts the listener callback
 * back through the SDK queue. Initialize has to succeed before a load can fill; a filled load
 * keeps its Outcome in the shared State, and Show takes it out and plays it in the overlay. State
 * is touched by the calls and the delivered callbacks, not by the delayed work on the SDK thread,
 * so it has no lock.
 */
#include "platform/sdk/Vidnet.h"

#include <map>

#include "platform/sdk/AdOverlay.h"
#include "platform/sdk/SdkRuntime.h"

namespace Sdk::Vidnet {
namespace {

constexpr const char* kSdk = "vidnet";

struct State {
    bool initialized = false;
    bool initialising = false;
    int initCalls = 0;
    std::map<std::string, Outcome> loaded;  // placement -> the ad it holds
    int bannerPosition = 1;
};
// Built on first use, so it does not depend on the order in which static objects of different
// source files are set up.
State& S() {
    static State s;
    return s;
}
// Exists for its initialiser, which registers the reset hook at start-up. The hook assigns a fresh
// State, so held ads and the request count are forgotten together.
[[maybe_unused]] const bool resets = (OnReset([] { S() = State{}; }), true);

bool Rewarded(const std::string& unit) { return unit.find("ewarded") != std::string::npos; }

}  // namespace

const char* CompletionName(CompletionState s) {
    switch (s) {
        case CompletionState::Completed: return "completed";
        case CompletionState::Skipped: return "skipped";
        case CompletionState::Unknown: return "unknown";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

bool IsInitialized() { return S().initialized; }
int initializeCalls() { return S().initCalls; }

void Initialize(const std::string& gameId, bool testMode, InitListener listener) {
    State& s = S();
    ++s.initCalls;
    LogCall(kSdk, "Initialize", {{"gameId", gameId}, {"testMode", testMode}, {"request", s.initCalls}});
    const auto& init = Section("vidnet.init");
    std::string result = init.is_object() ? init.value("result", std::string("ok")) : "ok";
    // "fail_once" fails the first request and lets the retry through.
    if (result == "fail_once") result = s.initCalls == 1 ? "fail" : "ok";
    const double delay = init.is_object() ? init.value("delay", 0.3) : 0.3;
    // An empty game id fails whatever result the script names.
    if (gameId.empty()) result = "fail";
    s.initialising = true;
    After(delay, [result, listener] {
        const bool ok = result == "ok";
        Post(kSdk, ok ? "InitializationComplete" : "InitializationFailed", nlohmann::json::object(), [ok, listener] {
            S().initialising = false;
            // Set at delivery, so IsInitialized() keeps its old answer while the request is under
            // way. A repeated request that fails turns it back to false.
            S().initialized = ok;
            if (ok && listener.onComplete) listener.onComplete();
            if (!ok && listener.onFailed) listener.onFailed(2, "Game id is not valid or the network is unreachable.");
        });
    });
}

void Load(const std::string& unit, LoadListener listener) {
    LogCall(kSdk, "Load", {{"unit", unit}});
    // Asked before the check below, so a load that is then refused still uses up one entry of the
    // script's list.
    Outcome o = NextLoad(kSdk, Rewarded(unit) ? "rewarded" : "interstitial");
    if (!S().initialized || unit.empty()) o = Outcome::Failure(1, "Not initialized or no placement.");
    // A lost answer queues nothing, so neither listener callback runs. A refused load cannot be
    // lost, because Failure has replaced its outcome.
    if (o.result == "lost") return;
    After(o.delay, [o, unit, listener] {
        const bool ok = o.result == "fill";
        auto deliver = [o, ok, unit, listener] {
            if (ok) {
                // The whole outcome is kept, since Show later reads its show, watch, completion
                // and duplicate values.
                S().loaded[unit] = o;
                if (listener.onLoaded) listener.onLoaded(unit);
            } else {
                // A failed load also drops an ad the placement already held. The listener gets 3
                // for "nofill" and 0 for every other failure.
                S().loaded.erase(unit);
                if (listener.onFailed) listener.onFailed(unit, o.result == "nofill" ? 3 : 0, o.message);
            }
        };
        Post(kSdk, ok ? "AdLoaded" : "AdFailedToLoad", {{"unit", unit}}, deliver);
        if (o.duplicate) Post(kSdk, ok ? "AdLoaded" : "AdFailedToLoad", {{"unit", unit}}, deliver);
    });
}

void Show(const std::string& unit, ShowListener listener) {
    LogCall(kSdk, "Show", {{"unit", unit}});
    auto it = S().loaded.find(unit);
    // Failures take the delayed route too, so the listener is not called from inside Show()
    // itself.
    auto failure = [unit, listener](int code, const std::string& message) {
        After(0.1, [unit, listener, code, message] {
            Post(kSdk, "ShowFailure", {{"unit", unit}, {"error", message}}, [unit, listener, code, message] {
                if (listener.onFailure) listener.onFailure(unit, code, message);
            });
        });
    };
    if (!S().initialized || it == S().loaded.end()) return failure(1, "Placement is not ready.");
    // Copied before the erase, which invalidates the iterator. From here the ad is used up, so a
    // show that fails to start, or that the overlay turns down, needs a new load.
    Outcome o = it->second;
    S().loaded.erase(it);
    if (o.show != "ok") return failure(3, "The video player failed to start.");
    Overlay::FullScreenShow show;
    show.network = kSdk;
    show.title = Rewarded(unit) ? "Rewarded video" : "Interstitial video";
    show.length = Rewarded(unit) ? 5.0 : 3.0;
    show.watch = o.watch;
    show.rewarded = Rewarded(unit);
    const std::string scripted = o.completion;
    const bool twice = o.duplicate;
    show.onClosed = [unit, listener, scripted, twice](bool watched) {
        // The overlay's flag decides unless the script names a state: an ad closed early with
        // completion "completed" still reports Completed.
        CompletionState state = watched ? CompletionState::Completed : CompletionState::Skipped;
        if (scripted == "completed") state = CompletionState::Completed;
        else if (scripted == "skipped") state = CompletionState::Skipped;
        else if (scripted == "unknown") state = CompletionState::Unknown;
        // Queued directly, while the completion first passes through the SDK thread, so the game
        // is resumed before it hears the result.
        Post("app", "ApplicationPause", {{"paused", false}}, [] { RaisePause(false); });
        After(0, [unit, listener, state, twice] {
            auto deliver = [unit, listener, state] {
                if (listener.onComplete) listener.onComplete(unit, state);
            };
            Post(kSdk, "ShowComplete", {{"unit", unit}, {"state", CompletionName(state)}}, deliver);
            if (twice) Post(kSdk, "ShowComplete", {{"unit", unit}, {"state", CompletionName(state)}}, deliver);
        });
    };
    if (!Overlay::Open(std::move(show))) return failure(4, "Another ad is showing.");
    After(0, [unit, listener] {
        Post(kSdk, "ShowStart", {{"unit", unit}}, [unit, listener] {
            if (listener.onStart) listener.onStart(unit);
        });
    });
    // Reached only once the overlay has opened, so a failed show does not pause the game. This is
    // queued at once and ShowStart only when the SDK work runs, so the pause arrives first.
    Post("app", "ApplicationPause", {{"paused", true}}, [] { RaisePause(true); });
}

void SetMetaData(const std::string& category, const std::string& key, const std::string& value) {
    LogCall(kSdk, "SetMetaData", {{"category", category}, {"key", key}, {"value", value}});
}

void Banner::SetPosition(int code) {
    S().bannerPosition = code;
    LogCall(kSdk, "BannerSetPosition", {{"position", code}});
}

void Banner::Load(const std::string& unit, std::function<void()> onLoaded, std::function<void(const std::string&)> onError) {
    LogCall(kSdk, "BannerLoad", {{"unit", unit}});
    // Decided at the time of the call; an initialisation that finishes during the delay does not
    // change the answer.
    const bool ok = S().initialized && !unit.empty();
    After(0.3, [ok, onLoaded, onError] {
        Post(kSdk, ok ? "BannerLoaded" : "BannerError", nlohmann::json::object(), [ok, onLoaded, onError] {
            if (ok && onLoaded) onLoaded();
            if (!ok && onError) onError("Banner placement is not available.");
        });
    });
}

void Banner::Show(const std::string& unit, std::function<void()>, std::function<void()>, std::function<void()> onShown) {
    LogCall(kSdk, "BannerShow", {{"unit", unit}});
    // Posted without After, so it has no simulated delay of its own.
    Post(kSdk, "BannerShown", nlohmann::json::object(), [onShown] {
        if (onShown) onShown();
    });
}

void Banner::Hide(bool destroy) { LogCall(kSdk, "BannerHide", {{"destroy", destroy}}); }

}  // namespace Sdk::Vidnet
