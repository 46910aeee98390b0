#include "race/ProgressTracker.h"

#include <cmath>

#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(ProgressTracker, "ProgressTracker");

void ProgressTracker::Awake() {
    target = GameObject::Create("pt");
    circuit = FindObjectOfType<WaypointCircuit>();
    _statistics = GetComponent<Statistics>();
    if (Statistics* s = _statistics.get()) s->target = target;
    // Speed is measured from the last position; starting from the origin would read as a huge first
    // speed that throws the look-ahead target far up the route, past the first nodes.
    lastPosition = transform()->position();
}

void ProgressTracker::Start() {
    if (GameObject* t = target.get()) {
        std::string name = _statistics ? _statistics->racerDetails.racerName : std::string();
        t->name = name + " Progress Tracker";
    }
}

void ProgressTracker::Update() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    Statistics* s = _statistics.get();
    Track(transform()->position(), Time::deltaTime(), rm->totalLaps, s && s->finishedRace, s && s->knockedOut);
}

void ProgressTracker::Track(const Vec3& position, float dt, int totalLaps, bool finished, bool knockedOut) {
    WaypointCircuit* c = circuit.get();
    if (!c || !c->HasRoute()) return;

    if (dt > 0) speed += (Vec3::Distance(lastPosition, position) / dt - speed) * std::min(dt, 1.0f);

    if (GameObject* t = target.get()) {
        Transform* tt = t->transform();
        // Only the position: a route point's direction costs a second spline evaluation.
        tt->SetPosition(c->GetRoutePosition(progressDistance + lookAheadForTargetOffset +
                                            lookAheadForTargetFactor * speed));
        Vec3 heading = c->GetRoutePoint(progressDistance + lookAheadForSpeedOffset +
                                        lookAheadForSpeedFactor * speed).direction;
        if (heading.SqrMagnitude() > 0) tt->SetRotation(Quat::LookRotation(heading, Vec3::up()));
    }

    progressPoint_ = c->GetRoutePoint(progressDistance);
    Vec3 delta = progressPoint_.position - position;
    float ahead = Vec3::Dot(delta, progressPoint_.direction);
    // The progress point closes half the gap each frame: forwards at once, backwards only beyond 5 units.
    if (ahead < 0) progressDistance += delta.Magnitude() * 0.5f;
    if (ahead > 5) progressDistance -= delta.Magnitude() * 0.5f;

    lastPosition = position;

    if (finished) {
        raceCompletion = 100;
    } else if (!knockedOut) {
        float loop = c->Length() * static_cast<float>(totalLaps);
        raceCompletion = loop > 0 ? progressDistance / loop * 100.0f : 0.0f;
    }
    raceCompletion = RoundCompletion(raceCompletion);
}

float ProgressTracker::RoundCompletion(float value) {
    return static_cast<float>(std::nearbyint(value * 100.0f)) / 100.0f;
}

void ProgressTracker::OnDestroy() {
    if (GameObject* t = target.get()) Destroy(t);
}

}  // namespace Brumo
