/*
 * Turns the canvas hierarchy into lists of screen-placed graphics, and mouse and touch state into
 * handler calls. FrameStart lays out, then runs ProcessPointer for each pointer, which hit-tests
 * through RaycastAll, updates the hover chain and handles the press, drag or release. Draw makes a
 * second layout of its own after the frame's updates, so the picture can differ from what was
 * hit-tested. Graphics and pointer targets are held as Refs and fetched again when needed, because
 * a handler may change the scene between two steps.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Sort.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace {
// Every live component of `go` that implements H.
template <class H, class F>
bool Send(GameObject* go, F&& f) {
    if (!go) return false;
    bool any = false;
    // A handler may add components; walk a snapshot.
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        // Tested just before each call, since an earlier handler in this loop may have disabled or
        // destroyed this component.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) {
            f(*h);
            any = true;
        }
    }
    return any;
}

template <class H>
bool Has(GameObject* go) {
    // Applies the same enabled test as Send, so an object whose handlers are all disabled is
    // passed over and FindHandler goes on to its parent.
    for (auto& c : go->components())
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

// The first object from `go` up through its parents with a handler of type H.
template <class H>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (Has<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}

Mat4 Translate2(float x, float y) { return Mat4::TRS({x, y, 0}, Quat::identity(), Vec3::one()); }

// A canvas inside another is reached by the outer one's walk in LayoutInto; listing it as well
// would enter its graphics twice.
bool IsRootCanvas(Canvas* c) {
    for (Transform* t = c->transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}
}  // namespace

EventSystem::EventSystem() : alive_(std::make_shared<bool>(true)) {
    // The callback captures `this` and may outlive it. The weak pointer expires along with alive_,
    // which turns a late call into a no-op.
    std::weak_ptr<bool> alive = alive_;
    if (RenderSystem* rs = RenderSystem::Get())
        rs->AddOverlay(100, [this, alive](OverlayDrawList& l) {
            if (!alive.expired()) Draw(l);
        });
}

EventSystem::~EventSystem() = default;

EventSystem* EventSystem::Get() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    if (auto* s = e->GetSystem<EventSystem>()) return s;
    InputSystem::Get();  // input is sampled before the UI reads it
    return e->AddSystem<EventSystem>();
}

void EventSystem::SceneLoaded() {
    layoutRead_ = false;
    // Forgets the old scene's targets without sending exit or up. `down` stays set, so a finger
    // held across the load does not count as a new press, and its release finds no target.
    for (auto& p : pointers_) {
        p.hovered.clear();
        p.data.pointerPress = nullptr;
        p.clickTarget = nullptr;
        p.dragTarget = nullptr;
    }
}

// The result is a member refilled by each call, so do not hold on to it across another call or a
// layout.
const std::vector<Canvas*>& EventSystem::canvasesInOrder() {
    canvasOrder_.clear();
    if (Engine* e = Engine::current()) e->FindObjectsOfType(canvasScratch_);
    else canvasScratch_.clear();
    for (Canvas* c : canvasScratch_)
        if (c->isActiveAndEnabled() && IsRootCanvas(c)) canvasOrder_.push_back(c);
    StableInsertionSort(canvasOrder_, [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order() < b->order();
    });
    return canvasOrder_;
}

void EventSystem::LayoutInto(std::vector<CanvasEntry>& out) {
    // The entries of the last layout are refilled in place, so a steady frame allocates nothing.
    size_t used = 0;
    int sw = Screen::width(), sh = Screen::height();
    for (Canvas* c : canvasesInOrder()) {
        if (used == out.size()) out.emplace_back();
        CanvasEntry& ce = out[used++];
        ce.canvas = c;
        ce.entries.clear();
        float s = c->ScaleFor(sw, sh);
        Mat4 toScreen = Mat4::TRS({0, 0, 0}, Quat::identity(), {s, s, 1});
        // Screen size divided by scale: 1920 pixels at a scale of 1.5 make 1280 units.
        Rect root{0, 0, sw / s, sh / s};
        if (auto* rt = c->gameObject()->GetComponent<RectTransform>()) rt->SetLayout(root, toScreen);
        struct Walk {
            CanvasEntry& ce;
            std::vector<Graphic*>& gs;  // scratch, read out before the children are visited
            void Visit(GameObject* go, const Rect& parent, const Mat4& parentM, float alpha, bool blocks, bool isRoot) {
                Rect r = parent;
                Mat4 m = parentM;
                if (!isRoot) {
                    if (auto* rt = go->GetComponent<RectTransform>()) {
                        r = rt->LocalRect(parent);
                        Vec2 pv{r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y};
                        Transform* t = go->transform();
                        float z = t->localEulerAngles().z;
                        Vec3 sc = t->localScale();
                        // Scales and rotates about the pivot, then moves back, so child rectangles
                        // stay in the same canvas units as the parent's. A 100 by 40 rectangle at
                        // the origin with pivot (0.5, 0.5) turns around (50, 20).
                        m = parentM * Translate2(pv.x, pv.y) *
                            Mat4::TRS({0, 0, 0}, Quat::Euler(0, 0, z), {sc.x, sc.y, 1}) * Translate2(-pv.x, -pv.y);
                        rt->SetLayout(r, m);
                    }
                }
                // Groups combine on the way down: alpha 0.5 inside 0.5 gives 0.25, and once one
                // group stops blocking raycasts, no group below can turn hits back on.
                if (auto* g = go->GetComponent<CanvasGroup>())
                    if (g->isActiveAndEnabled()) {
                        alpha *= Mathf::Clamp01(g->alpha);
                        blocks = blocks && g->blocksRaycasts;
                    }
                gs.clear();
                go->GetComponents(gs);
                // A parent's graphics go in before its children's, which is the draw order that
                // RaycastAll walks backwards. Readers test the enabled state themselves, as it may
                // change after the layout.
                for (Graphic* g : gs) ce.entries.push_back({g, r, m, alpha, blocks});
                // activeSelf is enough, because the walk starts at an active canvas and enters
                // active children only.
                for (Transform* ch : go->transform()->children())
                    if (ch->gameObject()->activeSelf()) Visit(ch->gameObject(), r, m, alpha, blocks, false);
            }
        } walk{ce, graphicScratch_};
        walk.Visit(c->gameObject(), root, toScreen, 1.0f, true, true);
    }
    out.resize(used);
}

void EventSystem::Layout() {
    layoutLeft_ = false;
    LayoutInto(layout_);
}

void EventSystem::LayoutForRead() {
    layoutRead_ = true;
    if (layoutLeft_) Layout();
}

std::vector<Graphic*> EventSystem::RaycastAll(const Vec2& screen) {
    // ProcessPointer comes through here too, so a single pointer also sets layoutRead_ and ends
    // layout on read until the next scene load.
    LayoutForRead();
    std::vector<Graphic*> hits;
    for (auto c = layout_.rbegin(); c != layout_.rend(); ++c)
        for (auto e = c->entries.rbegin(); e != c->entries.rend(); ++e) {
            Graphic* g = e->graphic.get();
            if (!g || !g->isActiveAndEnabled() || !g->raycastTarget || !e->blocksRaycasts) continue;
            // The point is taken back into the entry's canvas units, so a rotated element is hit
            // by its true shape and not its bounding box. Edges are inclusive.
            Vec3 local = e->toScreen.Inverse().MultiplyPoint3x4({screen.x, screen.y, 0});
            const Rect& r = e->rect;
            if (local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height)
                hits.push_back(g);
        }
    return hits;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (const auto& p : pointers_)
        if (p.id == pointerId && !p.hovered.empty()) return true;
    return false;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = selected_.get();
    if (old == go) return;
    // Changed before the call, so the handler already sees the new focus and can move it again
    // without being overwritten.
    selected_ = go;
    if (old) Send<DeselectHandler>(old, [](DeselectHandler& h) { h.OnDeselect(); });
}

EventSystem::PointerState& EventSystem::State(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back({});
    pointers_.back().id = id;
    pointers_.back().data.pointerId = id;
    return pointers_.back();
}

void EventSystem::UpdateHover(PointerState& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) chain.emplace_back(t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        for (auto& r : v)
            if (r.get() == g) return true;
        return false;
    };
    // The new chain is stored before any handler runs, and exits go out before enters. An object
    // in both chains gets neither: moving from a button's label to its icon sends the button
    // nothing. A null hit makes an empty chain, so whatever was hovered gets its exit.
    auto old = p.hovered;
    p.hovered = chain;
    p.data.pointerEnter = hit;
    for (auto& r : old)
        if (GameObject* g = r.get(); g && !contains(chain, g))
            Send<PointerExitHandler>(g, [&](PointerExitHandler& h) { h.OnPointerExit(p.data); });
    for (auto& r : chain)
        if (GameObject* g = r.get(); g && !contains(old, g))
            Send<PointerEnterHandler>(g, [&](PointerEnterHandler& h) { h.OnPointerEnter(p.data); });
}

void EventSystem::Release(PointerState& p, GameObject* hit) {
    GameObject* press = p.data.pointerPress.get();
    if (press) Send<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(p.data); });
    // Fetched after the up call, whose handler may have destroyed the object.
    GameObject* click = p.clickTarget.get();
    // The release point is resolved through its parents again, so pressing a button's label and
    // releasing on its icon still clicks. A null hit never does.
    if (click && p.data.eligibleForClick && FindHandler<PointerClickHandler>(hit) == click)
        Send<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(p.data); });
    // Cleared only after the calls, so the up and click handlers can still read the press from the
    // event data.
    p.data.pointerPress = nullptr;
    p.data.rawPointerPress = nullptr;
    p.clickTarget = nullptr;
    p.dragTarget = nullptr;
    p.data.eligibleForClick = false;
    p.data.dragging = false;
    p.down = false;
}

void EventSystem::ProcessPointer(int id, const Vec2& pos, bool down, bool pressed, bool released, bool hovers) {
    PointerState& p = State(id);
    p.seen = true;
    p.data.delta = pos - p.data.position;
    p.data.position = pos;
    auto hits = RaycastAll(pos);
    GameObject* hit = hits.empty() ? nullptr : hits.front()->gameObject();
    // Pointers can be created while handlers run (State may grow the list): use an id lookup after calls.
    if (hovers || down || pressed) UpdateHover(p, hit);
    PointerState& q = State(id);
    if (pressed && !q.down) {
        q.down = true;
        q.data.pressPosition = pos;
        q.data.rawPointerPress = hit;
        q.data.eligibleForClick = true;
        GameObject* sel = selected_.get();
        GameObject* downGo = FindHandler<PointerDownHandler>(hit);
        GameObject* clickGo = FindHandler<PointerClickHandler>(hit);
        // A press on the focused object keeps the focus; a press anywhere else drops it before the
        // down is sent.
        if (sel && sel != downGo && sel != clickGo) SetSelectedGameObject(nullptr);
        PointerState& s = State(id);
        // With no down handler in the chain, the click handler's object takes the press and so
        // gets the up later. The two may also be different objects, such as a child taking the
        // down and its parent the click.
        s.data.pointerPress = downGo ? downGo : clickGo;
        s.clickTarget = clickGo;
        s.dragTarget = FindHandler<DragHandler>(hit);
        if (downGo) Send<PointerDownHandler>(downGo, [&](PointerDownHandler& h) { h.OnPointerDown(State(id).data); });
    } else if (down && q.down) {
        // Drags go to the target found at the press, wherever the pointer is now, and only in
        // frames where it moved. eligibleForClick stays set, so a drag ending on the same element
        // still clicks unless a handler clears the flag.
        if (GameObject* d = q.dragTarget.get(); d && (q.data.delta.x != 0 || q.data.delta.y != 0)) {
            q.data.dragging = true;
            Send<DragHandler>(d, [&](DragHandler& h) { h.OnDrag(State(id).data); });
        }
    }
    PointerState& r = State(id);
    // Not an else branch: a mouse button pressed and released within one frame still gives down,
    // up and click here.
    if (released && r.down) {
        Release(r, hit);
        // A lifted touch is over nothing any more, while the mouse goes on hovering.
        if (!hovers) UpdateHover(State(id), nullptr);
    }
}

void EventSystem::FrameStart() {
    bool simulated = Input::simulateTouchWithMouse();
    const bool pointing = !pointers_.empty() || (Input::mousePresent() && !simulated) || !Input::touches().empty();
    if (!layoutOnRead_ || layoutRead_ || pointing) Layout();
    else layoutLeft_ = true;
    for (auto& p : pointers_) p.seen = false;
    // With touches simulated from the mouse, id -1 is skipped so that one press is not handled
    // twice.
    if (Input::mousePresent() && !simulated) {
        ProcessPointer(-1, Input::mousePosition(), Input::GetMouseButton(0), Input::GetMouseButtonDown(0),
                       Input::GetMouseButtonUp(0), true);
    }
    for (const Touch& t : Input::touches()) {
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        ProcessPointer(t.fingerId, t.position, !ended, t.phase == TouchPhase::Began, ended, false);
    }
    // Pointers that vanished (a touch lost without an end, the mouse gone) let go of what they held.
    for (size_t i = 0; i < pointers_.size(); ++i) {
        if (pointers_[i].seen) continue;
        int id = pointers_[i].id;
        // Without a hit the element gets its up but no click.
        if (pointers_[i].down) Release(pointers_[i], nullptr);
        UpdateHover(State(id), nullptr);
    }
    // A touch that ended this frame was seen, so its state stays until the next FrameStart removes
    // it.
    pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                   [](const PointerState& p) { return !p.seen && !p.down && p.hovered.empty(); }),
                    pointers_.end());
}

void EventSystem::Draw(OverlayDrawList& list) {
    // Laid out again so changes made during this frame's updates show in this frame's picture.
    LayoutInto(drawLayout_);
    for (auto& c : drawLayout_) {
        for (auto& e : c.entries) {
            Graphic* g = e.graphic.get();
            if (!g || !g->isActiveAndEnabled()) continue;
            UIMesh mesh(list);
            mesh.alpha = e.alpha;
            g->Populate(mesh, e.rect, e.toScreen);
        }
    }
}
