#include "race/DriftPointController.h"

#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(DriftPointController, "DriftPointController");

namespace DriftScoring {

void CountDriftMultiplier(DriftScore& s, const DriftTuning& t) {
    if (s.driftMultiplier < t.maxMultiply && s.currentDriftTime > s.lastMultiply) {
        s.driftMultiplier += 1;
        s.lastMultiply += t.multiplyRate;
    }
}

int64_t BankValue(const DriftScore& s) {
    // Whole points only, in integers: what the player is shown is exactly what is added.
    return static_cast<int64_t>(s.driftMultiplier) * static_cast<int64_t>(s.currentDriftPoints);
}

namespace {
void ResetRunning(DriftScore& s, const DriftTuning& t) {
    s.driftMultiplier = 1;
    s.currentDriftPoints = 0;
    s.currentDriftTime = 0;
    s.lastMultiply = t.multiplyRate;
}
}  // namespace

bool SuccessfulDrift(DriftScore& s, const DriftTuning& t, DriftEnded* ended) {
    if (s.currentDriftPoints <= 0) return false;
    const int64_t added = BankValue(s);
    if (s.currentDriftTime > s.longestDrift) s.longestDrift = s.currentDriftTime;
    // The best drift is kept multiplied, and compared multiplied: a better drift always becomes the best.
    if (added > s.bestDrift) s.bestDrift = added;
    s.totalDriftPoints += added;
    ResetRunning(s, t);
    if (ended) *ended = {DriftEnded::How::Banked, added};
    return true;
}

void FailedDrift(DriftScore& s, const DriftTuning& t) { ResetRunning(s, t); }

bool Step(DriftScore& s, const DriftTuning& t, const DriftFrame& f, DriftEnded& ended) {
    if (f.finished) {
        // The drift running at the line is banked at once; nothing scores after the finish, so the medal
        // taken at the finish stays the total's.
        if (s.countedFinalDrift || s.currentDriftPoints <= 0) return false;
        s.countedFinalDrift = true;
        s.countedLastDrift = true;
        return SuccessfulDrift(s, t, &ended);
    }
    if (f.drifting && f.speedMph > t.minDriftSpeed && !f.wrongway) {
        if (f.offRoad) {
            // Sliding off the road scores nothing and throws the running drift away.
            if (s.currentDriftTime <= 0) return false;
            FailedDrift(s, t);
            ended = {DriftEnded::How::Failed, 0};
            return true;
        }
        s.countedLastDrift = false;
        s.currentDriftPoints += kPointsPerSecond * f.dt;
        s.currentDriftTime += f.dt;
        s.driftSuccessCounter = 0;
        CountDriftMultiplier(s, t);
        return false;
    }
    if (s.driftSuccessCounter < t.driftSuccessTime) {
        s.driftSuccessCounter += f.dt;
        return false;
    }
    if (s.countedLastDrift) return false;
    s.countedLastDrift = true;
    return SuccessfulDrift(s, t, &ended);
}

bool Contact(DriftScore& s, const DriftTuning& t, float now, float speed) {
    if (now < s.lastcrash) return false;
    s.lastcrash = now + kCrashCooldown;
    if (s.currentDriftTime <= 0 || speed < kCrashSpeed) return false;
    FailedDrift(s, t);
    return true;
}

int64_t MedalPoints(const DriftScore& s, bool finished) {
    if (!finished || s.countedFinalDrift) return s.totalDriftPoints;
    return s.totalDriftPoints + BankValue(s);
}

}  // namespace DriftScoring

void DriftPointController::Awake() { score_ = DriftScore::Fresh(tuning); }

void DriftPointController::OnEnable() {
    // Drift scoring is for cars: on a motorbike the scorer stays off.
    Vehicle* v = GetComponent<Vehicle>();
    if (v && v->isMotorbike()) SetEnabled(false);
}

void DriftPointController::Start() {
    stats_ = GetComponent<Statistics>();
    vehicle_ = GetComponent<Vehicle>();
    if (!setUp_) {
        // The tuning may have come from the template's data after Awake.
        score_ = DriftScore::Fresh(tuning);
        setUp_ = true;
    }
    if (RaceManager* rm = RaceManager::instance.get())
        finishedSub_ = rm->events().finished.Subscribe(this, [this](const RacerFinished& e) {
            if (e.racer && e.racer == stats_.get()) BankFinalDrift();
        });
}

DriftFrame DriftPointController::ReadFrame(float dt) const {
    DriftFrame f;
    f.dt = dt;
    if (Vehicle* v = vehicle_.get()) {
        if (Rigidbody* body = v->rigid()) f.speedMph = body->velocity().Magnitude() * DriftScoring::kMetresPerSecondToMph;
        f.drifting = v->drifting;
        // Only the framework's car knows its penalty surfaces; the others never read as off the road.
        f.offRoad = v->OnPenaltySurface();
    }
    if (const Statistics* s = stats_.get()) {
        f.wrongway = s->goingWrongway;
        f.finished = s->finishedRace;
    }
    return f;
}

void DriftPointController::Score(const DriftFrame& f) {
    DriftEnded ended{};
    if (DriftScoring::Step(score_, tuning, f, ended)) Announce(ended);
}

void DriftPointController::Update() {
    RaceManager* rm = RaceManager::instance.get();
    // The race is in its racing state through the countdown too; scoring starts at "GO!".
    if (!rm || rm->_raceState != RaceManager::RaceState::Racing || !rm->raceStarted() || !stats_) return;
    Score(ReadFrame(Time::deltaTime()));
}

void DriftPointController::BankFinalDrift() {
    DriftFrame f;
    f.finished = true;
    Score(f);
}

void DriftPointController::Contact(float speed) {
    if (!enabled()) return;
    if (DriftScoring::Contact(score_, tuning, Time::time(), speed)) Announce({DriftEnded::How::Failed, 0});
}

void DriftPointController::OnCollisionEnter(const Collision& collision) { Contact(collision.relativeVelocity.Magnitude()); }

int64_t DriftPointController::MedalPoints() const {
    if (!enabled()) return 0;
    const Statistics* s = stats_.get();
    return DriftScoring::MedalPoints(score_, s && s->finishedRace);
}

void DriftPointController::Announce(const DriftEnded& e) { status.Emit(e); }

}  // namespace Brumo
