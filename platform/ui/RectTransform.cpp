/*
 * Turns anchors, pivot and offsets into a rectangle, and answers size and hit questions from the
 * layout last stored through SetLayout. LocalRect is plain arithmetic on the parent rectangle it
 * is given, while the readers of stored state bring the layout up to date first.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

RL_COMPONENT(RectTransform, "RectTransform");

Rect RectTransform::LocalRect(const Rect& p) const {
    Vec2 amin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vec2 amax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    Vec2 size{amax.x - amin.x + sizeDelta.x, amax.y - amin.y + sizeDelta.y};
    // The pivot takes the same fraction of the anchor box as of the rectangle. With a parent 200
    // wide at x 0, anchors 0 to 1, sizeDelta.x -20 and pivot 0.5, the size is 180, the pivot lands
    // at 100 and the left edge at 10.
    Vec2 pivotPos{amin.x + (amax.x - amin.x) * pivot.x + anchoredPosition.x,
                  amin.y + (amax.y - amin.y) * pivot.y + anchoredPosition.y};
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

void RectTransform::LaidOut() const {
    if (!EventSystem::layoutOnRead()) return;
    if (Engine* e = Engine::current())
        if (EventSystem* ui = e->GetSystem<EventSystem>()) ui->LayoutForRead();
}

Rect RectTransform::rect() const {
    LaidOut();
    return rect_;
}

bool RectTransform::ContainsScreenPoint(const Vec2& s) const {
    LaidOut();
    // Taking the point back through the inverse lets a rotated or scaled element be tested against
    // its plain rect_; points on an edge count as inside.
    Vec3 local = toScreen_.Inverse().MultiplyPoint3x4({s.x, s.y, 0});
    return local.x >= rect_.x && local.y >= rect_.y && local.x <= rect_.x + rect_.width &&
           local.y <= rect_.y + rect_.height;
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    LaidOut();
    const Rect& r = rect_;
    Vec3 c[4] = {{r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    for (int i = 0; i < 4; ++i) {
        Vec3 p = toScreen_.MultiplyPoint3x4(c[i]);
        out[i] = {p.x, p.y};
    }
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    // The parent's size along the axis times the anchor spread is already part of the size.
    Rect parent{0, 0, 0, 0};
    if (Transform* pt = transform()->parent())
        if (auto* prt = pt->gameObject()->GetComponent<RectTransform>()) parent = prt->rect();
    // Solves LocalRect's size formula for sizeDelta: a parent 200 wide with anchors 0 to 0.5 and a
    // wanted 150 gives 50.
    if (horizontal) sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parent.width;
    else sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parent.height;
}

Canvas* RectTransform::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }
