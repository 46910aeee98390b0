#pragma once
// What the simulated SDKs draw in the window: the full-screen ad on top of everything (a dark page with
// the network, the format, a countdown and a close button) and the banner views at their positions. The
// objects live on a persistent canvas of their own that the game never sees.
//
// The player in a headless run (and in a screenshot run) is simulated: a full-screen ad is closed
// `watch` seconds after it opened, or half a second after its countdown ends. In a window the close
// button closes it too.
#include <functional>
#include <string>

namespace Sdk::Overlay {

struct FullScreenShow {
    std::string network;  // "admob", "vidnet"
    std::string title;    // "Interstitial", "Rewarded", ...
    double length = 3;    // seconds of countdown; a rewarded ad rewards at its end
    double watch = -1;    // seconds until the simulated player closes it; < 0: length + 0.5
    bool rewarded = false;
    std::function<void()> onReward;            // main thread, at the end of the countdown
    std::function<void(bool watched)> onClosed;  // main thread; watched = the countdown ran out
};

// Puts the ad on screen. False when another full-screen ad is already showing (the SDK refuses it).
bool Open(FullScreenShow show);
bool IsOpen();
// The player's close button: honoured once the close button shows (at once for a rewarded ad, which
// then forfeits its reward; after the countdown for the others).
void Close();
// Seconds the ad has been on screen (0 when none).
double Elapsed();
// Text shown on the page now (tests).
std::string PageText();

}  // namespace Sdk::Overlay
