/*
 * Sets up one ramp run and keeps its result. Start reads the stored mode, level and car, and
 * Start_Level brings both indices into range, fills the run report, then activates the level and
 * the car. From then on the trigger components drive it through the static instance: checkpoints
 * are counted, and a finish or a fall has to claim the result before acting on it.
 */
#include "game/ramp/MegaRampHandler.h"

#include <nlohmann/json.hpp>

#include "ads/AdManager.h"
#include "game/GamePrefKeys.h"
#include "game/ramp/RampRules.h"
#include "race/RacePrefKeys.h"
#include "vehicles/Vehicle.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

RL_COMPONENT(MegaRampHandler, "MegaRampHandler");

void MegaRampHandler::Awake() { instance = this; }

void MegaRampHandler::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void MegaRampHandler::Start() {
    mode_ = Prefs::Get(PrefKeys::Mode);
    currentLevel = Prefs::Get(PrefKeys::LevelKeyFor(mode_), 0);

    std::vector<std::string> carNames;
    // A missing car still adds an empty name, so positions in carNames stay equal to indices into
    // playerCars.
    for (const Ref<GameObject>& car : playerCars) carNames.push_back(car ? car->name : std::string());
    selectedCar = RampRules::ChooseCar(Prefs::Find(PrefKeys::PlayerVehicle),
                                       Prefs::Find(PrefKeys::SelectedVehicle), carNames);

    Start_Level();
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance()) ads->HideAdmobBannerRectangle();
}

void MegaRampHandler::Start_Level() {
    // Any mode other than ModeMegaRamp plays from the stunt list.
    std::vector<Levels>& levels = mode_ == PrefKeys::ModeMegaRamp ? megaLvlsArr : stuntLvlsArr;
    currentLevel = RampRules::IndexOrFirst(currentLevel, static_cast<int>(levels.size()), "level of " + mode_);
    selectedCar = RampRules::IndexOrFirst(selectedCar, static_cast<int>(playerCars.size()), "car index");
    // Reported after the indices are corrected but before the early returns, so a run that cannot
    // be set up still has its mode and level in the report.
    Report();
    if (levels.empty()) {
        Log::Error("MegaRamp: the scene has no levels of mode {}", mode_);
        return;
    }
    if (playerCars.empty()) {
        Log::Error("MegaRamp: the scene has no player cars");
        return;
    }

    const Levels& level = levels[static_cast<size_t>(currentLevel)];
    // A level without objects is logged, but set-up goes on and the car is still placed.
    if (GameObject* objs = level.levelObjs.get()) objs->SetActive(true);
    else Log::Error("MegaRamp: level {} of mode {} has no level objects", currentLevel, mode_);

    GameObject* car = playerCars[static_cast<size_t>(selectedCar)].get();
    if (!car) {
        Log::Error("MegaRamp: player car {} is missing", selectedCar);
        return;
    }
    car->SetActive(true);
    // Set only once a level and a car were found; ActiveLevel relies on this to tell that set-up
    // got that far.
    currentCar = car;
    if (GameObject* start = level.startPoint.get()) {
        car->transform()->SetPosition(start->transform()->position());
        car->transform()->SetRotation(start->transform()->rotation());
    } else {
        Log::Error("MegaRamp: level {} of mode {} has no start point", currentLevel, mode_);
    }
    // Control is handed over last, after the car stands at the start pose.
    if (Vehicle* driver = car->GetComponent<Vehicle>()) driver->controllable = true;
    else Log::Error("MegaRamp: player car \"{}\" has no PlayerCar", car->name);
}

int MegaRampHandler::LevelButton() const { return RampRules::ButtonIndex(mode_, currentLevel); }

const Levels* MegaRampHandler::ActiveLevel() const {
    if (!currentCar) return nullptr;
    const std::vector<Levels>& levels = mode_ == PrefKeys::ModeMegaRamp ? megaLvlsArr : stuntLvlsArr;
    return currentLevel < static_cast<int>(levels.size()) ? &levels[static_cast<size_t>(currentLevel)] : nullptr;
}

bool MegaRampHandler::ClaimFinish() {
    // The claim is recorded at once because missionPass follows only after the finish camera's
    // delay; a fall in between is then refused.
    if (resultClaimed()) return false;
    finishClaimed_ = true;
    return true;
}

// Records nothing itself: the result stays open until the caller sets missionFail.
bool MegaRampHandler::ClaimFail() { return !resultClaimed(); }

void MegaRampHandler::PassCheckpoint(GameObject* checkpoint) {
    lastCheckpoint = checkpoint;
    // A checkpoint already in the list changes neither the count nor the report, so passing A, B,
    // A reports 2.
    for (const Ref<GameObject>& p : passed_)
        if (p.get() == checkpoint) return;
    passed_.emplace_back(checkpoint);
    Engine::current()->report()["checkpoints_passed"] = checkpointsPassed();
}

void MegaRampHandler::Report() {
    nlohmann::json& r = Engine::current()->report();
    r["mode"] = mode_;
    r["level"] = currentLevel;
    // With no cars selectedCar is 0, which fails this test and leaves the car name empty.
    GameObject* car = selectedCar < static_cast<int>(playerCars.size()) ? playerCars[static_cast<size_t>(selectedCar)].get() : nullptr;
    r["car"] = car ? car->name : std::string();
    r["result"] = "driving";
    r["checkpoints_passed"] = 0;
    r["reward"] = 0;
    r["unlock"] = Prefs::Get(PrefKeys::LevelUnlockKeyFor(mode_), 0);
}
