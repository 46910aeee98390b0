#pragma once
// The screen the game draws on: the window's drawable size in pixels (1280 x 720 for headless runs), its
// dots per inch, full screen and the sleep time-out. The window backend keeps these current.
namespace Screen {
int width();
int height();
float dpi();
bool fullScreen();
void SetFullScreen(bool fullScreen);  // asks the window; headless runs just remember it
// Sleep time-out: -1 never sleep, -2 system setting. The desktop window keeps the screen saver off
// while it is "never".
int sleepTimeout();
void SetSleepTimeout(int value);
constexpr int NeverSleep = -1;
constexpr int SystemSetting = -2;

// Backend side.
void SetSize(int width, int height);
void SetDpi(float dpi);
void SetFullScreenHandler(void (*handler)(bool));
void NoteFullScreen(bool fullScreen);
}  // namespace Screen
