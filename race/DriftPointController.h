#pragma once
// Drift scoring on the player's car in a drift race. While the car slides (its vehicle's `drifting` flag)
// faster than `minDriftSpeed` mph, along the route and on the road, the running drift earns 500 points a
// second, and its multiplier rises by one for every `multiplyRate` seconds of the same drift, up to
// `maxMultiply`. A drift is banked once the car has gone `driftSuccessTime` seconds without scoring: the
// total gains the multiplier times the drift's whole points. A crash (a contact at 5 m/s or more) or a
// slide off the road throws the running drift away. Sliding again before the drift is banked continues
// the same drift.
//
// The rules are plain functions of a DriftScore (DriftScoring below) so they can be tried without a
// scene; the component feeds them a DriftFrame each frame while the race runs, and announces every
// banked or failed drift on `status` for the HUD. A motorbike scores no drifts: the component switches
// itself off on one.
#include <cstdint>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

struct Collision;
class Vehicle;

namespace Brumo {

class Statistics;

// The thresholds; a vehicle template may set its own.
struct DriftTuning {
    float minDriftSpeed = 10;     // mph a drift must exceed to score
    float driftSuccessTime = 3;   // seconds without scoring after which a drift is banked
    float multiplyRate = 5;       // seconds of one drift per multiplier step
    int32_t maxMultiply = 10;     // highest multiplier
};

// The scoring state of one racer.
struct DriftScore {
    int32_t driftMultiplier = 1;     // of the running drift
    float lastMultiply = 5;          // drift time at which the multiplier rises next
    int64_t totalDriftPoints = 0;    // banked points of the race
    float currentDriftPoints = 0;    // unbanked points of the running drift, before the multiplier
    float currentDriftTime = 0;      // seconds the running drift has scored
    int64_t bestDrift = 0;           // the best banked drift, multiplied
    float longestDrift = 0;          // seconds, of the longest banked drift
    float driftSuccessCounter = 0;   // seconds since the car last scored
    float lastcrash = 0;             // game time before which contacts are ignored
    bool countedLastDrift = true;    // the last drift was banked (or there was none)
    bool countedFinalDrift = false;  // the drift running at the finish was banked

    static DriftScore Fresh(const DriftTuning& t) {
        DriftScore s;
        s.lastMultiply = t.multiplyRate;
        return s;
    }
};

// What one frame tells the scoring.
struct DriftFrame {
    float dt = 0;
    float speedMph = 0;
    bool drifting = false;   // the vehicle slides
    bool wrongway = false;   // driving against the route
    bool offRoad = false;    // on a penalty surface
    bool finished = false;   // the racer crossed the line for the last time
};

// A drift that ended: banked (`points` added to the total) or thrown away.
struct DriftEnded {
    enum class How { Banked, Failed };
    How how;
    int64_t points;  // added to the total; 0 for a failed drift
};

namespace DriftScoring {
inline constexpr float kPointsPerSecond = 500;
inline constexpr float kMetresPerSecondToMph = 2.237f;
inline constexpr float kCrashSpeed = 5;       // m/s of relative speed at a contact that fails a drift
inline constexpr float kCrashCooldown = 1;    // seconds after a contact in which further contacts are ignored

// The multiplier step: one up once the drift outlasted lastMultiply, while below the highest.
void CountDriftMultiplier(DriftScore& s, const DriftTuning& t);
// What banking the running drift would add now: the multiplier times its whole points.
int64_t BankValue(const DriftScore& s);
// Banks the running drift; false (and nothing changes) when it has no points.
bool SuccessfulDrift(DriftScore& s, const DriftTuning& t, DriftEnded* ended = nullptr);
// Throws the running drift away.
void FailedDrift(DriftScore& s, const DriftTuning& t);
// One frame. Returns true and fills `ended` when a drift was banked or failed in it.
bool Step(DriftScore& s, const DriftTuning& t, const DriftFrame& f, DriftEnded& ended);
// A contact at game time `now` with relative speed `speed` (m/s): true when it failed a drift.
bool Contact(DriftScore& s, const DriftTuning& t, float now, float speed);
// The points the race counts for the medal: the total, and the drift running at the finish once the
// racer has finished (it is banked at the finish, so the medal and the total agree).
int64_t MedalPoints(const DriftScore& s, bool finished);
}  // namespace DriftScoring

class DriftPointController : public Component {
public:
    DriftTuning tuning;

    template <class V> void Fields(V& v) {
        v("minDriftSpeed", tuning.minDriftSpeed);
        v("driftSuccessTime", tuning.driftSuccessTime);
        v("multiplyRate", tuning.multiplyRate);
        v("maxMultiply", tuning.maxMultiply);
    }

    // Every banked or failed drift, as it happens.
    Signal<DriftEnded> status;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    const DriftScore& score() const { return score_; }
    // The medal's points (DriftScoring::MedalPoints) of this racer.
    int64_t MedalPoints() const;
    // Banks the drift running at the finish, once.
    void BankFinalDrift();
    // A contact with relative speed `speed` (m/s) now; what OnCollisionEnter does with a contact.
    void Contact(float speed);
    // The frame's reading of the vehicle and the racer.
    DriftFrame ReadFrame(float dt) const;
    // Runs one frame of scoring with `f`, as Update does while the race runs.
    void Score(const DriftFrame& f);

private:
    void Announce(const DriftEnded& e);
    DriftScore score_;
    Ref<Statistics> stats_;
    Ref<Vehicle> vehicle_;
    Subscription finishedSub_;
    bool setUp_ = false;
};

}  // namespace Brumo
