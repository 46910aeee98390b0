#pragma once
// The AI driver of a racer. It steers towards the look-ahead target its ProgressTracker keeps on the route
// (Statistics::target), slows when its heading differs from the route ahead or it spins, wanders a little
// sideways and lets its throttle fluctuate, looks out with seven rays for racers and obstacles, overtakes a
// racer in front, backs out when stuck against something, asks the race for a respawn when stuck for long,
// fires nitro at "NitroTrigger" volumes and keeps to the speed of Brakezone triggers.
//
// It drives any Vehicle: it reads the vehicle's speed and top speed through RacerVehicle and writes only
// VehicleControls. The decisions are OpponentBrain's pure functions; this component casts the rays and
// feeds the readings in (every physics step, when the vehicle asks) and keeps the timers (every frame).
//
// Speeds are km/h (the vehicle's unit), distances metres, angles degrees.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/OpponentBrain.h"
#include "vehicles/Driver.h"

class Rigidbody;

namespace Brumo {

class Brakezone;
class Statistics;

class OpponentControl : public Driver {
public:
    enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };
    enum class AiState { FollowingPath = 0, Overtaking = 1 };

    AiDifficulty difficulty = AiDifficulty::Meduim;
    float accelerationSensitivity = 1;
    float brakeSensitivity = 1;
    float accelerationWander = 0.1f;
    float accelerationFluctationRate = 0.5f;
    float steerSensitivity = 0.01f;
    float avoidanceSensitivity = 0.1f;
    float maxWanderDistance = 3;
    float wanderRate = 0.1f;
    float cautionSpeed = 0.3f;         // share of top speed at full caution
    float overtakeStrength = 1.5f;     // sideways aim offset while overtaking
    float nitroProbability = 0.5f;
    float cautionAngle = 45;           // heading error (or weighted spin) of full caution
    float cautionAmount = 30;          // weight of the spin rate (rad/s) in the caution angle
    float maxOvertakeTime = 5;
    bool randomBehaviour = true;       // draw the wander and fluctuation rates at start
    float forwardDistance = 18;
    float forwardLateralDistance = 1.5f;
    float sidewayDistance = 2.5f;
    float angleDistance = 8;
    float sensorHeight = 0;            // above the vehicle's position, world up
    float respawnTime = 10;
    float brakezoneFactor = 1;         // share of a brake zone's speed it drives at (set by the difficulty)

    // Run-time state, visible to the inspector and to tests.
    AiState aiState = AiState::FollowingPath;
    float randomValue = 0;             // noise seed, 0..100
    float topSpeed = 0;
    float currentSpeed = 0;
    float brakeSpeed = 50;             // the cap inside a brake zone (and for a knocked-out racer)
    bool brakezone = false;
    bool somethingFront = false, somethingLeft = false, somethingRight = false;
    float avoidanceSteer = 0;
    OpponentBrain::Decision last;      // the last physics step's decision
    OpponentBrain::StuckTimers stuck;
    OpponentBrain::Overtake overtake;
    Ref<GameObject> overtakeTarget;
    int racerContacts = 0;             // collisions with other racers so far (the race's figures read it)

    template <class V> void Fields(V& v) {
        v("difficulty", difficulty);
        v("accelerationSensitivity", accelerationSensitivity);
        v("brakeSensitivity", brakeSensitivity);
        v("accelerationWander", accelerationWander);
        v("accelerationFluctationRate", accelerationFluctationRate);
        v("steerSensitivity", steerSensitivity);
        v("avoidanceSensitivity", avoidanceSensitivity);
        v("maxWanderDistance", maxWanderDistance);
        v("wanderRate", wanderRate);
        v("cautionSpeed", cautionSpeed);
        v("overtakeStrength", overtakeStrength);
        v("nitroProbability", nitroProbability);
        v("cautionAngle", cautionAngle);
        v("cautionAmount", cautionAmount);
        v("maxOvertakeTime", maxOvertakeTime);
        v("randomBehaviour", randomBehaviour);
        v("forwardDistance", forwardDistance);
        v("forwardLateralDistance", forwardLateralDistance);
        v("sidewayDistance", sidewayDistance);
        v("angleDistance", angleDistance);
        v("sensorHeight", sensorHeight);
        v("respawnTime", respawnTime);
        v("brakeSpeed", brakeSpeed);
        v("brakezoneFactor", brakezoneFactor);
    }
    static void Methods(MethodTable<OpponentControl>& m) {
        m("SetDifficulty", &OpponentControl::SetDifficultyIndex);
        m("RespawnRacer", &OpponentControl::RespawnRacer);
        m("EndOvertake", &OpponentControl::EndOvertake);
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;
    // Drive reads the world as the last physics step left it and writes only this driver's state, so the
    // racers' vehicles may poll their AI side by side on the worker threads; the racer list it reads is
    // brought up to date first, on the main thread.
    bool PollsBesideOthers() const override { return true; }
    void BeforePollBesideOthers() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;

    void SetDifficulty(AiDifficulty d);
    void SetDifficultyIndex(int d) { SetDifficulty(static_cast<AiDifficulty>(d)); }
    void RandomizeAIBehaviour();
    void EndOvertake();
    void RespawnRacer();
    bool usingNitro() const { return nitroTimer_ > 0; }

    // The sensor rays of every AI for the coming physics step, cast over the worker threads (when there
    // are several) before the vehicles poll their drivers. Each AI reads the world as the last step left
    // it and writes only its own casts; its Drive then uses them when its pose, speed and what else the
    // casts depend on are as they were, and casts again otherwise, so a race is the same for every
    // thread count. The race manager calls it at the top of each step.
    static void CastAllSensors();

private:
    // What one step's sensor rays found, and what they were cast from.
    struct Casts {
        uint64_t step = 0;  // the fixed step they were cast in; 0: none
        uint64_t teleports = 0, destructions = 0;
        Vec3 position;
        Quat rotation;
        float speed = 0;
        bool nitroTrigger = false;
        OpponentBrain::RayHits rays{};
        GameObject* centreRacer = nullptr;  // a live racer in the centre ray
    };
    void Sensors();
    // The rays for a racer at this speed, reading only the world and this AI's settings.
    void CastRays(float speed, OpponentBrain::RayHits& rays, GameObject*& centreRacer) const;
    bool CastsHold(const Casts& c) const;  // cast this step from where the racer is now
    bool RacerWithin(float distance) const;  // another racer's root this close
    void StartOvertake(GameObject* other);
    OpponentBrain::Tuning tuning() const;

    std::vector<Ref<Brakezone>> zones_;  // brake zones the racer is inside, in the order it entered them
    Ref<Statistics> stats_;
    Ref<Rigidbody> body_;
    Vec3 lastAim_;            // the last finite aim point (world), driven to when the route gives none
    bool haveAim_ = false;
    float nitroTimer_ = 0;    // seconds of nitro left
    bool nitroFires_ = false; // nitro this burst (a car with something ahead holds it back)
    bool inNitroTrigger_ = false;
    Casts casts_;             // written by CastAllSensors
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::OpponentControl::AiDifficulty, "Custom", "Easy", "Meduim", "Hard");
RL_ENUM_NAMES(Brumo::OpponentControl::AiState, "FollowingPath", "Overtaking");
