/*
 * Drives a ramp level without a person at the controls. Start settles from the fields and the
 * command line whether and where to drive. Update then retries Configure each frame until the
 * handler has a car and a level, after which the CarAutopilot on the car does the driving. From
 * there Update only watches for the result panel, to end a headless run.
 */
#include "game/ramp/RampAutopilot.h"

#include "game/ramp/Checkpoint_MegaRamp.h"
#include "game/ramp/FinishPoint.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/UI_Manager.h"
#include "platform/app/App.h"
#include "vehicles/CarAutopilot.h"
#include "platform/core/Log.h"

RL_COMPONENT(RampAutopilot, "RampAutopilot");
RL_COMPONENT(RampAutopilotRoute, "RampAutopilotRoute");

namespace {
// The initializer runs during static initialization, which adds the option to the app; the bool
// exists only to trigger it.
[[maybe_unused]] const bool registered = [] {
    App::AddGameOption("aim", "course|off  with --autoplay in a ramp level: drive the course (default) or off its side");
    return true;
}();
}  // namespace

void RampAutopilot::Start() {
    const AppOptions& o = App::Options();
    active_ = !onlyWithAutoplay || o.autoplay;
    // The command line can switch aimOffCourse on, but "course" does not switch off a value set in
    // the scene.
    if (auto it = o.extra.find("aim"); it != o.extra.end()) {
        if (it->second == "off") aimOffCourse = true;
        else if (it->second != "course") Log::Error("--aim must be course or off, not \"{}\"; driving the course", it->second);
    }
}

void RampAutopilot::Update() {
    if (!active_) return;
    if (!configured_) {
        // False means the level is not set up yet, so the next frame tries again.
        configured_ = Configure();
        return;
    }
    // A headless run has nothing left to show once a result panel holds the game: end it half a second
    // (real time) later, so the run's report is printed with the result.
    UI_Manager* ui = UI_Manager::instance.get();
    if (!ui || !ui->resultShown() || !App::Options().headless) return;
    // The negative start value means no panel seen yet. Unscaled time keeps counting while the
    // panel stops the game.
    if (resultSeenAt_ < 0) resultSeenAt_ = Time::unscaledTime();
    else if (Time::unscaledTime() - resultSeenAt_ >= 0.5f) Engine::current()->RequestQuit();
}

bool RampAutopilot::Configure() {
    MegaRampHandler* handler = MegaRampHandler::instance.get();
    if (!handler) return false;
    GameObject* car = handler->currentCar.get();
    const Levels* level = handler->ActiveLevel();
    if (!car || !level || !level->levelObjs) return false;

    CarAutopilot* pilot = car->GetComponent<CarAutopilot>();
    // A pilot already on the car is reused, so its old targets and speeds are cleared below before
    // new ones go in.
    if (!pilot) pilot = car->AddComponent<CarAutopilot>();
    pilot_ = pilot;
    pilot->arriveRadius = arriveRadius;
    pilot->targetSpeed = targetSpeed;
    pilot->targetObjects.clear();
    pilot->targets.clear();
    pilot->targetSpeeds.clear();

    if (aimOffCourse) {
        // Square to the right of the start, far beyond any course: the car leaves the track at once.
        Transform* t = car->transform();
        pilot->targets = {t->position() + t->right() * 400.0f + t->forward() * 20.0f};
        return true;
    }

    GameObject* root = level->levelObjs.get();
    // Target order matters, since speeds are matched by position: with three checkpoints,
    // speeds[0] to speeds[2] belong to them and speeds[3] to the finish.
    for (Checkpoint_MegaRamp* cp : root->GetComponentsInChildren<Checkpoint_MegaRamp>())
        pilot->targetObjects.emplace_back(cp->gameObject());
    if (FinishPoint* finish = root->GetComponentInChildren<FinishPoint>())
        pilot->targetObjects.emplace_back(finish->gameObject());
    else
        Log::Error("RampAutopilot: level \"{}\" has no finish point", root->name);
    // Without a route the speed list stays empty and targetSpeed, set above, applies.
    if (RampAutopilotRoute* route = root->GetComponent<RampAutopilotRoute>()) pilot->targetSpeeds = route->speeds;
    pilot->Restart();
    return true;
}
