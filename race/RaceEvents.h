#pragma once
// What a race announces, as it happens. The race manager owns one channel per kind of moment
// (RaceManager::events()); the HUD, panels, cameras, sound, the replay and the ads subscribe with the
// component that listens and hold the Subscription as a member, so a destroyed listener is never called.
// Code above the race joins every race with RaceManager::AddJoiner.
//
//   lapSub_ = RaceManager::instance->events().lapCompleted.Subscribe(this, [this](const LapCompleted& e) {
//       ShowLap(e.racer->lap);
//   });
//
// Events are delivered at once, inside the operation that caused them. A racer pointer in an event is
// valid while the event is delivered; keep a Ref if it is needed later.
#include <string>

#include "platform/core/Signal.h"
#include "race/RaceManager.h"

namespace Brumo {

class Statistics;

// Every change of the race state, through RaceManager::SwitchRaceState.
struct RaceStateChanged {
    RaceManager::RaceState from;
    RaceManager::RaceState to;
};
// A countdown number appears (3, 2, 1 with the defaults).
struct CountdownTick {
    int number;
};
// "GO!": the racers are released.
struct RaceStarted {};
// A racer completed a lap. `lapTime` is the lap's duration in seconds.
struct LapCompleted {
    Statistics* racer;
    int lapsCompleted;
    float lapTime;
};
// The player starts the last lap.
struct FinalLapStarted {
    Statistics* racer;
};
// A time checkpoint passed: seconds added to the racer's clock.
struct CheckpointPassed {
    Statistics* racer;
    float timeAdded;
};
// A speed trap's reading, in whole miles per hour.
struct SpeedTrapPassed {
    Statistics* racer;
    int mph;
};
// A racer leaves the race before its finish: out of time (checkpoints), last at a lap's end (lap
// knock-out), or last when the elimination timer ran out.
struct RacerKnockedOut {
    enum class Why { TimedOut, KnockedOut, Eliminated };
    Statistics* racer;
    Why why;
};
// A racer was built on the grid (the player's racer too, already tagged "Player").
struct RacerSpawned {
    GameObject* racer;
    bool player;
};
// A racer was put back on the route.
struct RacerRespawned {
    GameObject* racer;
};
// A racer crossed the line for the last time; `position` is its place in the order of finishing.
struct RacerFinished {
    Statistics* racer;
    int position;
};
// A racer's best lap improved; `trackRecord` when it also beat the best time stored for the track.
struct NewBestLap {
    Statistics* racer;
    float time;
    bool trackRecord;
};
// The player's race ended: the position that counted, the mission result and the currency paid.
struct RaceCompleted {
    int position;
    bool missionPassed;
    int reward;
};
// A short centre-screen message ("Final Lap!", "Blue knocked out.", "+ 00:15:00"), shown for `seconds`.
struct RaceMessage {
    std::string text;
    float seconds;
};

// The race is set up: the racers stand on the grid (the countdown may already be under way). Once per race,
// at the end of the race manager's Start.
struct RaceOpened {};
// The player paused the race (`paused`), or went back to it; sent after the clock and the sound followed.
struct RacePauseToggled {
    bool paused;
};
// The race's HUD came up (once, as it starts).
struct RaceHudShown {};
// The player leaves the race for the menu, which opens on the garage when `showGarage`. Sent once, after
// the way out began.
struct LeavingToMenu {
    bool showGarage;
};

// The player asked for the next camera view (the view key, a pad button or the touch button). The race
// cameras answer it; a race without them ignores it.
struct CameraSwitchRequested {};

// The player's look and orbit controls: look left, right or back while `left`, `right` or `back`, and the
// first-person view's orbit axes. Sent every frame the player's control reads the keyboard or a controller,
// and once, all cleared, when the control is switched off, so the view returns to normal. The race's
// player camera answers it; it also looks back by itself while the car reverses.
struct CameraLookRequested {
    bool left = false, right = false, back = false;
    float orbitX = 0, orbitY = 0;
};

// What the player's race just unlocked, sent once as the race ends, before RaceCompleted, when it
// unlocked anything. `vehicle` and `track` are the names shown ("Comet" for the key "CometUnlocked"), empty
// when nothing of that kind was unlocked; the career's next track counts as a track unlock ("Track 2").
struct UnlocksGranted {
    std::string vehicle;
    std::string track;
};

// The race asks for its replay to start by itself, three seconds after the player's finish, just before the
// results panel comes up (autoStartReplay). The replay answers it when it holds a recording.
struct AutoReplayRequested {};

struct RaceEvents {
    Signal<RaceStateChanged> stateChanged;
    Signal<CountdownTick> countdown;
    Signal<RaceStarted> started;
    Signal<LapCompleted> lapCompleted;
    Signal<FinalLapStarted> finalLap;
    Signal<CheckpointPassed> checkpoint;
    Signal<SpeedTrapPassed> speedTrap;
    Signal<RacerKnockedOut> knockedOut;
    Signal<RacerSpawned> spawned;
    Signal<RacerRespawned> respawned;
    Signal<RacerFinished> finished;
    Signal<NewBestLap> bestLap;
    Signal<RaceCompleted> completed;
    Signal<RaceMessage> message;
    Signal<CameraSwitchRequested> switchCamera;
    Signal<RaceOpened> opened;
    Signal<RacePauseToggled> pauseToggled;
    Signal<RaceHudShown> hudShown;
    Signal<LeavingToMenu> leavingToMenu;
    Signal<CameraLookRequested> look;
    Signal<UnlocksGranted> unlocked;
    Signal<AutoReplayRequested> autoReplay;
};

}  // namespace Brumo
