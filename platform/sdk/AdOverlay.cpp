/*
 * Shows test ads on a canvas of its own: one full-screen page at a time and a box per banner view.
 * Open stores the request and starts the clock; Tick, run as a frame hook, then builds the canvas
 * if needed, matches the banner boxes to the existing views, counts down, hands out the reward and
 * closes the page. Finish is the one place that calls onClosed, whether the time runs out or Close
 * is called. All of them work on the single State behind S().
 */
#include "platform/sdk/AdOverlay.h"

#include <cmath>
#include <map>

#include "platform/core/Engine.h"
#include "platform/sdk/MobileAds.h"
#include "platform/sdk/SdkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Sdk::Overlay {
namespace {

// One density-independent pixel of an ad, in units of the overlay's 1280 x 720 canvas.
constexpr float kDp = 1.6f;

struct State {
    bool open = false;
    FullScreenShow show;
    double openedAt = 0;
    bool rewarded = false;  // the reward was handed out
    Ref<GameObject> root, page;
    Ref<Text> title, body;
    Ref<Button> close;
    Ref<GameObject> closeObject;
    std::map<int, Ref<GameObject>> banners;  // by view id
    Engine* engine = nullptr;
};
State& S() {
    static State s;
    return s;
}

GameObject* Element(const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                    Vec2 size) {
    GameObject* go = Engine::current()->CreateObject(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, TextAnchor align) {
    GameObject* go = Element(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0});
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->color = Color::white();
    t->bestFit = true;
    return t;
}

// The persistent canvas, made again when a new engine runs.
GameObject* Root() {
    State& s = S();
    Engine* e = Engine::current();
    if (!e) return nullptr;
    // The state outlives an engine, so the object must still exist and belong to the current
    // engine; otherwise everything is rebuilt and the old banner references are dropped.
    if (s.root && s.engine == e) return s.root.get();
    s.engine = e;
    s.banners.clear();
    GameObject* root = e->CreateObject("AdSdkOverlay");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;
    e->DontDestroyOnLoad(root);
    s.root = root;

    GameObject* page = Element("FullScreenAd", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    page->AddComponent<Image>()->color = Color(0.04f, 0.05f, 0.09f, 0.96f);
    GameObject* band = Element("Title", page, {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {0, 90});
    band->AddComponent<Image>()->color = Color(0.95f, 0.75f, 0.1f, 1);
    s.title = Label(band, "TitleText", "", 44, TextAnchor::MiddleCenter);
    s.title->color = Color(0.08f, 0.08f, 0.1f, 1);
    GameObject* bodyBox = Element("Body", page, {0.1f, 0.2f}, {0.9f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    s.body = Label(bodyBox, "BodyText", "", 72, TextAnchor::MiddleCenter);
    GameObject* close = Element("Close", page, {1, 1}, {1, 1}, {1, 1}, {-30, -150}, {220, 80});
    close->AddComponent<Image>()->color = Color(0.85f, 0.2f, 0.2f, 1);
    s.close = close->AddComponent<Button>();
    s.close->onClick.AddListener([] { Overlay::Close(); });
    Label(close, "CloseText", "Close  X", 36, TextAnchor::MiddleCenter);
    s.closeObject = close;
    s.page = page;
    page->SetActive(false);
    return root;
}

// Anchor of each SDK position code.
Vec2 AnchorOf(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return {0.5f, 1};
        case AdPosition::Bottom: return {0.5f, 0};
        case AdPosition::TopLeft: return {0, 1};
        case AdPosition::TopRight: return {1, 1};
        case AdPosition::BottomLeft: return {0, 0};
        case AdPosition::BottomRight: return {1, 0};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    return {0.5f, 1};
}

// Works in two passes: the first creates or updates a box for each view, the second destroys boxes
// whose view is gone.
void SyncBanners(GameObject* root) {
    State& s = S();
    std::map<int, bool> seen;
    for (const auto& view : BannerView::All()) {
        seen[view->id()] = true;
        Ref<GameObject>& slot = s.banners[view->id()];
        // Also true when the object was destroyed elsewhere. Position and size are read only at
        // creation: a 320 x 50 ad becomes 512 x 80 canvas units.
        if (!slot) {
            Vec2 a = AnchorOf(view->position());
            Vec2 size{view->size().width * kDp, view->size().height * kDp};
            GameObject* go = Element("Banner" + std::to_string(view->id()), root, a, a, a, {0, 0}, size);
            const bool rect = view->size().name == "MediumRectangle";
            go->AddComponent<Image>()->color = rect ? Color(0.45f, 0.25f, 0.75f, 1) : Color(0.1f, 0.45f, 0.9f, 1);
            Label(go, "Label", "Test Ad  |  " + view->size().name + " " + std::to_string(view->size().width) + "x" +
                                   std::to_string(view->size().height) + "  |  " + view->unitId(),
                  rect ? 30 : 26, TextAnchor::MiddleCenter);
            slot = go;
            // Full-screen pages stay on top of banners.
            if (s.page) s.page->transform()->SetAsLastSibling();
        }
        slot->SetActive(view->visible() && view->loaded());
    }
    for (auto it = s.banners.begin(); it != s.banners.end();) {
        if (!seen.count(it->first)) {
            if (it->second) Destroy(it->second.get());
            it = s.banners.erase(it);
        } else {
            ++it;
        }
    }
}

void Finish(bool byPlayer) {
    State& s = S();
    if (!s.open) return;
    // Worked out before open is cleared, because Elapsed returns 0 once the ad is closed. A
    // rewarded ad counts as watched only if its reward was given, any other once its length has
    // passed.
    const bool watched = s.rewarded || (!s.show.rewarded && Elapsed() >= s.show.length);
    s.open = false;
    if (s.page) s.page->SetActive(false);
    // The callback is moved out and the state cleared before the call, so that onClosed may open
    // the next ad at once.
    auto onClosed = std::move(s.show.onClosed);
    s.show = {};
    if (onClosed) onClosed(watched);
}

void Tick() {
    State& s = S();
    GameObject* root = Root();
    if (!root) return;
    SyncBanners(root);
    if (!s.open) return;
    const double t = Elapsed();
    // The reward comes before the closing test, so an ad whose watch time equals its length still
    // earns it; a shorter watch time gives none.
    if (s.show.rewarded && !s.rewarded && t >= s.show.length && (s.show.watch < 0 || s.show.watch >= s.show.length)) {
        s.rewarded = true;
        if (s.show.onReward) s.show.onReward();
    }
    // A watch time of 0 or more sets the closing moment; a negative one means half a second after
    // the end. With length 5 the ad closes at 5.5, or at 2 when watch is 2. The 1e-9 below absorbs
    // rounding in the time difference.
    const double closeAt = s.show.watch >= 0 ? s.show.watch : s.show.length + 0.5;
    if (t >= closeAt - 1e-9) {
        Finish(false);
        return;
    }
    // Rounded up, so 0 is reached only when the full length has passed: 0.2 s left shows as 1.
    const int left = static_cast<int>(std::ceil(std::max(0.0, s.show.length - t)));
    if (s.body) {
        if (s.show.rewarded)
            s.body->text = s.rewarded ? "Reward earned!\nYou may close the ad." : "Reward in " + std::to_string(left) + " s";
        else
            s.body->text = left > 0 ? "Ad closes in " + std::to_string(left) + " s" : "Thanks for watching";
    }
    if (s.closeObject) s.closeObject->SetActive(s.show.rewarded || left == 0);
}

// Static initialisation registers the hooks, so no setup call is needed. A reset drops a running
// ad without calling onClosed.
[[maybe_unused]] const bool hooked = [] {
    AddFrameHook(&Tick);
    OnReset([] {
        State& s = S();
        s.open = false;
        s.show = {};
        if (s.page) s.page->SetActive(false);
    });
    return true;
}();

}  // namespace

// Returns false and leaves the running ad alone if one is already open.
bool Open(FullScreenShow show) {
    State& s = S();
    if (s.open) return false;
    GameObject* root = Root();
    s.open = true;
    s.show = std::move(show);
    s.openedAt = Now();
    s.rewarded = false;
    if (root && s.page) {
        s.page->SetActive(true);
        s.page->transform()->SetAsLastSibling();
        std::string net = s.show.network == "admob" ? "Admob" : "Vidnet";
        s.title->text = "Test Ad  |  " + net + " " + s.show.title;
    }
    // Fills in the page text now instead of a frame later. With an engine running and a watch time
    // of 0 the ad also ends here, so onClosed runs before Open returns.
    Tick();
    return true;
}

bool IsOpen() { return S().open; }
double Elapsed() { return S().open ? Now() - S().openedAt : 0.0; }
std::string PageText() { return S().open && S().body ? S().body->text : std::string(); }

void Close() {
    State& s = S();
    if (!s.open) return;
    if (!s.show.rewarded && Elapsed() < s.show.length) return;  // the close button is not there yet
    Finish(true);
}

}  // namespace Sdk::Overlay
