#pragma once
// Application services: links, quitting, the platform the game runs as, screen size, folders, focus and
// pause state, screen capture.
#include <string>
#include <vector>

enum class RuntimePlatform { Desktop = 0, Android = 1, IOS = 2 };

namespace Application {
// Opens a link in the desktop's handler (xdg-open, started with an argument vector, never through a
// shell). Only "https:", "mailto:" and the store schemes "market:" and "itms-apps:" are opened; anything
// else, or a link with control characters, is refused with an error line. A headless run opens nothing:
// an allowed link is logged ("OpenURL (headless, not opened): <link>") and no program is started. Returns
// whether the opener was started.
bool OpenURL(const std::string& url);
bool IsAllowedURL(const std::string& url);
// The argument vector OpenURL runs for an allowed link (tests check it; empty when refused).
std::vector<std::string> OpenerCommand(const std::string& url);
// Replaces the opener program (tests point it at a recorder). Empty = "xdg-open".
void SetOpenerProgram(const std::string& path);

// Asks the engine to stop after the current frame.
void Quit();

// Set by --platform desktop|android|ios (default desktop).
RuntimePlatform platform();
std::string platformName();  // "desktop", "android", "ios"
bool isMobilePlatform();

int screenWidth();
int screenHeight();

// A per-user folder for throw-away files: $XDG_CACHE_HOME/rampline, else ~/.cache/rampline, created on
// first use; the system temporary folder when neither can be made.
std::string temporaryCachePath();

bool isFocused();
bool isPaused();  // minimised or otherwise in the background
// Window events: the window backend reports focus and visibility here, and the engine's components get
// OnApplicationFocus / OnApplicationPause (only on a change).
void NotifyFocus(bool focused);
void NotifyPause(bool paused);

// Writes the current frame to a PNG at the end of this frame (see ScreenCapture).
bool CaptureScreenshot(const std::string& path);
}  // namespace Application
