#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/app/App.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Text.h"
#include "race/DataLoader.h"
#include "race/LapGhost.h"
#include "race/OpponentControl.h"
#include "race/PlayerData.h"
#include "race/ProgressTracker.h"
#include "race/RacePrefKeys.h"
#include "race/RacerVehicle.h"
#include "race/RaceEvents.h"
#include "race/RaceFigures.h"
#include "race/RaceMarkers.h"
#include "race/RaceReport.h"
#include "race/RacerNames.h"
#include "race/RacerSpawner.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackSelection.h"
#include "race/WaypointCircuit.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

RL_COMPONENT(RaceManager, "RaceManager");

namespace {
// Descendants of a container in hierarchy order, the container itself excluded.
std::vector<GameObject*> DescendantsOf(GameObject* container) {
    std::vector<GameObject*> out;
    if (!container) return out;
    std::vector<Transform*> all;
    container->transform()->Descendants(all);
    for (size_t k = 1; k < all.size(); ++k) out.push_back(all[k]->gameObject());
    return out;
}

std::vector<RaceManager::Joiner>& Joiners() {
    static std::vector<RaceManager::Joiner> joiners;
    return joiners;
}
}  // namespace

bool RaceManager::AddJoiner(Joiner join) {
    if (join && std::find(Joiners().begin(), Joiners().end(), join) == Joiners().end()) Joiners().push_back(join);
    return true;
}

// ---------------------------------------------------------------- pure rules

const char* RaceManager::RaceTypeName(RaceType t) {
    auto i = static_cast<size_t>(t);
    const auto& names = EnumNames<RaceType>::names;
    return i < names.size() ? names[i] : "Unknown";
}

std::string RaceManager::FormatTime(float t) {
    // A clock that ran below zero (a counting-down lap clock) reads 00:00:00, not "-02:-20:00".
    if (!(t > 0)) t = 0;
    t = std::min(t, 3.6e7f);  // keeps t * 100 inside the integer range
    int64_t minutes = static_cast<int64_t>(std::floor(t / 60.0f));
    int64_t seconds = static_cast<int64_t>(t) % 60;
    int64_t hundredths = static_cast<int64_t>(t * 100.0f) % 100;
    // "{0:00}:{1:00}:{2:00}", written by hand: every racer formats two clocks every frame.
    char buf[32];
    char* p = buf + sizeof buf;
    auto two = [&p](int64_t v) {
        *--p = static_cast<char>('0' + v % 10);
        *--p = static_cast<char>('0' + v / 10);
    };
    two(hundredths);
    *--p = ':';
    two(seconds);
    *--p = ':';
    do {
        *--p = static_cast<char>('0' + minutes % 10);
        minutes /= 10;
    } while (minutes > 0);
    if (p == buf + sizeof buf - 7) *--p = '0';  // at least two digits of minutes
    return std::string(p, buf + sizeof buf);
}

int RaceManager::SetValue(int val, int otherVal) {
    if (otherVal < val) return otherVal;
    return std::max(val, 1);
}

std::string RaceManager::UnlockName(const std::string& key) {
    constexpr std::string_view suffix = "Unlocked";
    if (key.size() > suffix.size() && key.ends_with(suffix)) return key.substr(0, key.size() - suffix.size());
    return key;
}

std::string RaceManager::ReplaceString(std::string value, const std::string& toRemove) {
    if (toRemove.empty()) return value;
    for (size_t at = value.find(toRemove); at != std::string::npos; at = value.find(toRemove, at))
        value.erase(at, toRemove.size());
    return value;
}

bool RaceManager::MissionPassed(int rank, int trackIndex) {
    if (rank < 1) return false;
    if (trackIndex >= 30) return rank == 1;
    if (trackIndex >= 20) return rank <= 2;
    return rank <= 3;
}

void RaceManager::ClampToGrid(RaceSetup& s, int spawnPoints, const RaceRules& rules) {
    s.totalRacers = SetValue(s.totalRacers, spawnPoints);
    s.playerStartRank = SetValue(s.playerStartRank, s.totalRacers);
    // Rules that follow the racers who really start (the lap-knockout laps) come after the grid's say.
    rules.FitToGrid(s);
    s.totalLaps = std::clamp(s.totalLaps, 1, 1000);
}

RaceManager::RaceSetup RaceManager::Setup() const {
    RaceSetup s;
    s.raceType = _raceType;
    s.totalRacers = totalRacers;
    s.totalLaps = totalLaps;
    s.playerStartRank = playerStartRank;
    s.timerType = timerType;
    s.enableReplay = enableReplay;
    s.showStartingGrid = showStartingGrid;
    s.timeLimit = timeLimit;
    s.eliminationTime = eliminationTime;
    return s;
}

void RaceManager::Apply(const RaceSetup& s) {
    totalRacers = s.totalRacers;
    totalLaps = s.totalLaps;
    playerStartRank = s.playerStartRank;
    timerType = s.timerType;
    enableReplay = s.enableReplay;
    showStartingGrid = s.showStartingGrid;
}

int RaceManager::CurrentTrackIndex() {
    TrackSelection* sel = TrackSelection::instance.get();
    return sel ? sel->trackIndex : 0;
}

// ---------------------------------------------------------------- set-up

RaceManager::RaceManager() : events_(std::make_unique<RaceEvents>()) {}
RaceManager::~RaceManager() = default;

const RaceRules& RaceManager::rules() const {
    // Made once the type is known; a type the data changes before the race starts gets its own rules.
    if (!rules_ || rulesType_ != _raceType) {
        rules_ = RaceRules::Make(_raceType);
        rulesType_ = _raceType;
    }
    return *rules_;
}

RaceRules& RaceManager::rules() { return const_cast<RaceRules&>(std::as_const(*this).rules()); }

float RaceManager::eliminationCounter() const { return rules().EliminationCountdown(); }

void RaceManager::Awake() {
    instance = this;
    for (Joiner join : Joiners())
        if (std::unique_ptr<Listener> l = join(*this)) joined_.push_back(std::move(l));
    if (!loadRacePreferences) return;
    DataLoader* loader = GetComponent<DataLoader>();
    if (!loader) {
        auto all = FindObjectsOfType<DataLoader>();
        if (!all.empty()) loader = all.front();
    }
    if (loader) loader->LoadRacePreferences();
    else Log::Warning("Add a DataLoader component to your scene to load race preferences!");
}

void RaceManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void RaceManager::Start() {
    RaceSetup s = Setup();
    askedRacers_ = s.totalRacers;
    askedLaps_ = s.totalLaps;
    // The race type is settled (the loader ran in Awake): this race's rules start their clocks here.
    rules().Configure(s);
    Apply(s);
    // The time trial's music waits for the start it makes itself; the sound manager comes later.

    ConfigureRouteNodes();
    // A headless race also reports how it went (lead changes, overtakes, respawns, time stuck).
    if (App::Options().headless && !GetComponent<RaceFigures>()) gameObject()->AddComponent<RaceFigures>();
    SpawnRacers();
    events().opened.Emit({});
    WriteReport();
}

void RaceManager::ConfigureRouteNodes() {
    std::vector<GameObject*> nodes = DescendantsOf(pathContainer.get());
    if (nodes.empty()) {
        Log::Error("The race route has no nodes: set pathContainer to the parent of the route nodes");
        return;
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
        GameObject* next = nodes[(k + 1) % nodes.size()];
        if (next != nodes[k]) nodes[k]->transform()->LookAt(next->transform()->position());
    }
    WaypointCircuit* circuit = pathContainer->GetComponent<WaypointCircuit>();
    if (!circuit) circuit = FindObjectOfType<WaypointCircuit>();
    if (!circuit || !circuit->HasRoute()) Log::Error("The race route has no WaypointCircuit with at least two waypoints");
}

void RaceManager::SpawnRacers() {
    const Template* player = playerCar ? playerCar.get() : nullptr;
    if (!player) {
        Log::Error("Please add a player vehicle!");
        FailWithoutPlayer("the race has no player vehicle");
        return;
    }

    const std::vector<Ref<GameObject>> grid = RacerSpawner::GridOf(spawnpointContainer.get());
    if (grid.empty()) {
        Log::Error("No spawn points: add the grid under the spawnpointContainer object");
        return;
    }

    RaceSetup s = Setup();
    ClampToGrid(s, static_cast<int>(grid.size()), rules());
    Apply(s);
    // When the grid or the race type decides otherwise than what was asked, say once what is used.
    if (s.totalRacers != askedRacers_ || s.totalLaps != askedLaps_)
        Log::Info("{} on {} spawn points: racing {} racers over {} laps ({} racers and {} laps were asked for)",
                  RaceTypeName(_raceType), grid.size(), s.totalRacers, s.totalLaps, askedRacers_, askedLaps_);

    Random& random = Random::Global();
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
        playerStartRank = RacerSpawner::DrawPlayerSlot(totalRacers, random);

    RacerSpawner spawner(std::move(opponentCars), _aiSpawnType, allowDuplicateRacers);
    spawner.FitTo(totalRacers - 1);
    GameObject* flyingStart = rules().FlyingStart() ? timeTrialStartPoint.get() : nullptr;
    if (rules().FlyingStart() && !flyingStart)
        Log::Warning("The track has no timeTrialStartPoint; the time trial starts from the grid behind the line");
    spawner.Spawn(grid, totalRacers, playerStartRank, *player, flyingStart, random, events().spawned, player_);
    // What the spawn used up and decided stays on the race, as the data keys have always read after it.
    opponentCars = spawner.opponents();
    _aiSpawnType = spawner.order();
    allowDuplicateRacers = spawner.allowDuplicates();

    if (!player_) {
        Log::Error("The player's vehicle \"{}\" could not be built; the race cannot start", player->path);
        FailWithoutPlayer("the player's vehicle could not be built");
        return;
    }
    if (RankManager* rk = RankManager::instance.get()) rk->RefreshRacerCount();
    SetRacerPreferences();

    if (showStartingGrid) {
        // The starting grid's start button calls Countdown; the camera shows the grid meanwhile.
        return;
    }
    BeginCountdown(countdownDelay);
}

void RaceManager::FailWithoutPlayer(const char* why) {
    // A race is never run without its player: a headless run stops at once with a failure and says why.
    if (!App::Options().headless) return;
    Engine::current()->report()["error"] = why;
    Engine::current()->RequestQuit(1);
}

void RaceManager::SetRacerPreferences() {
    std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
    if (opponentNamesList.empty()) RacerNames::Load(opponentNamesList);

    const std::string& scene = Engine::current()->activeScene().name;
    const float opponentMarker = RaceMarkers::OpponentSize(scene);
    const float playerMarker = RaceMarkers::PlayerSize(scene);

    Engine* e = Engine::current();
    for (Statistics* racer : racers) {
        GameObject* go = racer->gameObject();
        go->name = ReplaceString(go->name, "(Clone)");
        if (racer->IsPlayer()) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers) RaceMarkers::Place(playerPointer, playerMarker);
            continue;
        }
        // An empty (or used-up) name pool leaves the opponent its template's name.
        if (assignAiRacerNames) RacerNames::Draw(opponentNamesList, Random::Global(), racer->racerDetails.racerName);
        if (showRacerNames && racerName)
            if (const Template* t = racerName.get()) e->Instantiate(*t);
        if (showRacerPointers) RaceMarkers::Place(opponentPointer, opponentMarker);
        // The AI driver takes the race's difficulty.
        for (OpponentControl* ai : go->GetComponents<OpponentControl>()) ai->SetDifficultyIndex(aiDifficulty);
    }
}

// ---------------------------------------------------------------- the race

void RaceManager::SwitchRaceState(RaceState state) {
    const RaceState from = _raceState;
    _raceState = state;
    // Back from the replay, the finished player's car is held again.
    if (holdsPlayer_ && state != RaceState::Replay) HoldPlayer();
    if (from != state) events().stateChanged.Emit({from, state});
}

Routine RaceManager::Countdown(float delay) {
    // The time trial has no countdown: its flying start (race/rules/TimeTrialConfig) starts the race at
    // the line.
    if (rules().FlyingStart()) co_return;
    SwitchRaceState(RaceState::Racing);
    co_await WaitSeconds(delay);
    startCountdown_ = true;
    currentCountdownTime_ = countdownFrom + 1;
    while (startCountdown_) {
        countdownTimer -= Time::deltaTime();
        if (currentCountdownTime_ <= 0) {
            startCountdown_ = false;  // "GO!"
            StartRace();
            co_await WaitSeconds(1.0f);
            co_await NextFrame();
            co_return;
        }
        if (countdownTimer < 0.01f) {
            // From 2 down the new number is shown (and its sound played).
            const int before = currentCountdownTime_;
            currentCountdownTime_ -= 1;
            countdownTimer = 1;
            if (before >= 2) events().countdown.Emit({currentCountdownTime_});
        }
        co_await NextFrame();
    }
}

void RaceManager::StartRace() {
    Log::Info("race start?");
    for (Statistics* s : FindObjectsOfType<Statistics>()) {
        RacerVehicle::SetControllable(s->gameObject(), true);
        rules().RacerStarted(*this, *s);
    }
    raceStarted_ = true;
    events().started.Emit({});
}

void RaceManager::PauseRace() {
    if (raceCompleted_ || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        // Back to where the pause came from: a knocked-out player stays knocked out.
        SwitchRaceState(stateBeforePause_ == RaceState::KnockedOut ? RaceState::KnockedOut : RaceState::Racing);
        Time::SetTimeScale(1);
        AudioListener::SetVolume(Prefs::Get(PrefKeys::MasterVolume));
        events().pauseToggled.Emit({false});
        return;
    }
    stateBeforePause_ = _raceState;
    SwitchRaceState(RaceState::Paused);
    Time::SetTimeScale(0);
    AudioListener::SetVolume(0);
    events().pauseToggled.Emit({true});
}

void RaceManager::ResetTime() { Time::SetTimeScale(1); }

void RaceManager::ShowRaceInfo(const std::string& text, float seconds) {
    Log::Info("Race info: {}", text);
    events().message.Emit({text, seconds});
}

void RaceManager::Update() {
    if (raceStarted_) rules().Tick(*this, Time::deltaTime());
}

void RaceManager::HoldPlayer() {
    if (GameObject* p = player_.get()) RacerVehicle::Hold(p);
}

void RaceManager::FixedUpdate() {
    // Before the racers' vehicles poll their drivers (the racers are made after the manager).
    OpponentControl::CastAllSensors();
    if (GameObject* label = missionText.get()) {
        const char* text = missionPassed_ ? "Mission Pass!" : "Mission Failed!";
        if (Text* t = label->GetComponent<Text>()) t->text = text;
        if (TextMesh* t = label->GetComponent<TextMesh>()) t->text = text;
    }
}

void RaceManager::LateUpdate() {
    // Only a headless run prints the report, and it is built once, as the run ends.
    if (App::Options().headless) Engine::current()->WriteReportAtEnd(this, [this] { WriteReport(); });
    if (!quitRequested_ && App::Options().headless && RaceIsOver()) {
        // A headless race ends with the race: every racer finished or out, the results reached.
        quitRequested_ = true;
        Engine::current()->RequestQuit();
    }
}

bool RaceManager::RaceIsOver() const { return rules().HeadlessRunOver(*this); }

// ---------------------------------------------------------------- the end of the race

void RaceManager::EndRace(int rank) {
    if (raceCompleted_) {
        Log::Warning("EndRace called again after the race ended; the result stands as it was");
        return;
    }
    Log::Info("race end?");
    StartRoutine(EndRaceRoutine());
    raceCompleted_ = true;

    CalculateRaceRewards(rank);
    UnlocksGranted granted{UnlockName(payment_.vehicleUnlocked()), UnlockName(payment_.trackUnlocked())};

    const int track = CurrentTrackIndex();
    if (rank == 1) {
        // A counter near the integer limit stays there instead of wrapping negative.
        const int stored = Prefs::Get(PrefKeys::FirstPosCount);
        int count = Prefs::HasKey(PrefKeys::FirstPosCount) ? PlayerData::SaturatingAdd(std::max(stored, 0), 1) : 1;
        Prefs::Set(PrefKeys::FirstPosCount, count);
        if (count == 40) Log::Info("rank 1");
    }
    if (!MissionPassed(rank, track)) {
        Log::Info("not rank 1");
        missionPassed_ = false;
        holdsPlayer_ = true;
        HoldPlayer();
        if (!granted.vehicle.empty() || !granted.track.empty()) events().unlocked.Emit(granted);
        events().completed.Emit({rank, false, lastRewardCurrency()});
        return;
    }
    if (track >= Prefs::Get(PrefKeys::LevelLocking)) {
        // The next track of the career unlocks; a replayed older track unlocks nothing.
        int next = track + 1;
        if (TrackSelection* sel = TrackSelection::instance.get()) sel->trackIndex = next;
        Prefs::Set(PrefKeys::LevelLocking, next);
        if (granted.track.empty()) granted.track = "Track " + std::to_string(next + 1);
    }
    missionPassed_ = true;
    holdsPlayer_ = true;
    HoldPlayer();
    if (!granted.vehicle.empty() || !granted.track.empty()) events().unlocked.Emit(granted);
    events().completed.Emit({rank, true, lastRewardCurrency()});
}

Routine RaceManager::EndRaceRoutine() {
    co_await WaitSeconds(3.0f);
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
    if (!missionText) missionText = GameObject::Find("winLoseText");
}

void RaceManager::CalculateRaceRewards(int pos) { payment_.Pay(raceRewards, pos); }

void RaceManager::KnockoutRacer(Statistics* racer) {
    if (!racer) return;
    racer->knockedOut = true;
    const RacerKnockedOut::Why why = rules().KnockOutReason();
    const char* suffix = why == RacerKnockedOut::Why::Eliminated   ? " eliminated."
                         : why == RacerKnockedOut::Why::KnockedOut ? " knocked out."
                                                                   : " timed out.";
    if (racer->IsPlayer()) {
        SwitchRaceState(RaceState::KnockedOut);
        racer->AIMode();  // the AI drives the player's car on
    }
    if (showRaceInfoMessages) ShowRaceInfo(racer->racerDetails.racerName + suffix, 2.0f);
    ChangeLayer(racer->gameObject(), Layers::IgnoreCollision);
    if (RankManager* rk = RankManager::instance.get()) {
        if (racer->knockoutOrder == 0) {
            int order = 0;
            for (Statistics* s : FindObjectsOfType<Statistics>()) order = std::max(order, s->knockoutOrder);
            racer->knockoutOrder = order + 1;
        }
        rk->RefreshRacerCount();
    }
    events().knockedOut.Emit({racer, why});
}

Statistics* RaceManager::GetLastPlace() const {
    RankManager* rk = RankManager::instance.get();
    if (!rk) return nullptr;
    // The last of the racers still running: a racer who already finished is never knocked out.
    const int n = std::min<int>(rk->currentRacers, static_cast<int>(rk->racerRanks.size()));
    for (int k = n - 1; k >= 0; --k) {
        Statistics* s = rk->racerRanks[static_cast<size_t>(k)].stats.get();
        if (s && !s->knockedOut && !s->finishedRace) return s;
    }
    return nullptr;
}

void RaceManager::RespawnRacer(GameObject* racer, GameObject* node, float ignoreCollisionTime) {
    if (!raceStarted_ || !racer || !node) return;
    StartRoutine(Respawn(racer, node, ignoreCollisionTime));
}

Routine RaceManager::Respawn(Ref<GameObject> racer, Ref<GameObject> node, float ignoreCollisionTime) {
    if (!racer || !node) co_return;
    Log::Info("{} put back on the route at {}", racer->name, node->name);
    RacerVehicle::Halt(racer.get());
    RacerVehicle::Teleport(racer.get(), node->transform()->position() + Vec3{0, 0.1f, 0}, node->transform()->rotation());
    ChangeLayer(racer.get(), Layers::IgnoreCollision);
    events().respawned.Emit({racer.get()});
    co_await WaitSeconds(ignoreCollisionTime);
    if (racer) ChangeLayer(racer.get(), Layers::Default);
}

void RaceManager::CreateGhostVehicle(GameObject* racer) {
    LapGhost* recorder = racer ? racer->GetComponent<LapGhost>() : nullptr;
    if (!recorder) return;  // nothing to play: a copy would only be a racer standing at the origin
    if (GameObject* old = activeGhostCar_.get()) Destroy(old);
    // The copy's components wake as it is made, and some draw random numbers then (the AI driver does):
    // the race's own sequence is put back, so that the ghost changes nothing in the race.
    const Random before = Random::Global();
    GameObject* copy = Engine::current()->Instantiate(racer, Vec3{}, Quat::identity());
    Random::Global() = before;
    if (!copy) return;
    copy->name = "Ghost";
    copy->tag = "Untagged";
    activeGhostCar_ = copy;
    ChangeLayer(copy, Layers::IgnoreCollision);
    ChangeMaterial(copy);
    DisableRacerInput(copy);
    if (LapGhost* ghost = copy->GetComponent<LapGhost>()) ghost->StartGhost(*recorder);
}

void RaceManager::ChangeLayer(GameObject* racer, int layer) {
    if (!racer) return;
    // The root goes too: here a body's contacts follow the layer of the object carrying it, so a racer
    // whose root stayed on "Default" would go on colliding after a knock-out or a respawn.
    racer->SetLayer(layer);
    SetChildLayers(racer, layer);
}

void RaceManager::SetChildLayers(GameObject* racer, int layer) {
    for (Transform* child : racer->transform()->children()) {
        child->gameObject()->SetLayer(layer);
        SetChildLayers(child->gameObject(), layer);
    }
}

void RaceManager::ChangeMaterial(GameObject* racer) {
    if (!racer) return;
    for (MeshRenderer* r : racer->GetComponentsInChildren<MeshRenderer>(true)) {
        if (useGhostMaterial) {
            r->sharedMaterial = ghostMaterial;
            continue;
        }
        // The renderer's own copy is made see-through, so that a shared body material stays as it is.
        Material m = r->GetMaterial();
        m.shader = ghostShader.empty() ? "Transparent/Diffuse" : ghostShader;
        m.color.a = ghostAlpha;
        r->material = m;
        r->sharedMaterial.clear();
    }
}

void RaceManager::DisableRacerInput(GameObject* racer) {
    if (!racer) return;
    RacerVehicle::DisableInput(racer);
    if (Statistics* s = racer->GetComponent<Statistics>())
        if (!s->finishedRace) s->finishedRace = true;
}

void RaceManager::AutoStartReplay() {
    // The replay (replay/ReplayManager) answers when it recorded anything; without one nothing happens.
    events().autoReplay.Emit({});
}

// ---------------------------------------------------------------- the headless report

void RaceManager::WriteReport() {
    Engine* e = Engine::current();
    RaceReport::Write(*this, e->report());
    if (App::Options().headless) RaceReport::UpdateCurrencyAtEnd(*e);
}

}  // namespace Brumo
