/*
 * Holds the screen's values in file-wide variables that the game reads and the window backend
 * writes.
 */
#include "platform/render/Screen.h"

namespace {
int g_width = 1280, g_height = 720;
float g_dpi = 96.0f;
bool g_fullScreen = false;
int g_sleep = Screen::SystemSetting;
void (*g_fullScreenHandler)(bool) = nullptr;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
float Screen::dpi() { return g_dpi; }
bool Screen::fullScreen() { return g_fullScreen; }
// With a handler set, the flag is not touched here; it changes when NoteFullScreen reports the
// outcome.
void Screen::SetFullScreen(bool on) {
    if (g_fullScreenHandler) g_fullScreenHandler(on);
    else g_fullScreen = on;
}
int Screen::sleepTimeout() { return g_sleep; }
void Screen::SetSleepTimeout(int v) { g_sleep = v; }
void Screen::SetSize(int w, int h) {
    // A size of 0 or less becomes 1, so dividing by it stays possible.
    g_width = w > 0 ? w : 1;
    g_height = h > 0 ? h : 1;
}
void Screen::SetDpi(float d) { g_dpi = d > 0 ? d : 96.0f; }
void Screen::SetFullScreenHandler(void (*h)(bool)) { g_fullScreenHandler = h; }
void Screen::NoteFullScreen(bool on) { g_fullScreen = on; }
