#pragma once
// The simulated secondary ad network SDK (video ads): initialisation, loading and showing placements,
// privacy metadata, and a banner. Listener callbacks arrive on the main thread through the SDK queue.
//
// A placement whose id contains "ewarded" takes its scripted outcomes from the script's
// "vidnet.rewarded" list and shows as a rewarded video; every other placement from "vidnet.interstitial".
// The show completes with the scripted completion state, else "completed" when the player watched to the
// end and "skipped" when the ad was closed early.
#include <functional>
#include <string>

namespace Sdk::Vidnet {

enum class CompletionState { Completed = 0, Skipped = 1, Unknown = 2 };
const char* CompletionName(CompletionState s);

struct InitListener {
    std::function<void()> onComplete;
    std::function<void(int error, const std::string& message)> onFailed;
};
struct LoadListener {
    std::function<void(const std::string& unit)> onLoaded;
    std::function<void(const std::string& unit, int error, const std::string& message)> onFailed;
};
struct ShowListener {
    std::function<void(const std::string& unit, int error, const std::string& message)> onFailure;
    std::function<void(const std::string& unit)> onStart, onClick;
    std::function<void(const std::string& unit, CompletionState state)> onComplete;
};

bool IsInitialized();
void Initialize(const std::string& gameId, bool testMode, InitListener listener);
void Load(const std::string& unit, LoadListener listener);
void Show(const std::string& unit, ShowListener listener);
void SetMetaData(const std::string& category, const std::string& key, const std::string& value);
// Initialisation requests made since the last reset (tests).
int initializeCalls();

namespace Banner {
void SetPosition(int code);  // 0 top left, 1 top centre, 2 top right, 3 bottom left, 4 bottom centre, 5 bottom right
void Load(const std::string& unit, std::function<void()> onLoaded, std::function<void(const std::string&)> onError);
void Show(const std::string& unit, std::function<void()> onClick, std::function<void()> onHidden, std::function<void()> onShown);
void Hide(bool destroy);
}  // namespace Banner

}  // namespace Sdk::Vidnet
