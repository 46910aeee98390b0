/*
 * Each frame Update weighs the race state, the player's distance and both ranks, fills the labels
 * only when the tag is to show, and switches the child objects to match. Start settles the target
 * once, and Initialize then parents the tag to it and looks up the Statistics that Display and
 * Update read. The player comes from the spawn subscription or from the race manager, and Update
 * does nothing until both player and target exist.
 */
#include "presentation/RacerName.h"

#include <algorithm>
#include <cmath>

#include "platform/app/App.h"
#include "platform/render/Camera.h"

#include "platform/render/TextMesh.h"
#include "presentation/PlayerWatch.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(RacerName, "RacerName");

bool RacerName::Visible(DisplayMode mode, bool racing, float distance, float visibleDistance, bool playerAhead,
                        int playerRank, int targetRank) {
    if (!racing) return false;
    const bool near = distance <= visibleDistance && !playerAhead;
    if (mode == DisplayMode::AlwaysDisplay) return near;
    // Ranks count down towards the lead: a player ranked 4 sees only the tag of the racer ranked
    // 3.
    return near && playerRank == targetRank + 1;
}

void RacerName::Start() {
    // A tag made before the player's racer exists hears its spawn.
    playerSub_ = WatchPlayer(this, [this](GameObject* racer) {
        // The first racer heard is kept, though Initialize replaces it when the race manager
        // already has a player.
        if (!player) player = racer;
    });
    if (!target) {
        // The search also returns this tag, hence the `n != this` test below. If every opponent is
        // taken, target stays null and Initialize returns early.
        std::vector<RacerName*> others = FindObjectsOfType<RacerName>();
        for (Statistics* s : FindObjectsOfType<Statistics>()) {
            if (s->IsPlayer()) continue;
            GameObject* racer = s->gameObject();
            bool taken = false;
            for (RacerName* n : others)
                if (n != this && n->target.get() == racer) taken = true;
            if (!taken) {
                target = racer;
                break;
            }
        }
    }
    Initialize();
}

void RacerName::Initialize() {
    GameObject* t = target.get();
    if (!t) return;
    Transform* me = transform();
    me->SetParent(nullptr, true);
    me->SetPosition(t->transform()->localPosition() + positionOffset);
    const Vec3 own = me->eulerAngles();
    me->SetEulerAngles({own.x, t->transform()->yaw(), own.z});
    me->SetParent(t->transform(), true);
    target_stats = t->GetComponent<Statistics>();
    if (RaceManager* rm = RaceManager::instance.get())
        if (GameObject* p = rm->player()) player = p;
    // shown_ starts out true, so this first call really does deactivate the children; Update
    // brings them back.
    ShowChildren(false);
}

float RacerName::GetDistanceFromPlayer() const {
    const GameObject* p = player.get();
    return p ? (transform()->position() - p->transform()->position()).Magnitude() : 0.0f;
}

bool RacerName::IsPlayerAhead() const {
    const GameObject* p = player.get();
    const GameObject* t = target.get();
    if (!p || !t) return false;
    // True when the target lies behind the player: 5 units back gives a local z of -5. Visible
    // hides the tag in that case.
    return p->transform()->InverseTransformPoint(t->transform()->position()).z < 0;
}

void RacerName::Display() {
    Statistics* s = target_stats.get();
    if (!s) return;
    auto set = [](const Ref<TextMesh>& label, const std::string& text) {
        if (TextMesh* m = label.get())
            if (m->text != text) m->text = text;
    };
    set(racerPosition, std::to_string(s->rank));
    set(racerName, s->racerDetails.racerName);
    set(racerDistance, std::to_string(static_cast<int>(GetDistanceFromPlayer())) + "M");
}

void RacerName::ShowChildren(bool on) {
    if (shown_ == on) return;
    shown_ = on;
    // Only the children are switched; the tag's own object stays active so that Update can show
    // them again.
    for (Transform* c : transform()->children()) c->gameObject()->SetActive(on);
}

bool RacerName::HiddenByHud() const {
    // A headless race lays nothing out and draws nothing.
    if (App::Options().headless) return false;
    const RaceUI* ui = RaceUI::instance.get();
    const Camera* cam = Camera::main();
    if (!ui || !cam) return false;
    // The tag's box on screen, from its centre and the top of its first line (it is about three times
    // as wide as it is tall).
    const Vec3 centre = cam->WorldToScreenPoint(transform()->position());
    if (centre.z <= 0) return false;  // behind the camera: not drawn anyway
    const Vec3 top = cam->WorldToScreenPoint(transform()->position() + Vec3{0, 1.0f, 0});
    // A distant tag projects very small, so a height of 2 is raised to 4.
    const float half = std::max(4.0f, std::fabs(top.y - centre.y));
    return ui->CoversScreenBox({centre.x, centre.y}, {half * 3.0f, half});
}

void RacerName::Update() {
    if (!player || !target) return;
    RaceManager* rm = RaceManager::instance.get();
    const bool racing = rm && rm->_raceState == RaceManager::RaceState::Racing;
    const Statistics* mine = target_stats.get();
    GameObject* p = player.get();
    // playerStats_ is a raw pointer that cannot tell when its component is gone, so a changed
    // version forces a new lookup. A null result is cached the same way.
    if (playerStatsOf_.get() != p || playerStatsVersion_ != p->componentsVersion()) {
        playerStatsOf_ = p;
        playerStatsVersion_ = p->componentsVersion();
        playerStats_ = p->GetComponent<Statistics>();
    }
    const Statistics* theirs = playerStats_;
    // mine and theirs are tested before their ranks are read.
    const bool visible = racing && mine && theirs &&
                         Visible(displayMode, racing, GetDistanceFromPlayer(), visibleDistance, IsPlayerAhead(),
                                 theirs->rank, mine->rank);
    // The screen projection runs only for tags that pass the race tests.
    const bool shown = visible && !HiddenByHud();
    if (shown) Display();
    ShowChildren(shown);
}

}  // namespace Brumo
