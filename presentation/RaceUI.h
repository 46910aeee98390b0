#pragma once
// The race's user interface, one per race scene (`RaceUI::instance`): the HUD lines of the race type
// (position, lap or checkpoint count, clocks), speed, gear and nitro, the standings ladder, the wrong-way
// warning, the countdown, the centre messages and their queue; and the panels around the race: starting
// grid, pause, knock-out, results, drift results, rewards, replay bar, the screen fades and the ways out
// (restart, exit, next).
//
// It listens to the race (race/RaceEvents.h): panels change on `stateChanged`, the countdown follows
// `countdown` and `started`, centre messages come from `message`, the end-of-race word and rewards from
// `completed`, the fail texts from the player's `knockedOut`. Per frame it only rewrites labels whose
// text changed, and a headless race (which draws nothing) refreshes them four times a second.
//
// Every widget reference is optional: a scene may leave out any HUD element or panel.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "race/RaceManager.h"
#include "vehicles/Vehicle.h"

class Text;
class Image;
class TextMesh;

namespace Brumo {

class Statistics;
class RaceRules;
class DriftPointController;

class RaceUI : public Component {
public:
    // One row of a racer list: standings, grid and results.
    struct RacerInfoUI {
        Ref<Text> position, name, vehicleName, bestLapTime, totalTime;
        template <class V> void Fields(V& v) {
            v("position", position);
            v("name", name);
            v("vehicleName", vehicleName);
            v("bestLapTime", bestLapTime);
            v("totalTime", totalTime);
        }
    };
    struct RacingUI {
        Ref<Text> rank, lap, currentLapTime, previousLapTime, bestLapTime, totalTime, countdown, raceInfo,
            finishedText, wrongwayText;
        Ref<Image> wrongwayImage;
        std::vector<RacerInfoUI> inRaceStandings;  // top to bottom
        Color playerColor{0, 1, 0, 1};
        Color normalColor{1, 1, 1, 1};
        Color countdownColor{1, 0.85f, 0.2f, 1};  // 3, 2, 1
        Color goColor{0.35f, 1, 0.45f, 1};        // "GO!"
        template <class V> void Fields(V& v) {
            v("rank", rank);
            v("lap", lap);
            v("currentLapTime", currentLapTime);
            v("previousLapTime", previousLapTime);
            v("bestLapTime", bestLapTime);
            v("totalTime", totalTime);
            v("countdown", countdown);
            v("raceInfo", raceInfo);
            v("finishedText", finishedText);
            v("inRaceStandings", inRaceStandings);
            v("playerColor", playerColor);
            v("normalColor", normalColor);
            v("countdownColor", countdownColor);
            v("goColor", goColor);
            v("wrongwayText", wrongwayText);
            v("wrongwayImage", wrongwayImage);
        }
    };
    struct DriftingUI {
        Ref<GameObject> driftPanel;
        Ref<Text> totalDriftPoints, currentDriftPoints, driftMultiplier, driftStatus, goldPoints, silverPoints,
            bronzePoints;
        template <class V> void Fields(V& v) {
            v("driftPanel", driftPanel);
            v("totalDriftPoints", totalDriftPoints);
            v("currentDriftPoints", currentDriftPoints);
            v("driftMultiplier", driftMultiplier);
            v("driftStatus", driftStatus);
            v("goldPoints", goldPoints);
            v("silverPoints", silverPoints);
            v("bronzePoints", bronzePoints);
        }
    };
    struct VehicleUI {
        Ref<Text> currentSpeed, currentGear;
        Ref<Text> speedUnit;  // the unit beside the speed, the vehicle's own
        Ref<Image> nitroBar;
        Ref<TextMesh> speedText3D, gearText3D;  // found by name ("3DSpeedText", "3DGearText") when unset
        Ref<GameObject> needle;
        float minNeedleAngle = -20;
        float maxNeedleAngle = 220;  // also the speed divisor of the needle
        float rotationMultiplier = 0.85f;
        float needleRotation = 0;
        template <class V> void Fields(V& v) {
            v("currentSpeed", currentSpeed);
            v("currentGear", currentGear);
            v("speedUnit", speedUnit);
            v("nitroBar", nitroBar);
            v("speedText3D", speedText3D);
            v("gearText3D", gearText3D);
            v("needle", needle);
            v("minNeedleAngle", minNeedleAngle);
            v("maxNeedleAngle", maxNeedleAngle);
            v("rotationMultiplier", rotationMultiplier);
        }
    };
    struct DriftResults {
        Ref<Text> totalPoints, driftRaceTime, bestDrift, longestDrift;
        Ref<GameObject> gold, silver, bronze;
        template <class V> void Fields(V& v) {
            v("totalPoints", totalPoints);
            v("driftRaceTime", driftRaceTime);
            v("bestDrift", bestDrift);
            v("longestDrift", longestDrift);
            v("gold", gold);
            v("silver", silver);
            v("bronze", bronze);
        }
    };
    struct Rewards {
        Ref<Text> rewardCurrency, rewardVehicle, rewardTrack;
        template <class V> void Fields(V& v) {
            v("rewardCurrency", rewardCurrency);
            v("rewardVehicle", rewardVehicle);
            v("rewardTrack", rewardTrack);
        }
    };

    // ---- what the HUD shows, as plain values (tested without a scene)

    // How the race type's HUD reads, asked from its rules: which count the lap line shows and which
    // clock the time line shows.
    struct HudStyle {
        enum class Count { LapOfTotal, LapOnly, Checkpoints };
        enum class Clock { LapAndTotal, RaceClock, EliminationTimer, DriftClock };
        Count count = Count::LapOfTotal;
        Clock clock = Clock::LapAndTotal;
        bool showRank = true;
        bool speedTrapNames = false;  // standings and result names carry the speed-trap score
    };
    static HudStyle StyleFor(const RaceRules& rules, RaceManager::RaceType type);

    // The player's numbers the HUD lines are made from.
    struct HudState {
        int rank = 0, currentRacers = 0, lap = 0, totalLaps = 0;
        int checkpoint = 0, checkpointCount = 0;  // passed in the race; counted checkpoints per lap
        std::string currentLapTime, totalRaceTime, prevLapTime;
        float eliminationCounter = 0;
        bool hasStoredBest = false;
        std::string storedBest;  // the level's stored best lap ("BestTime" + scene)
    };
    struct HudLines {
        std::string rank, lap, currentLapTime, totalTime, previousLapTime, bestLapTime;
        bool operator==(const HudLines&) const = default;
    };
    static HudLines LinesFor(const HudStyle& style, const HudState& s);
    // The same into `out`, whose strings keep their capacity: refreshed every frame, the lines allocate
    // nothing once each has grown to its longest.
    static void LinesFor(const HudStyle& style, const HudState& s, HudLines& out);

    // The countdown word's size, as a multiple of its laid-out size, `seconds` after it appeared: each
    // number and "GO!" arrive large and settle within a quarter of a second.
    static float CountdownScale(float seconds);

    // Which panels a race state shows.
    struct Panels {
        bool startingGrid = false, race = false, pause = false, fail = false, complete = false, replay = false;
        bool operator==(const Panels&) const = default;
    };
    static Panels PanelsFor(RaceManager::RaceState state);

    // Rows of a racer list that are filled: every racer while there are rows, the rest left out.
    static int RowsToFill(int racers, int rows) { return racers < rows ? (racers < 0 ? 0 : racers) : rows; }
    // A results row's time: "Knocked Out", the total time once finished, else "Running...".
    static std::string ResultTime(bool knockedOut, bool finished, const std::string& totalRaceTime);
    // The display gear of a car without a gearbox of its own: "R" reversing, "N" standing, else 1..6 by
    // the fraction of top speed.
    static std::string DisplayGear(float forwardKmh, float topSpeedKmh);
    // The speedometer's reading in the unit the vehicle shows its speed in ("KPH" or "MPH").
    struct SpeedReadout {
        int value = 0;
        std::string unit;
        bool operator==(const SpeedReadout&) const = default;
    };
    static SpeedReadout SpeedFor(float kmh, Vehicle::SpeedUnit unit);
    // Number format "N0": whole number with thousands grouped by commas.
    static std::string FormatN0(double value);
    // The scene exit and next load: `menuScene` when the build list has it, else build index 1.
    static int MenuBuildIndex(const std::string& menuScene);

    // Whether a box of `halfSize` around the screen point `centre` (pixels, origin bottom-left) touches
    // `r`.
    static bool Overlaps(const Rect& r, const Vec2& centre, const Vec2& halfSize) {
        return centre.x + halfSize.x > r.x && centre.x - halfSize.x < r.x + r.width && centre.y + halfSize.y > r.y &&
               centre.y - halfSize.y < r.y + r.height;
    }
    // Whether such a box touches one of the keep-out panels that is shown now.
    bool CoversScreenBox(const Vec2& centre, const Vec2& halfSize) const;

    // ---- fields
    static inline Ref<RaceUI> instance;

    Ref<Statistics> player;
    Ref<DriftPointController> driftpointcontroller;  // the player's drift scorer, found with the player
    Ref<GameObject> startingGridPanel;
    std::vector<RacerInfoUI> startingGrid;
    Ref<GameObject> racePanel;
    Ref<GameObject> pausePanel;
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    Ref<GameObject> failRacePanel;
    Ref<Text> failTitle, failReason;
    Ref<GameObject> raceCompletePanel, raceResultsPanel, driftResultsPanel;
    std::vector<RacerInfoUI> raceResults;
    DriftResults driftResults;
    Rewards rewardTexts;
    Ref<GameObject> replayPanel;
    Ref<Image> progressBar;
    Ref<Image> screenFade;
    Ref<GameObject> minimapPanel;  // the minimap's frame, shown with the race HUD
    Ref<GameObject> canvasRoot;    // the canvas everything above is drawn on
    std::vector<Ref<GameObject>> keepOut;  // HUD panels no marker or name tag is drawn over
    float fadeSpeed = 0.5f;        // alpha per second
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    std::string menuScene = "CarMenu";
    // A run nobody plays (headless, --autoplay) presses the starting grid's start button itself after
    // showing the grid this long, in seconds of game time.
    float gridHoldSeconds = 1.5f;
    std::vector<std::string> raceInfos;  // centre messages waiting, newest last

    template <class V> void Fields(V& v) {
        v("startingGridPanel", startingGridPanel);
        v("startingGrid", startingGrid);
        v("racePanel", racePanel);
        v("pausePanel", pausePanel);
        v("racingUI", racingUI);
        v("driftUI", driftUI);
        v("vehicleUI", vehicleUI);
        v("failRacePanel", failRacePanel);
        v("failTitle", failTitle);
        v("failReason", failReason);
        v("raceCompletePanel", raceCompletePanel);
        v("raceResultsPanel", raceResultsPanel);
        v("driftResultsPanel", driftResultsPanel);
        v("raceResults", raceResults);
        v("driftResults", driftResults);
        v("rewardTexts", rewardTexts);
        v("replayPanel", replayPanel);
        v("progressBar", progressBar);
        v("screenFade", screenFade);
        v("minimapPanel", minimapPanel);
        v("canvasRoot", canvasRoot);
        v("keepOut", keepOut);
        v("fadeSpeed", fadeSpeed);
        v("fadeOnStart", fadeOnStart);
        v("fadeOnExit", fadeOnExit);
        v("menuScene", menuScene);
        v("gridHoldSeconds", gridHoldSeconds);
    }
    static void Methods(MethodTable<RaceUI>& m) {
        m("StartCountDown", &RaceUI::StartCountDown);
        m("PauseResume", &RaceUI::PauseResume);
        m("Restart", &RaceUI::Restart);
        m("Exit", &RaceUI::Exit);
        m("Next", &RaceUI::Next);
        m("SwitchCamera", &RaceUI::SwitchCamera);
        m("ViewReplay", &RaceUI::ViewReplay);
        m("PauseReplay", &RaceUI::PauseReplay);
        m("ReplaySpeed", &RaceUI::ReplaySpeed);
        m("ExitReplay", &RaceUI::ExitReplay);
        m("SaveReplay", &RaceUI::SaveReplay);
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // ---- the HUD
    void UpdateUI();
    void VehicleGUI();
    void ShowRaceInfo(const std::string& info, float time, const Color& c);
    void SetCountDownText(const std::string& value);
    // A countdown word appears: its text and colour, and it arrives large.
    void ShowCountdownWord(const std::string& word, const Color& c);
    void RefreshInRaceStandings();
    void ShowInRaceStandings();
    void ConfigureUiBasedOnRaceType();
    std::string GetPrevLapTime() const;
    std::string GetBestLapTime() const;

    // ---- the panels
    void UpdateUIPanels();
    void ClearUI();
    void ShowStartingGrid();
    void ShowRaceResults();
    void ShowDriftResults();
    // The replay bar: the replay's progress as the bar's fill.
    void ShowReplayUI();
    // The results and replay panels' buttons, handed to the race's replay (replay/ReplayManager); without
    // one they do nothing. ReplaySpeed(s): s frames a step, the same speed twice back to normal.
    void ViewReplay();
    void PauseReplay();
    void ReplaySpeed(int speed);
    void ExitReplay();
    // "SAVE REPLAY": the race so far into a replay file in the data folder (replays/).
    void SaveReplay();
    // ---- the drift race's own lines
    void DriftRaceUI();
    // The drift status line shows `info` in `c` for two seconds; a newer status replaces it at once.
    void ShowDriftRaceInfo(const std::string& info, const Color& c);
    void SetRewardText(const std::string& currency, const std::string& vehicleUnlock, const std::string& trackUnlock);
    void SetFailRace(const std::string& title, const std::string& reason);
    void SetFinishedText(const std::string& word);
    void DisableRacePanelChildren();
    Routine ScreenFadeOut(float speed);
    Routine ScreenFadeIn(float speed, std::string scene);
    // The starting grid's start button: the race's countdown after `time` seconds.
    void StartCountDown(float time);
    void PauseResume();
    // Escape (the phone's back key arrives as Escape) or a controller's start button went down this frame.
    static bool PauseKeyDown();
    // Whether this frame's pause key toggles the race: not when the pause already changed in this frame
    // (a pause button pressed in the same frame; a second toggle would undo the first).
    static bool TogglesPause(bool keyDown, uint64_t frame, uint64_t lastToggleFrame) {
        return keyDown && frame != lastToggleFrame;
    }
    void Restart();
    void Exit();
    void Next();
    // The camera button of the HUD: the player camera's next view.
    void SwitchCamera();

private:
    Routine RaceInfo(std::string info, float time, Color c);
    Routine ClearCountdownLater();
    Routine PressStartLater();
    void Leave(const std::string& scene, int buildIndex);
    // Back to the menu, which opens on the garage or not (Exit and Next).
    void LeaveToMenu(bool showGarage);
    void FindPlayer();
    void FindDriftScorer(GameObject* racer);
    Routine DriftRaceInfo(std::string info, Color c);
    void Subscribe();

    Subscription stateSub_, countdownSub_, startedSub_, messageSub_, completedSub_, knockedOutSub_, unlockedSub_,
        pauseSub_;
    uint64_t pauseToggledFrame_ = UINT64_MAX;  // the frame the race last paused or went on
    float countdownShown_ = -1;  // unscaled seconds the countdown word has shown; < 0 when settled
    float refreshTimer_ = 0;  // headless runs refresh the HUD text a few times a second
    // The HUD refresh's own values, reused from frame to frame.
    HudState hudState_;
    HudLines hudLines_;
    std::string bestKey_, bestKeyScene_;  // "BestTime" + scene, made again only for another scene
    std::string rowName_;                 // a standings row's name being made
    bool leaving_ = false;
    bool looked3D_ = false;
    Subscription driftStatusSub_;
    Subscription replayStartedSub_, replayLoopedSub_;
    RoutineHandle driftStatus_;  // the drift status line showing now
    RoutineHandle startFade_;  // the fade in from black at the start, stopped when the player leaves
};

}  // namespace Brumo
