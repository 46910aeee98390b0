#include "platform/app/Browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

// Where a UI element named `name` is on the page, in CSS pixels from the canvas's top left, as
// {"x":..,"y":..,"w":..,"h":..}; "" when no active element has that name. A browser test clicks it the
// way a player would, through the page's own pointer events.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rampline_element_rect(const char* name) {
    static std::string out;
    out.clear();
    GameObject* go = name ? GameObject::Find(name) : nullptr;
    RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    if (!rt || cssW <= 0 || Screen::width() <= 0) return out.c_str();
    const double k = cssW / Screen::width();  // drawing-buffer pixels to CSS pixels
    Vec2 c[4];
    rt->GetScreenCorners(c);  // bottom-left, top-left, top-right, bottom-right; y up
    const double x0 = c[0].x * k, x1 = c[2].x * k;
    const double top = (Screen::height() - c[1].y) * k, bottom = (Screen::height() - c[0].y) * k;
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f}", x0, top, x1 - x0, bottom - top);
    out = buf;
    return out.c_str();
}

// The text of the UI label named `name` ("" when there is none): what a player reads off the screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rampline_element_text(const char* name) {
    static std::string out;
    GameObject* go = name ? GameObject::Find(name) : nullptr;
    Text* t = go ? go->GetComponent<Text>() : nullptr;
    out = t ? t->text : std::string();
    return out.c_str();
}

bool Browser::active() { return true; }

void Browser::RunEnded(const std::string& line, int exitCode) {
    EM_ASM({ if (Module.ramplineDone) Module.ramplineDone(UTF8ToString($0), $1); }, line.c_str(), exitCode);
}

void Browser::FirstFrameDrawn() {
    EM_ASM({ if (Module.ramplineFirstFrame) Module.ramplineFirstFrame(); });
}

bool Browser::OpenLink(const std::string& url) {
    // noopener: the opened page gets no handle back to the game's.
    return EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener") ? 1 : 0; }, url.c_str()) != 0;
}

#else

bool Browser::active() { return false; }
void Browser::RunEnded(const std::string&, int) {}
void Browser::FirstFrameDrawn() {}
bool Browser::OpenLink(const std::string&) { return false; }

#endif
