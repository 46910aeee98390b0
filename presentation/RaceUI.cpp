/*
 * Turns the state of the race, the player's vehicle and the replay into label texts, panel
 * visibility and screen fades. Update first waits for the player's racer, then refreshes the HUD:
 * UpdateUI copies the race into a HudState, LinesFor makes strings of it, and Set writes those
 * that changed. Things that happen once (countdown, messages, knock-outs, completion) arrive
 * through the subscriptions made in Start and run as routines where they take time. The buttons'
 * methods pass on to the race, replay and camera objects, and the ways out of the scene go through
 * Leave, which acts once.
 */
#include "presentation/RaceUI.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/app/App.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "presentation/DriftHud.h"
#include "presentation/PlayerCamera.h"
#include "race/DriftPointController.h"
#include "race/RaceEvents.h"
#include "race/RacePrefKeys.h"
#include "race/RacerVehicle.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"
#include "replay/ReplayManager.h"
#include "replay/SavedReplays.h"
#include "vehicles/PlayerInput.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(RaceUI, "RaceUI");

namespace {

using RaceState = RaceManager::RaceState;

// Writes a label only when its text changes, so an unchanged HUD costs a string compare per label.
void Set(const Ref<Text>& label, const std::string& value) {
    // A label that is not assigned or no longer exists is skipped, so a scene may leave out parts
    // of the HUD.
    if (Text* t = label.get())
        if (t->text != value) t->text = value;
}
void SetColor(const Ref<Text>& label, const Color& c) {
    if (Text* t = label.get()) t->color = c;
}
void Show(const Ref<GameObject>& panel, bool on) {
    if (GameObject* go = panel.get())
        if (go->activeSelf() != on) go->SetActive(on);
}
// A standings row has no reference to its own box: the parent of its position label is taken for
// it. The result is null when the label or its parent is missing, which the callers check before
// they switch the row on or off.
GameObject* RowContainer(const RaceUI::RacerInfoUI& row) {
    Text* t = row.position.get();
    if (!t) return nullptr;
    Transform* parent = t->gameObject()->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}
// Appends the decimal digits of `v` without making a string of them.
void AppendInt(std::string& out, long long v) {
    // The longest long long takes 20 characters with its sign, so 24 are enough and to_chars
    // cannot run out of room; its error code is therefore not looked at. to_chars writes no
    // terminating zero, hence the append up to r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}
// 120 gives "120" and 101.5 gives "101.50". A value within 0.0001 of a whole number counts as
// whole, so float noise does not bring out ".00".
std::string Number(float v) {
    // Default number format: whole numbers without decimals, others with up to two.
    if (std::fabs(v - std::round(v)) < 1e-4f) return std::to_string(static_cast<long long>(std::lround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- plain values

RaceUI::HudStyle RaceUI::StyleFor(const RaceRules& rules, RaceManager::RaceType type) {
    // The order of the tests decides: a later one overwrites what an earlier one chose.
    // Elimination replaces the checkpoint race's clock but leaves its count, and a drift race
    // replaces the clock whatever the rules said. What no test touches keeps the defaults of
    // HudStyle.
    HudStyle s;
    if (rules.Counts(Checkpoint::CheckpointType::TimeCheckpoint)) {
        s.count = HudStyle::Count::Checkpoints;
        s.clock = HudStyle::Clock::RaceClock;
    } else if (rules.EndlessLaps()) {
        s.count = HudStyle::Count::LapOnly;
    }
    if (rules.KnockOutReason() == RacerKnockedOut::Why::Eliminated) s.clock = HudStyle::Clock::EliminationTimer;
    // A drift race ranks by medal tier, not by place: no position line, its own clock caption.
    if (type == RaceManager::RaceType::Drift) {
        s.showRank = false;
        s.clock = HudStyle::Clock::DriftClock;
    }
    s.speedTrapNames = rules.RanksBySpeedTrap();
    return s;
}

// Convenience form for a caller without a HudLines to reuse; UpdateUI calls the filling form below
// with its member, so the strings keep their buffers from one refresh to the next.
RaceUI::HudLines RaceUI::LinesFor(const HudStyle& style, const HudState& s) {
    HudLines l;
    LinesFor(style, s, l);
    return l;
}

// `l` may still hold the lines of the last refresh. A line that some style leaves out must be
// cleared before its switch or condition, as rank, totalTime and previousLapTime are; lap and
// currentLapTime are assigned in every case and need no clearing.
void RaceUI::LinesFor(const HudStyle& style, const HudState& s, HudLines& l) {
    // Every line is assigned and appended to in place, never made from temporaries.
    l.rank.clear();
    if (style.showRank) {
        l.rank.assign("Pos ");
        AppendInt(l.rank, s.rank);
        l.rank.push_back('/');
        AppendInt(l.rank, s.currentRacers);
    }
    switch (style.count) {
        case HudStyle::Count::LapOfTotal:
            l.lap.assign("Lap ");
            AppendInt(l.lap, s.lap);
            l.lap.push_back('/');
            AppendInt(l.lap, s.totalLaps);
            break;
        case HudStyle::Count::LapOnly:
            l.lap.assign("Lap ");
            AppendInt(l.lap, s.lap);
            break;
        case HudStyle::Count::Checkpoints:
            l.lap.assign("CP ");
            AppendInt(l.lap, s.checkpoint);
            l.lap.push_back('/');
            // The total runs over the whole race: 8 checkpoints and 3 laps give "CP 5/24" at the
            // fifth. The cast makes the product a long long, so it cannot overflow an int.
            AppendInt(l.lap, static_cast<long long>(s.checkpointCount) * s.totalLaps);
            break;
    }
    auto previous = [&] {
        // The stored lap time is empty until there is a lap to show, and the dashes stand in for
        // it.
        if (s.prevLapTime.empty()) {
            l.previousLapTime.assign("Last --:--:--");
        } else {
            l.previousLapTime.assign("Last ");
            l.previousLapTime.append(s.prevLapTime);
        }
    };
    auto total = [&] {
        l.totalTime.assign("Total ");
        l.totalTime.append(s.totalRaceTime);
    };
    l.totalTime.clear();
    l.previousLapTime.clear();
    switch (style.clock) {
        case HudStyle::Clock::LapAndTotal:
            l.currentLapTime.assign("Current ");
            l.currentLapTime.append(s.currentLapTime);
            total();
            previous();
            break;
        // The race clock stands alone: totalTime and previousLapTime stay empty from the clearing
        // above, which blanks their labels.
        case HudStyle::Clock::RaceClock:
            l.currentLapTime.assign("Time : ");
            l.currentLapTime.append(s.currentLapTime);
            break;
        case HudStyle::Clock::EliminationTimer:
            l.currentLapTime.assign("Time : ");
            l.currentLapTime.append(RaceManager::FormatTime(s.eliminationCounter));  // a short string: no allocation
            total();
            previous();
            break;
        case HudStyle::Clock::DriftClock:
            l.currentLapTime.assign("Time ");
            l.currentLapTime.append(s.currentLapTime);
            total();
            previous();
            break;
    }
    if (s.hasStoredBest) {
        l.bestLapTime.assign("Best ");
        l.bestLapTime.append(s.storedBest);
    } else {
        l.bestLapTime.assign("Best --:--:--");
    }
}

// One state switches on one flag. UpdateUIPanels applies the whole set, so the panel of the state
// just left is hidden by the same call that shows the new one. A new RaceState needs a case here,
// or it shows none of these panels.
RaceUI::Panels RaceUI::PanelsFor(RaceManager::RaceState state) {
    Panels p;
    switch (state) {
        case RaceState::StartingGrid: p.startingGrid = true; break;
        case RaceState::Racing: p.race = true; break;
        case RaceState::Paused: p.pause = true; break;
        case RaceState::Complete: p.complete = true; break;
        case RaceState::KnockedOut: p.fail = true; break;
        case RaceState::Replay: p.replay = true; break;
    }
    return p;
}

// Being knocked out wins over having finished. A racer still on the track reads "Running...",
// which gives way to the time when a later refresh finds the racer finished.
std::string RaceUI::ResultTime(bool knockedOut, bool finished, const std::string& totalRaceTime) {
    if (knockedOut) return "Knocked Out";
    return finished ? totalRaceTime : "Running...";
}

// Works out a gear from speed alone, for a vehicle without a gearbox to read. Below -1 km/h is
// reverse and within 1 km/h of standstill is neutral; the rest is split into six equal bands up to
// the top speed, with 180 km/h assumed when the top speed given is 1 or less.
std::string RaceUI::DisplayGear(float forwardKmh, float topSpeedKmh) {
    if (forwardKmh < -1.0f) return "R";
    if (std::fabs(forwardKmh) < 1.0f) return "N";
    const float top = topSpeedKmh > 1.0f ? topSpeedKmh : 180.0f;
    // At 90 of 180 km/h the ratio 0.5 gives 3, so gear 4. The limit of 0.999 keeps full speed and
    // beyond in gear 6: 0.999 * 6 is 5.994, cut to 5, where a ratio of 1 would give a seventh
    // gear.
    const int gear = 1 + static_cast<int>(std::clamp(forwardKmh / top, 0.0f, 0.999f) * 6.0f);
    return std::to_string(gear);
}

RaceUI::SpeedReadout RaceUI::SpeedFor(float kmh, Vehicle::SpeedUnit unit) {
    // Infinity and NaN are shown as 0, since rounding them to an int has no defined result;
    // reversing speeds below 0 are shown as 0 too.
    const float shown = std::isfinite(kmh) ? std::max(0.0f, kmh) : 0.0f;
    if (unit == Vehicle::SpeedUnit::KPH) return {Mathf::RoundToInt(shown), "KPH"};
    return {Mathf::RoundToInt(RacerVehicle::KphToMph(shown)), "MPH"};
}

// Rounds to a whole number, halves away from zero, and groups the digits in threes with commas
// whatever the system's locale. The sign is taken off first so that it does not count as a digit:
// -1234.5 gives "-1,235".
std::string RaceUI::FormatN0(double value) {
    long long v = std::llround(value);
    const bool negative = v < 0;
    std::string digits = std::to_string(negative ? -v : v);
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three. For "1234567"
        // that is before k = 1 (6 left) and k = 4 (3 left), giving "1,234,567"; k > 0 keeps a
        // comma from leading "123".
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return negative ? "-" + out : out;
}

// Tells whether a box on the screen, given by centre and half size, meets one of the `keepOut`
// elements. Elements that are gone, inactive in the hierarchy or without a RectTransform do not
// count.
bool RaceUI::CoversScreenBox(const Vec2& centre, const Vec2& halfSize) const {
    for (const Ref<GameObject>& ref : keepOut) {
        const GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        const RectTransform* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        Vec2 c[4];
        rt->GetScreenCorners(c);
        // The corners may belong to a rotated element, so the upright box around the four is
        // tested. For a tilted element that box is larger than the element itself, and a near miss
        // can count as covered.
        const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        if (Overlaps({x0, y0, x1 - x0, y1 - y0}, centre, halfSize)) return true;
    }
    return false;
}

// A menu scene that is not in the build list is reported in the log, and index 1 is used so that
// the player still has a way out. Leave checks the index against the list's size once more before
// it uses it.
int RaceUI::MenuBuildIndex(const std::string& menuScene) {
    const int index = Engine::current()->BuildIndexOf(menuScene);
    if (index >= 0) return index;
    Log::Error("RaceUI: the menu scene \"{}\" is not in the build list; loading build index 1 instead", menuScene);
    return 1;
}

// ---------------------------------------------------------------- lifecycle

void RaceUI::Awake() {
    instance = this;
    // A headless race draws nothing: its canvas is switched off, so that neither the layout nor the
    // engine's per-frame searches walk it. The labels are still written, so what the race shows stays
    // observable.
    // A run with scripted clicks keeps it: the clicks need the buttons laid out where a player would see them.
    if (App::Options().headless && !App::Options().extra.count("clicks")) {
        // Switching off the Canvas component leaves this object active. A separate canvas root is
        // deactivated as a whole, but not when it is this component's own object, which still has
        // the labels to write.
        if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetEnabled(false);
        if (GameObject* root = canvasRoot.get())
            if (root != gameObject()) root->SetActive(false);
    }
}

void RaceUI::OnDestroy() {
    // Another RaceUI may have put itself here by the time this one is destroyed; its registration
    // must not be wiped.
    if (instance.get() == this) instance = nullptr;
}

// The order matters in two places. ClearUI hides the standings rows, so RefreshInRaceStandings
// must come after it to bring back those that will be used. The handle of the opening fade is kept
// because Leave has to stop that fade before it starts its own.
void RaceUI::Start() {
    if (fadeOnStart && screenFade) startFade_ = StartRoutine(ScreenFadeOut(fadeSpeed));
    ClearUI();
    ConfigureUiBasedOnRaceType();
    UpdateUIPanels();
    RefreshInRaceStandings();
    if (RaceManager* rm = RaceManager::instance.get()) rm->events().hudShown.Emit({});
    Subscribe();
    // In these runs no player is there to press the start button.
    if (App::Options().headless || App::Options().autoplay) StartRoutine(PressStartLater());
}

Routine RaceUI::PressStartLater() {
    // The race manager is looked up after the wait, not before: the race may have moved on or gone
    // in the meantime, and the test below must see its state as it is then.
    co_await WaitSeconds(gridHoldSeconds);
    // Only a race that waits on its grid is started: one that counts down by itself is already under way.
    RaceManager* rm = RaceManager::instance.get();
    if (rm && rm->showStartingGrid && rm->_raceState == RaceState::StartingGrid && !rm->raceStarted()) {
        Log::Info("Starting grid: the start button is pressed for the run");
        StartCountDown(1);
    }
}

// Ties the HUD to the race's events. The subscriptions are kept as members, because a returned
// Subscription that is dropped would end. Without a race manager the method returns at once, and
// the replay's events are not subscribed either.
void RaceUI::Subscribe() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    RaceEvents& ev = rm->events();
    stateSub_ = ev.stateChanged.Subscribe(this, [this](const RaceStateChanged&) { UpdateUIPanels(); });
    countdownSub_ = ev.countdown.Subscribe(
        this, [this](const CountdownTick& e) { ShowCountdownWord(std::to_string(e.number), racingUI.countdownColor); });
    // The race's start shows "GO!" in its own colour and starts the routine that takes the word
    // away after a second.
    startedSub_ = ev.started.Subscribe(this, [this](const RaceStarted&) {
        ShowCountdownWord("GO!", racingUI.goColor);
        StartRoutine(ClearCountdownLater());
    });
    messageSub_ = ev.message.Subscribe(this, [this](const RaceMessage& e) { ShowRaceInfo(e.text, e.seconds, Color::white()); });
    completedSub_ = ev.completed.Subscribe(this, [this](const RaceCompleted& e) {
        SetFinishedText("RACE COMPLETED");
        DisableRacePanelChildren();
        // The unlock arguments are empty on purpose: SetRewardText leaves the label of an empty
        // argument alone, so the vehicle and track lines written by the unlock event survive this
        // call. Without a reward the currency line stays as it was.
        if (e.reward > 0) SetRewardText(FormatN0(e.reward), "", "");
    });
    // The unlocks arrive just before the race's completion, which shows the currency line.
    unlockedSub_ = ev.unlocked.Subscribe(this, [this](const UnlocksGranted& e) { SetRewardText("", e.vehicle, e.track); });
    // Notes the frame of a pause toggle from whatever source. LateUpdate passes it to TogglesPause
    // together with the current frame, so that a button and the key in one frame do not cancel
    // each other.
    pauseSub_ = ev.pauseToggled.Subscribe(this, [this](const RacePauseToggled&) {
        pauseToggledFrame_ = Engine::current()->frameCount();
    });
    knockedOutSub_ = ev.knockedOut.Subscribe(this, [this](const RacerKnockedOut& e) {
        // Other racers' knock-outs are announced by the same event; the fail panel is about the
        // player alone.
        if (!e.racer || !e.racer->IsPlayer()) return;
        switch (e.why) {
            case RacerKnockedOut::Why::Eliminated: SetFailRace("ELIMINATED", "You were eliminated from the race."); break;
            case RacerKnockedOut::Why::KnockedOut: SetFailRace("KNOCKED OUT", "You were knocked out of the race."); break;
            case RacerKnockedOut::Why::TimedOut: SetFailRace("TIMED OUT", "You ran out of time."); break;
        }
    });
    if (ReplayManager* replay = ReplayManager::instance.get()) {
        // The race's own replay start fades in from black; so does every loop back to the first frame.
        replayStartedSub_ = replay->events().started.Subscribe(this, [this](const ReplayStarted& e) {
            if (e.automatic && screenFade) StartRoutine(ScreenFadeOut(0.5f));
        });
        replayLoopedSub_ = replay->events().looped.Subscribe(this, [this](const ReplayLooped& e) {
            if (screenFade) StartRoutine(ScreenFadeOut(e.fadeSpeed));
        });
    }
}

namespace {
// A replay file being watched: its race runs again, so its pause and speeds are the game clock's.
ReplayFilePlayer* WatchedFile() {
    ReplayFilePlayer* file = ReplayFilePlayer::instance.get();
    return file && file->watching() ? file : nullptr;
}
}  // namespace

// A watched replay file takes precedence over the replay manager for the progress bar, just as it
// does in PauseReplay, ReplaySpeed and ExitReplay.
void RaceUI::ShowReplayUI() {
    Image* bar = progressBar.get();
    if (!bar) return;
    if (ReplayFilePlayer* file = WatchedFile()) bar->SetFillAmount(file->progress());
    else if (ReplayManager* replay = ReplayManager::instance.get()) bar->SetFillAmount(replay->ReplayPercent);
}

void RaceUI::ViewReplay() {
    if (ReplayManager* replay = ReplayManager::instance.get()) replay->ViewReplay();
}

void RaceUI::PauseReplay() {
    // The game clock itself is the pause switch here: stopped, it goes back to speed 1, even if
    // playback was faster before; running at any speed, it stops.
    if (WatchedFile()) Time::SetTimeScale(Time::timeScale() == 0 ? 1.0f : 0.0f);
    else if (ReplayManager* replay = ReplayManager::instance.get()) replay->PauseReplay();
}

// For a watched file a speed button is a toggle: pressing 2 runs at 2, and pressing 2 again
// returns to 1. Speeds below 0 are raised to 0, which stops the clock. Comparing the floats
// exactly is fine, as both come from small whole numbers.
void RaceUI::ReplaySpeed(int speed) {
    if (WatchedFile()) {
        const float s = static_cast<float>(std::max(speed, 0));
        Time::SetTimeScale(Time::timeScale() == s ? 1.0f : s);
    } else if (ReplayManager* replay = ReplayManager::instance.get()) {
        replay->AdjustPlaybackSpeed(speed);
    }
}

void RaceUI::ExitReplay() {
    // Watching a file has no race to go back to, so leaving it means leaving for the menu; a
    // replay of the race just driven is ended by the replay manager.
    if (WatchedFile()) Exit();
    else if (ReplayManager* replay = ReplayManager::instance.get()) replay->ExitReplay();
}

void RaceUI::SaveReplay() {
    if (ReplayFileRecorder* recorder = ReplayFileRecorder::instance.get()) recorder->SaveReplayToDataFolder();
}

// The label is checked for "GO!" after the wait, so that another word put there in the meantime is
// not erased.
Routine RaceUI::ClearCountdownLater() {
    co_await WaitSeconds(1.0f);
    if (Text* t = racingUI.countdown.get())
        if (t->text == "GO!") t->text.clear();
}

// Called from Update until `player` is set, so it must be cheap to repeat: before the spawn it
// returns after two lookups, FindDriftScorer ignores a scorer it already has, and the search by
// name runs once. A racer without Statistics leaves `player` empty, and the next frame tries
// again.
void RaceUI::FindPlayer() {
    RaceManager* rm = RaceManager::instance.get();
    GameObject* racer = rm ? rm->player() : nullptr;
    if (!racer) return;
    player = racer->GetComponent<Statistics>();
    FindDriftScorer(racer);
    if (!looked3D_) {
        // The 3D speed and gear texts may ride on the vehicle, so they are looked for once the player's racer
        // is there, and only once: a search by name walks every object of the scene.
        looked3D_ = true;
        // A text assigned beforehand is kept; the search by name fills in a missing one.
        if (!vehicleUI.speedText3D)
            if (GameObject* go = GameObject::Find("3DSpeedText")) vehicleUI.speedText3D = go->GetComponent<TextMesh>();
        if (!vehicleUI.gearText3D)
            if (GameObject* go = GameObject::Find("3DGearText")) vehicleUI.gearText3D = go->GetComponent<TextMesh>();
    }
}

void RaceUI::Update() {
    // The frame that finds the player writes no labels yet; they start with the next Update. If
    // the racer goes away later, this branch takes over again and looks for a new one.
    if (!player) {
        FindPlayer();
        return;
    }
    // A headless race draws nothing: its labels are kept a quarter of a second fresh, not every frame.
    if (App::Options().headless) {
        refreshTimer_ -= Time::unscaledDeltaTime();
        if (refreshTimer_ > 0) return;
        refreshTimer_ = 0.25f;
    }
    UpdateUI();
    VehicleGUI();
}

// Runs the countdown word's settling and reads the pause key. `countdownShown_` is the word's age
// in seconds, and a negative value means that nothing is settling. The age grows in unscaled time,
// so a changed time scale does not alter the effect.
void RaceUI::LateUpdate() {
    if (countdownShown_ >= 0)
        if (Text* t = racingUI.countdown.get()) {
            const float k = CountdownScale(countdownShown_);
            t->gameObject()->transform()->SetLocalScale({k, k, 1});
            // A scale of exactly 1 has just been written, so the word rests at its normal size and
            // the work stops until ShowCountdownWord sets the age to 0 again.
            countdownShown_ = k == 1.0f ? -1.0f : countdownShown_ + Time::unscaledDeltaTime();
        }
    // The one reader of the pause key. After every Update, so a toggle made in this frame by a button
    // (the HUD's or the phone's) is seen and the same frame's key press does not undo it.
    if (TogglesPause(PauseKeyDown(), Engine::current()->frameCount(), pauseToggledFrame_)) PauseResume();
}

bool RaceUI::PauseKeyDown() {
    // The default bindings, made once: made every frame, their longer names were four allocations.
    static const KeyboardBindings keys;
    static const ControllerBindings pad;
    return PlayerInput::Requests(keys).pause || PlayerInput::Requests(pad).pause;
}

// ---------------------------------------------------------------- the HUD

void RaceUI::UpdateUI() {
    RaceManager* rm = RaceManager::instance.get();
    Statistics* s = player.get();
    if (!rm || !s) return;
    RankManager* rk = RankManager::instance.get();

    HudState& st = hudState_;
    st.rank = s->rank;
    // Without a rank manager the player counts as the one racer in the race.
    st.currentRacers = rk ? rk->currentRacers : 1;
    st.lap = s->lap;
    st.totalLaps = rm->totalLaps;
    st.checkpoint = s->checkpoint;
    st.checkpointCount = static_cast<int>(s->checkpoints.size());
    st.currentLapTime = s->currentLapTime;
    st.totalRaceTime = s->totalRaceTime;
    st.prevLapTime = s->prevLapTime;
    st.eliminationCounter = rm->eliminationCounter();
    // The preference key is built from the scene's name and kept until that name changes. The
    // stored time is read again at each refresh, so a best time saved during the race shows up
    // without further notice.
    if (const std::string& scene = Engine::current()->activeScene().name; bestKey_.empty() || scene != bestKeyScene_) {
        bestKeyScene_ = scene;
        bestKey_ = PrefKeys::BestTimeKey(scene).name;
    }
    st.hasStoredBest = Prefs::HasKey(bestKey_);
    if (st.hasStoredBest) st.storedBest = Prefs::GetString(bestKey_);
    else st.storedBest.clear();
    HudLines& l = hudLines_;
    LinesFor(StyleFor(rm->rules(), rm->_raceType), st, l);
    Set(racingUI.rank, l.rank);
    Set(racingUI.lap, l.lap);
    Set(racingUI.currentLapTime, l.currentLapTime);
    Set(racingUI.totalTime, l.totalTime);
    Set(racingUI.previousLapTime, l.previousLapTime);
    Set(racingUI.bestLapTime, l.bestLapTime);
    if (rm->_raceType == RaceManager::RaceType::Drift) DriftRaceUI();

    switch (rm->_raceState) {
        case RaceState::StartingGrid: ShowStartingGrid(); break;
        case RaceState::Racing:
            ShowInRaceStandings();
            // Written on both outcomes: the empty text removes the warning once the player is
            // heading the right way again.
            Set(racingUI.wrongwayText, s->goingWrongway ? "Wrong Way!" : "");
            if (Image* img = racingUI.wrongwayImage.get())
                if (img->enabled() != s->goingWrongway) img->SetEnabled(s->goingWrongway);
            break;
        case RaceState::Complete:
            if (rm->_raceType == RaceManager::RaceType::Drift) ShowDriftResults();
            else ShowRaceResults();
            break;
        case RaceState::Replay: ShowReplayUI(); break;
        default: break;
    }
    // While a file is watched the race goes through its normal states, so the Replay case above
    // does not cover it and the progress bar is filled here. The state test avoids filling it
    // twice.
    if (rm->_raceState != RaceState::Replay && WatchedFile()) ShowReplayUI();
}

// Shows speed, gear and nitro of the player's vehicle. Without a Vehicle component the readings
// fall back to 0 MPH, gear "N" and a full gauge instead of keeping old values.
void RaceUI::VehicleGUI() {
    Statistics* s = player.get();
    if (!s) return;
    Vehicle* v = s->gameObject()->GetComponent<Vehicle>();
    const SpeedReadout speed = SpeedFor(v ? v->SpeedKmh() : 0.0f, v ? v->_speedUnit : Vehicle::SpeedUnit::MPH);
    // The framework's vehicles keep their own gearbox and nitro tank; the car package's car uses neither,
    // so its gear is worked out from the speed and its gauge stays full.
    const bool packageCar = v && v->kind() == Vehicle::Kind::PackageCar;
    // The 0 passed for a vehicle that is not a package car has no effect on the label, since such
    // a vehicle's own gear replaces the text just below.
    std::string gear = v ? DisplayGear(v->ForwardSpeedKmh(), packageCar ? v->TopSpeedKmh() : 0.0f) : "N";
    float nitroLeft = 1.0f;
    if (v && !packageCar) {
        gear = std::to_string(v->gears.currentGear);
        nitroLeft = v->nitro.nitroCapacity;
    }
    Set(vehicleUI.currentSpeed, std::to_string(speed.value));
    Set(vehicleUI.speedUnit, speed.unit);
    Set(vehicleUI.currentGear, gear);
    if (GameObject* needle = vehicleUI.needle.get()) {
        const float ratio = static_cast<float>(speed.value) / vehicleUI.maxNeedleAngle;
        // The clamp keeps the needle between its minimum and maximum angle however high the speed
        // goes.
        vehicleUI.needleRotation =
            vehicleUI.minNeedleAngle + (vehicleUI.maxNeedleAngle - vehicleUI.minNeedleAngle) *
                                           std::clamp(ratio * vehicleUI.rotationMultiplier, 0.0f, 1.0f);
        Vec3 e = needle->transform()->localEulerAngles();
        needle->transform()->SetLocalEulerAngles({e.x, e.y, -vehicleUI.needleRotation});
    }
    if (Image* bar = vehicleUI.nitroBar.get()) {
        // The gauge shows what is left in the tank and lights up while nitro is asked for.
        bar->SetFillAmount(std::isfinite(nitroLeft) ? std::clamp(nitroLeft, 0.0f, 1.0f) : 0.0f);
        const bool boosting = v && v->controls().nitro;
        bar->color = boosting ? Color{1.0f, 0.85f, 0.2f, 1.0f} : Color{0.25f, 0.75f, 1.0f, 1.0f};
    }
    // The 3D text has no unit label of its own, so the unit follows the number directly, as in
    // "120KPH".
    if (TextMesh* t = vehicleUI.speedText3D.get()) t->text = std::to_string(speed.value) + speed.unit;
    if (TextMesh* t = vehicleUI.gearText3D.get()) t->text = gear;
}

void RaceUI::ShowRaceInfo(const std::string& info, float time, const Color& c) {
    if (!racingUI.raceInfo) return;
    StartRoutine(RaceInfo(info, time, c));
}

// The text and colour are taken by value because the routine outlives the call that started it;
// references would point at values long gone after the first wait. The label's own text marks it
// as busy: not empty means that another message is on show.
Routine RaceUI::RaceInfo(std::string info, float time, Color c) {
    Text* label = racingUI.raceInfo.get();
    if (!label) co_return;
    if (!label->text.empty()) {
        // A message is showing or fading: this one waits, without its own duration or colour.
        raceInfos.push_back(std::move(info));
        co_return;
    }
    label->text = info;
    // The alpha of the given colour is ignored: a message starts fully opaque, so the fade below
    // has the same length for all of them.
    Color shown{c.r, c.g, c.b, 1.0f};
    label->color = shown;
    co_await WaitSeconds(time);
    while (shown.a > 0) {
        // Alpha falls by 2 per second, so the fade takes half a second of game time and holds
        // still while the game is paused. The label is fetched again after each wait, since it may
        // have been destroyed in between.
        shown.a -= 2.0f * Time::deltaTime();
        if (Text* t = racingUI.raceInfo.get()) t->color = shown;
        co_await NextFrame();
    }
    // The text must be cleared before the next message starts below: that routine would otherwise
    // find the label busy and put its message back among the waiting ones.
    if (Text* t = racingUI.raceInfo.get()) t->text.clear();
    if (!raceInfos.empty()) {
        std::string next = std::move(raceInfos.back());
        raceInfos.pop_back();
        // A message that had to wait was stored as text alone, so it gets two seconds and white.
        StartRoutine(RaceInfo(std::move(next), 2.0f, Color::white()));
    }
}

void RaceUI::SetCountDownText(const std::string& value) { Set(racingUI.countdown, value); }

// Shows a countdown word and sets its age to 0, which makes LateUpdate draw it enlarged and let it
// settle.
void RaceUI::ShowCountdownWord(const std::string& word, const Color& c) {
    SetCountDownText(word);
    SetColor(racingUI.countdown, c);
    // A headless race draws nothing, so nothing grows or settles there.
    if (!App::Options().headless && racingUI.countdown) countdownShown_ = 0;
}

// The word starts at 1.45 times its size and shrinks to 1 within a quarter of a second, quickly at
// first and gently at the end. At 0.125 s `left` is 0.5, so the scale is 1 + 0.45 * 0.25 = 1.1125.
float RaceUI::CountdownScale(float seconds) {
    constexpr float kSettle = 0.25f, kLarge = 1.45f;
    // Written as a negated comparison so that NaN, like a negative age, gives the normal size.
    if (!(seconds >= 0) || seconds >= kSettle) return 1.0f;
    const float left = 1.0f - seconds / kSettle;
    return 1.0f + (kLarge - 1.0f) * left * left;
}

void RaceUI::RefreshInRaceStandings() {
    RankManager* rk = RankManager::instance.get();
    // A lone racer has nobody to be compared with, so the standings rows stay hidden as ClearUI
    // left them.
    if (!rk || rk->totalRacers < 2) return;
    const int rows = RowsToFill(rk->totalRacers, static_cast<int>(racingUI.inRaceStandings.size()));
    for (int k = 0; k < rows; ++k)
        if (GameObject* c = RowContainer(racingUI.inRaceStandings[static_cast<size_t>(k)])) c->SetActive(true);
}

// Fills names and colours by rank. The position labels get their numbers from ClearUI, since row k
// stands for place k + 1 throughout, and here they change colour alone.
void RaceUI::ShowInRaceStandings() {
    RankManager* rk = RankManager::instance.get();
    RaceManager* rm = RaceManager::instance.get();
    if (!rk || !rm || racingUI.inRaceStandings.empty() || rk->totalRacers < 2) return;
    const bool speedTrap = rm->rules().RanksBySpeedTrap();
    // totalRacers can be larger than the rank list while that is being filled; the smaller of the
    // two keeps the index inside it.
    const int rows = RowsToFill(std::min<int>(rk->totalRacers, static_cast<int>(rk->racerRanks.size())),
                                static_cast<int>(racingUI.inRaceStandings.size()));
    for (int k = 0; k < rows; ++k) {
        const RankManager::Ranker& slot = rk->racerRanks[static_cast<size_t>(k)];
        Statistics* s = slot.stats.get();
        // The first slot without a racer ends the list; the rows after it keep what they showed.
        if (!s) break;
        RacerInfoUI& row = racingUI.inRaceStandings[static_cast<size_t>(k)];
        // The name is put together in a member whose memory is reused, so that refreshing the rows
        // does not allocate a string for each. With a speed trap it reads like "Name [101.50
        // mph]".
        std::string& name = rowName_;
        name.assign(s->racerDetails.racerName);
        if (speedTrap) {
            name.append(" [");
            name.append(Number(slot.speedRecord));
            name.append(" mph]");
        }
        Set(row.name, name);
        const Color& c = s->IsPlayer() ? racingUI.playerColor : racingUI.normalColor;
        SetColor(row.position, c);
        SetColor(row.name, c);
        if (GameObject* box = RowContainer(row))
            if (!box->activeSelf()) box->SetActive(true);
    }
}

// Chooses between the normal and the drift results and writes the points needed for the medals. It
// is called from Start, so the race type must be settled by then.
void RaceUI::ConfigureUiBasedOnRaceType() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    const bool drift = rm->_raceType == RaceManager::RaceType::Drift;
    Show(driftUI.driftPanel, drift);
    Show(raceResultsPanel, !drift);
    Show(driftResultsPanel, drift);
    if (drift) {
        Set(driftUI.goldPoints, FormatN0(rm->goldDriftPoints));
        Set(driftUI.silverPoints, FormatN0(rm->silverDriftPoints));
        Set(driftUI.bronzePoints, FormatN0(rm->bronzeDriftPoints));
    }
}

std::string RaceUI::GetPrevLapTime() const {
    const Statistics* s = player.get();
    return !s || s->prevLapTime.empty() ? "Last --:--:--" : "Last " + s->prevLapTime;
}

std::string RaceUI::GetBestLapTime() const {
    const auto key = PrefKeys::BestTimeKey(Engine::current()->activeScene().name);
    return Prefs::HasKey(key) ? "Best " + Prefs::Get(key) : "Best --:--:--";
}

// ---------------------------------------------------------------- the panels

void RaceUI::UpdateUIPanels() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    const Panels p = PanelsFor(rm->_raceState);
    Show(startingGridPanel, p.startingGrid);
    Show(racePanel, p.race);
    Show(minimapPanel, p.race);
    Show(pausePanel, p.pause);
    Show(failRacePanel, p.fail);
    Show(raceCompletePanel, p.complete);
    // A replay file being watched is its race run again: the race's own panels, and the replay's controls.
    ReplayFilePlayer* file = ReplayFilePlayer::instance.get();
    Show(replayPanel, p.replay || (file && file->watching()));
}

// Empties the texts a scene may have been saved with. The empty `raceInfo` matters beyond looks:
// RaceInfo takes any text left in that label for a message on show and would make the first real
// one wait.
void RaceUI::ClearUI() {
    for (RacerInfoUI& row : startingGrid) {
        Set(row.position, "");
        Set(row.name, "");
        Set(row.vehicleName, "");
    }
    for (size_t k = 0; k < racingUI.inRaceStandings.size(); ++k) {
        RacerInfoUI& row = racingUI.inRaceStandings[k];
        Set(row.position, std::to_string(k + 1));
        if (GameObject* c = RowContainer(row)) c->SetActive(false);
    }
    for (RacerInfoUI& row : raceResults) {
        Set(row.position, "");
        Set(row.name, "");
        Set(row.totalTime, "");
        Set(row.vehicleName, "");
        Set(row.bestLapTime, "");
    }
    Set(racingUI.raceInfo, "");
    Set(racingUI.countdown, "");
    Set(racingUI.finishedText, "");
    Set(rewardTexts.rewardCurrency, "");
    Set(rewardTexts.rewardVehicle, "");
    Set(rewardTexts.rewardTrack, "");
}

void RaceUI::ShowStartingGrid() {
    RankManager* rk = RankManager::instance.get();
    if (!rk || startingGrid.empty()) return;
    const int rows = RowsToFill(std::min<int>(rk->totalRacers, static_cast<int>(rk->racerRanks.size())),
                                static_cast<int>(startingGrid.size()));
    for (int k = 0; k < rows; ++k) {
        Statistics* s = rk->racerRanks[static_cast<size_t>(k)].stats.get();
        if (!s) break;
        RacerInfoUI& row = startingGrid[static_cast<size_t>(k)];
        // The racer's own rank is shown, not the row's index, so the number agrees with the one in
        // the player's position line.
        Set(row.position, std::to_string(s->rank));
        Set(row.name, s->racerDetails.racerName);
        Set(row.vehicleName, s->racerDetails.vehicleName);
    }
}

// Written again at each refresh while the race is complete, so racers who finish after the player
// get their times and places in the table as they come in.
void RaceUI::ShowRaceResults() {
    RankManager* rk = RankManager::instance.get();
    RaceManager* rm = RaceManager::instance.get();
    if (!rk || !rm || raceResults.empty()) return;
    const bool speedTrap = rm->rules().RanksBySpeedTrap();
    const int rows = RowsToFill(std::min<int>(rk->totalRacers, static_cast<int>(rk->racerRanks.size())),
                                static_cast<int>(raceResults.size()));
    for (int k = 0; k < rows; ++k) {
        const RankManager::Ranker& slot = rk->racerRanks[static_cast<size_t>(k)];
        Statistics* s = slot.stats.get();
        if (!s) break;
        RacerInfoUI& row = raceResults[static_cast<size_t>(k)];
        Set(row.position, std::to_string(s->rank));
        std::string name = s->racerDetails.racerName;
        if (speedTrap) name += " [" + Number(slot.speedRecord) + " mph]";
        Set(row.name, name);
        Set(row.totalTime, ResultTime(s->knockedOut, s->finishedRace, s->totalRaceTime));
        Set(row.bestLapTime, s->bestLapTime.empty() ? "--:--:--" : s->bestLapTime);
        Set(row.vehicleName, s->racerDetails.vehicleName);
        const Color& c = s->IsPlayer() ? racingUI.playerColor : racingUI.normalColor;
        SetColor(row.position, c);
        SetColor(row.name, c);
    }
}

void RaceUI::ShowDriftResults() {
    Statistics* s = player.get();
    const DriftPointController* d = driftpointcontroller.get();
    if (!s || !d) return;
    const DriftHud::Results r = DriftHud::ResultsFor(d->score(), s->totalRaceTime, s->rank);
    Set(driftResults.totalPoints, r.totalPoints);
    Set(driftResults.driftRaceTime, r.raceTime);
    Set(driftResults.bestDrift, r.bestDrift);
    Set(driftResults.longestDrift, r.longestDrift);
    // The three medals are switched each time, so one that no longer applies is hidden as the
    // right one appears.
    Show(driftResults.gold, r.medal == DriftHud::Medal::Gold);
    Show(driftResults.silver, r.medal == DriftHud::Medal::Silver);
    Show(driftResults.bronze, r.medal == DriftHud::Medal::Bronze);
}

// ---------------------------------------------------------------- the drift race's lines

void RaceUI::FindDriftScorer(GameObject* racer) {
    DriftPointController* d = racer->GetComponent<DriftPointController>();
    // The scorer already being listened to is not subscribed again. A different one replaces it,
    // and assigning the new subscription to the member lets go of the old one.
    if (!d || d == driftpointcontroller.get()) return;
    driftpointcontroller = d;
    driftStatusSub_ = d->status.Subscribe(this, [this](const DriftEnded& e) {
        const DriftHud::Status st = DriftHud::StatusFor(e);
        ShowDriftRaceInfo(st.text, st.color);
    });
}

void RaceUI::DriftRaceUI() {
    const DriftPointController* d = driftpointcontroller.get();
    if (!d) return;
    const DriftHud::Lines l = DriftHud::LinesFor(d->score());
    Set(driftUI.totalDriftPoints, l.total);
    Set(driftUI.currentDriftPoints, l.current);
    Set(driftUI.driftMultiplier, l.multiplier);
}

void RaceUI::ShowDriftRaceInfo(const std::string& info, const Color& c) {
    if (!driftUI.driftStatus) return;
    // No queue: the newest drift's status is the one that matters, and it gets its full two seconds.
    StopRoutine(driftStatus_);
    driftStatus_ = StartRoutine(DriftRaceInfo(info, c));
}

// The text is cleared after the wait without checking whose it is. That is why ShowDriftRaceInfo
// stops the running routine before it starts another: the older one would wipe the newer status
// too early.
Routine RaceUI::DriftRaceInfo(std::string info, Color c) {
    Set(driftUI.driftStatus, info);
    SetColor(driftUI.driftStatus, c);
    co_await WaitSeconds(DriftHud::kStatusSeconds);
    Set(driftUI.driftStatus, "");
}

// An empty argument means "leave this line alone", not "clear it". The unlocks and the currency
// come from separate events, and neither may erase what the other wrote; ClearUI does the
// clearing.
void RaceUI::SetRewardText(const std::string& currency, const std::string& vehicleUnlock, const std::string& trackUnlock) {
    if (!currency.empty()) Set(rewardTexts.rewardCurrency, "You won : " + currency + " Currency");
    if (!vehicleUnlock.empty()) Set(rewardTexts.rewardVehicle, "You Unlocked : " + vehicleUnlock);
    if (!trackUnlock.empty()) Set(rewardTexts.rewardTrack, "You Unlocked : " + trackUnlock);
}

void RaceUI::SetFailRace(const std::string& title, const std::string& reason) {
    Set(failTitle, title);
    Set(failReason, reason);
}

void RaceUI::SetFinishedText(const std::string& word) { Set(racingUI.finishedText, word); }

// Clears the HUD away around the finish word. Without the word or the panel nothing is hidden. The
// minimap has a panel reference of its own and is hidden separately at the end.
void RaceUI::DisableRacePanelChildren() {
    Text* finished = racingUI.finishedText.get();
    GameObject* panel = racePanel.get();
    if (!finished || !panel) return;
    // Everything beneath the HUD panel goes, except the word and the objects that lead to it.
    Transform* word = finished->gameObject()->transform();
    std::vector<Transform*> all;
    panel->transform()->Descendants(all);
    for (Transform* t : all) {
        if (t == panel->transform() || t == word) continue;
        if (word->IsChildOf(t)) continue;  // an ancestor of the word stays active
        t->gameObject()->SetActive(false);
    }
    Show(minimapPanel, false);
}

// Goes from black to the clear picture. `speed` is alpha per second, so 0.5 takes two seconds of
// game time. An image with alpha above 0 is already in a fade, and a second routine on it would
// double the pace, so the call is dropped.
Routine RaceUI::ScreenFadeOut(float speed) {
    Image* fade = screenFade.get();
    if (!fade || fade->color.a > 0) co_return;
    fade->color.a = 1;
    fade->gameObject()->SetActive(true);
    while (true) {
        Image* f = screenFade.get();
        if (!f) co_return;
        f->color.a -= speed * Time::deltaTime();
        if (f->color.a <= 0) {
            // Alpha is set to exactly 0, as a negative rest would stay in the colour; at 0 the
            // guard at the top lets the next fade begin.
            f->color.a = 0;
            f->gameObject()->SetActive(false);
            co_return;
        }
        co_await NextFrame();
    }
}

// Goes from the clear picture to black, then loads `scene`, which is held by value since the
// caller's string may be gone before the fade ends. Without a fade image the scene is loaded
// straight away.
Routine RaceUI::ScreenFadeIn(float speed, std::string scene) {
    Image* fade = screenFade.get();
    if (!fade) {
        Engine::current()->LoadScene(scene);
        co_return;
    }
    fade->color.a = 0;
    fade->gameObject()->SetActive(true);
    while (true) {
        Image* f = screenFade.get();
        if (!f) co_return;
        // The test stands before the step, so the fully black picture gets a frame of its own
        // before loading begins.
        if (f->color.a >= 1) {
            Engine::current()->LoadScene(scene);
            co_return;
        }
        // Unscaled: the fade to black finishes whatever the time scale is.
        f->color.a = std::min(1.0f, f->color.a + speed * Time::unscaledDeltaTime());
        co_await NextFrame();
    }
}

void RaceUI::StartCountDown(float time) {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm || rm->_raceState != RaceState::StartingGrid) return;  // one start per race
    rm->BeginCountdown(time);
}

void RaceUI::PauseResume() {
    if (RaceManager* rm = RaceManager::instance.get()) rm->PauseRace();
}

void RaceUI::SwitchCamera() {
    if (PlayerCamera* cam = PlayerCamera::instance.get()) cam->SwitchCameras();
}

// The common way out of the race scene. `leaving_` is set first, so repeated taps start one fade
// and one load. The pause and a stopped clock are undone before the fade begins, because the time
// scale would otherwise remain at 0 when the next scene starts.
void RaceUI::Leave(const std::string& scene, int buildIndex) {
    if (leaving_) return;
    leaving_ = true;
    RaceManager* rm = RaceManager::instance.get();
    if (rm && rm->_raceState == RaceState::Paused) PauseResume();
    // Time stopped by something else (a paused replay): running again first, so the fade can finish.
    if (Time::timeScale() == 0) Time::SetTimeScale(1);
    // A volume of 0 is taken as muted for the pause or replay and set back to the player's stored
    // preference; any other volume is left alone.
    if (AudioListener::volume() == 0)
        AudioListener::SetVolume(Prefs::Get(PrefKeys::MasterVolume));
    const auto& list = Engine::current()->buildList();
    // A build index within the list wins, and otherwise the scene name is used. Restart passes -1
    // to get the name of the active scene.
    const std::string target =
        buildIndex >= 0 && static_cast<size_t>(buildIndex) < list.size() ? list[static_cast<size_t>(buildIndex)] : scene;
    // A start fade still running would take alpha off every frame before the way out adds it, so the fade
    // to black would never reach full and the next scene never load.
    StopRoutine(startFade_);
    // The way out fades at twice the speed of the way in.
    if (fadeOnExit && screenFade) StartRoutine(ScreenFadeIn(fadeSpeed * 2, target));
    else Engine::current()->LoadScene(target);
}

void RaceUI::Restart() { Leave(Engine::current()->activeScene().name, -1); }

// Exit and Next both lead to the menu and differ in the flag sent with leavingToMenu, which asks
// for the garage after Next.
void RaceUI::Exit() { LeaveToMenu(false); }

void RaceUI::Next() { LeaveToMenu(true); }

void RaceUI::LeaveToMenu(bool showGarage) {
    if (leaving_) return;  // a second tap: one way out, and the first tap's choice of garage stands
    Leave("", MenuBuildIndex(menuScene));
    if (RaceManager* rm = RaceManager::instance.get()) rm->events().leavingToMenu.Emit({showGarage});
}

}  // namespace Brumo
