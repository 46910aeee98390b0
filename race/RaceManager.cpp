#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ads/AdManager.h"
#include "platform/app/App.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Text.h"
#include "race/DataLoader.h"
#include "race/PlayerData.h"
#include "race/ProgressTracker.h"
#include "race/RacePrefKeys.h"
#include "race/RacerVehicle.h"
#include "race/RaceEvents.h"
#include "race/RaceFigures.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackSelection.h"
#include "race/WaypointCircuit.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

RL_COMPONENT(RaceManager, "RaceManager");

namespace {
Orvel::AdManager* Ads() { return Orvel::AdManager::Instance(); }

// Descendants of a container in hierarchy order, the container itself excluded.
std::vector<GameObject*> DescendantsOf(GameObject* container) {
    std::vector<GameObject*> out;
    if (!container) return out;
    std::vector<Transform*> all;
    container->transform()->Descendants(all);
    for (size_t k = 1; k < all.size(); ++k) out.push_back(all[k]->gameObject());
    return out;
}

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }
}  // namespace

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

void RaceManager::ConfigureForRaceType(RaceSetup& s) { RaceRules::For(s.raceType).Configure(s); }

void RaceManager::ClampToGrid(RaceSetup& s, int spawnPoints) {
    s.totalRacers = SetValue(s.totalRacers, spawnPoints);
    s.playerStartRank = SetValue(s.playerStartRank, s.totalRacers);
    // Rules that follow the racers who really start (the lap-knockout laps) come after the grid's say.
    RaceRules::For(s.raceType).FitToGrid(s);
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
    s.eliminationCounter = eliminationCounter;
    return s;
}

void RaceManager::Apply(const RaceSetup& s) {
    totalRacers = s.totalRacers;
    totalLaps = s.totalLaps;
    playerStartRank = s.playerStartRank;
    timerType = s.timerType;
    enableReplay = s.enableReplay;
    showStartingGrid = s.showStartingGrid;
    eliminationCounter = s.eliminationCounter;
}

int RaceManager::CurrentTrackIndex() {
    TrackSelection* sel = TrackSelection::instance.get();
    return sel ? sel->trackIndex : 0;
}

// ---------------------------------------------------------------- set-up

RaceManager::RaceManager() : events_(std::make_unique<RaceEvents>()) {}
RaceManager::~RaceManager() = default;

const RaceRules& RaceManager::rules() const { return RaceRules::For(_raceType); }

void RaceManager::Awake() {
    instance = this;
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
    ConfigureForRaceType(s);
    Apply(s);
    // The time trial's music waits for the start it makes itself; the sound manager comes later.

    ConfigureRouteNodes();
    // A headless race also reports how it went (lead changes, overtakes, respawns, time stuck).
    if (App::Options().headless && !GetComponent<RaceFigures>()) gameObject()->AddComponent<RaceFigures>();
    SpawnRacers();
    if (Orvel::AdManager* ads = Ads()) {
        ads->HideAdmobBannerRectangle();
        ads->RequestInterstitial();
        ads->ShowBanner();
    }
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
    if (circuit && circuit->HasRoute()) raceDistance = circuit->distances.back();
    else Log::Error("The race route has no WaypointCircuit with at least two waypoints");
}

void RaceManager::SpawnRacers() {
    const Template* player = playerCar ? playerCar.get() : nullptr;
    if (!player) {
        Log::Error("Please add a player vehicle!");
        FailWithoutPlayer("the race has no player vehicle");
        return;
    }

    spawnpoints.clear();
    for (GameObject* p : DescendantsOf(spawnpointContainer.get())) spawnpoints.emplace_back(p);
    if (spawnpoints.empty()) {
        Log::Error("No spawn points: add the grid under the spawnpointContainer object");
        return;
    }

    RaceSetup s = Setup();
    ClampToGrid(s, static_cast<int>(spawnpoints.size()));
    Apply(s);
    // When the grid or the race type decides otherwise than what was asked, say once what is used.
    if (s.totalRacers != askedRacers_ || s.totalLaps != askedLaps_)
        Log::Info("{} on {} spawn points: racing {} racers over {} laps ({} racers and {} laps were asked for)",
                  RaceTypeName(_raceType), spawnpoints.size(), s.totalRacers, s.totalLaps, askedRacers_, askedLaps_);

    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
        playerStartRank = Random::Global().Range(1, totalRacers);  // the last slot is never drawn

    if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    Engine* e = Engine::current();
    const size_t playerSlot = static_cast<size_t>(playerStartRank - 1);
    for (size_t k = 0; k < static_cast<size_t>(totalRacers); ++k) {
        GameObject* point = spawnpoints[k].get();
        if (!point) continue;
        const Vec3 pos = point->transform()->position();
        const Quat rot = point->transform()->rotation();
        if (k != playerSlot && !opponentCars.empty()) {
            size_t pick = 0;
            if (_aiSpawnType == AISpawnType::Randomized)
                pick = static_cast<size_t>(Random::Global().Range(0, static_cast<int>(opponentCars.size())));
            TemplateRef chosen = opponentCars[pick];
            if (_aiSpawnType == AISpawnType::Order || !allowDuplicateRacers)
                opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(pick));
            if (const Template* t = chosen.get())
                if (GameObject* go = e->Instantiate(*t, pos, rot)) events().spawned.Emit({go, false});
        } else if (k == playerSlot) {
            GameObject* start = rules().FlyingStart() ? timeTrialStartPoint.get() : nullptr;
            GameObject* go = start ? e->Instantiate(*player, start->transform()->position(), start->transform()->rotation())
                                   : e->Instantiate(*player, pos, rot);
            // The player is the racer tagged "Player"; a vehicle template without the tag would leave the
            // race without a player and never end it. It drives with the player's devices.
            if (go) {
                go->tag = "Player";
                RacerVehicle::UsePlayerInput(go);
                player_ = go;
                events().spawned.Emit({go, true});
            }
            // The time trial's flying start, its ghost recorder and drift scoring are added here once
            // they exist.
        }
    }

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

void RaceManager::LoadRacerNames() {
    std::optional<std::string> text = Resources::Exists("text/RacerNames.txt") ? Resources::LoadText("RacerNames")
                                                                                 : std::nullopt;
    if (!text) {
        Log::Info("Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources folder.");
        return;
    }
    opponentNames = *text;
    std::istringstream nameReader(opponentNames);
    std::string line;
    size_t number = 0;
    while (std::getline(nameReader, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (opponentNamesList.size() < number) opponentNamesList.push_back(line);
    }
}

void RaceManager::SetRacerPreferences() {
    std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
    if (opponentNamesList.empty()) LoadRacerNames();

    const std::string& scene = Engine::current()->activeScene().name;
    float size = 150;
    if (scene.find("GL") != std::string::npos || scene.find("gl") != std::string::npos) size = 250;
    else if (scene.find("MC") != std::string::npos || scene.find("mc") != std::string::npos) size = 300;

    Engine* e = Engine::current();
    for (Statistics* racer : racers) {
        GameObject* go = racer->gameObject();
        go->name = ReplaceString(go->name, "(Clone)");
        if (racer->IsPlayer()) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers && playerPointer)
                if (const Template* t = playerPointer.get())
                    if (GameObject* marker = e->Instantiate(*t))
                        marker->transform()->SetLocalScale({size + 30, 0.1f, size + 30});
            continue;
        }
        // An empty (or used-up) name pool leaves the opponent its template's name.
        if (assignAiRacerNames && !opponentNamesList.empty()) {
            int i = Random::Global().Range(0, static_cast<int>(opponentNamesList.size()));
            racer->racerDetails.racerName = opponentNamesList[static_cast<size_t>(i)];
            opponentNamesList.erase(opponentNamesList.begin() + i);
        }
        if (showRacerNames && racerName)
            if (const Template* t = racerName.get()) e->Instantiate(*t);
        if (showRacerPointers && opponentPointer)
            if (const Template* t = opponentPointer.get())
                if (GameObject* marker = e->Instantiate(*t)) marker->transform()->SetLocalScale({size, 0.1f, size});
        // The AI driver takes the race's difficulty through its "SetDifficulty" operation, when it has one.
        for (auto& c : go->components())
            if (const ComponentType* type = c->type())
                if (const Method* m = type->FindMethod("SetDifficulty")) (*m)(*c, CallArg{static_cast<int>(aiDifficulty)});
    }
}

// ---------------------------------------------------------------- the race

void RaceManager::SwitchRaceState(RaceState state) {
    const RaceState from = _raceState;
    _raceState = state;
    // Back from the replay, the finished player's car is held again.
    if (brakeBool && state != RaceState::Replay) HoldPlayer();
    if (from != state) events().stateChanged.Emit({from, state});
}

Routine RaceManager::Countdown(float delay) {
    if (rules().FlyingStart()) {
        // The time trial makes its own flying start. Until that exists it starts at once, with no numbers.
        SwitchRaceState(RaceState::Racing);
        StartRace();
        co_return;
    }
    SwitchRaceState(RaceState::Racing);
    co_await WaitSeconds(delay);
    startCountdown = true;
    currentCountdownTime = countdownFrom + 1;
    while (startCountdown) {
        countdownTimer -= Time::deltaTime();
        if (currentCountdownTime <= 0) {
            startCountdown = false;  // "GO!"
            StartRace();
            co_await WaitSeconds(1.0f);
            co_await NextFrame();
            co_return;
        }
        if (countdownTimer < 0.01f) {
            // From 2 down the new number is shown (and its sound played).
            const int before = currentCountdownTime;
            currentCountdownTime -= 1;
            countdownTimer = 1;
            if (before >= 2) events().countdown.Emit({currentCountdownTime});
        }
        co_await NextFrame();
    }
}

void RaceManager::StartRace() {
    Log::Info("race start?");
    raceStartBool = true;
    for (Statistics* s : FindObjectsOfType<Statistics>()) {
        RacerVehicle::SetControllable(s->gameObject(), true);
        rules().RacerStarted(*this, *s);
    }
    raceStarted = true;
    events().started.Emit({});
}

void RaceManager::PauseRace() {
    if (raceCompleted || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        // Back to where the pause came from: a knocked-out player stays knocked out.
        SwitchRaceState(stateBeforePause_ == RaceState::KnockedOut ? RaceState::KnockedOut : RaceState::Racing);
        Time::SetTimeScale(1);
        AudioListener::SetVolume(Prefs::Get(PrefKeys::MasterVolume));
        if (Orvel::AdManager* ads = Ads()) ads->HideAdmobBannerRectangle();
        return;
    }
    stateBeforePause_ = _raceState;
    SwitchRaceState(RaceState::Paused);
    Time::SetTimeScale(0);
    AudioListener::SetVolume(0);
    if (Orvel::AdManager* ads = Ads()) {
        ads->ExecuteSequence_Interstitial(0);
        ads->ShowAdmobBannerRectangle();
    }
}

void RaceManager::ResetTime() { Time::SetTimeScale(1); }

void RaceManager::ShowRaceInfo(const std::string& text, float seconds) {
    Log::Info("Race info: {}", text);
    events().message.Emit({text, seconds});
}

void RaceManager::Update() {
    if (raceStarted) rules().Tick(*this, Time::deltaTime());
}

void RaceManager::HoldPlayer() {
    // `car` is the player's racer, not merely the first car of the scene.
    if (!car) car = GameObject::FindWithTag("Player");
    if (GameObject* player = car.get()) RacerVehicle::Hold(player);
}

void RaceManager::FixedUpdate() {
    if (GameObject* label = missionText.get()) {
        const char* text = MissionBool ? "Mission Pass!" : "Mission Failed!";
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
    if (raceCompleted) {
        Log::Warning("EndRace called again after the race ended; the result stands as it was");
        return;
    }
    Log::Info("race end?");
    raceStartBool = false;
    StartRoutine(EndRaceRoutine());
    raceCompleted = true;

    CalculateRaceRewards(rank);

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
        MissionBool = false;
        brakeBool = true;
        HoldPlayer();
        events().completed.Emit({rank, false, lastRewardCurrency});
        return;
    }
    if (track >= Prefs::Get(PrefKeys::LevelLocking)) {
        // The next track of the career unlocks; a replayed older track unlocks nothing.
        int next = track + 1;
        if (TrackSelection* sel = TrackSelection::instance.get()) sel->trackIndex = next;
        Prefs::Set(PrefKeys::LevelLocking, next);
    }
    MissionBool = true;
    brakeBool = true;
    HoldPlayer();
    events().completed.Emit({rank, true, lastRewardCurrency});
}

Routine RaceManager::EndRaceRoutine() {
    co_await WaitSeconds(3.0f);
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
    if (!missionText) missionText = GameObject::Find("winLoseText");
}

void RaceManager::CalculateRaceRewards(int pos) {
    if (pos < 1) {
        Log::Error("No race reward for position {}: positions start at 1", pos);
        return;
    }
    if (rewardsPaid_) {
        Log::Warning("Race rewards were already paid for this race");
        return;
    }
    rewardsPaid_ = true;
    if (raceRewards.size() < static_cast<size_t>(pos)) return;
    const RaceRewards& r = raceRewards[static_cast<size_t>(pos - 1)];
    if (r.currency > 0) {
        PlayerData::AddCurrency(r.currency, true);
        lastRewardCurrency = r.currency;
        Log::Info("Reward Currency : {}", r.currency);
    }
    if (!r.vehicleUnlock.empty() && !Prefs::HasKey(r.vehicleUnlock)) {
        Prefs::SetInt(r.vehicleUnlock, 1);
        Log::Info("Reward Vehicle : {}", r.vehicleUnlock);
    }
    if (!r.trackUnlock.empty() && !Prefs::HasKey(r.trackUnlock)) {
        Prefs::SetInt(r.trackUnlock, 1);
        Log::Info("Reward Track : {}", r.trackUnlock);
    }
}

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
    ChangeLayer(racer->gameObject(), "IgnoreCollision");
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

void RaceManager::AllOpponentsEliminated() {
    for (size_t k = 0; k < eliminationList.size();) {
        Statistics* s = eliminationList[k].get();
        if (!s || s->knockedOut) {
            eliminationList.erase(eliminationList.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            ++k;
        }
        if (eliminationList.size() == 1) {
            // The last racer left wins. For the player that ends the race; an opponent who outlasts a
            // knocked-out player finishes too, so that the race has a winner.
            if (Statistics* last = eliminationList[0].get()) last->FinishRace();
            return;
        }
    }
}

void RaceManager::RespawnRacer(GameObject* racer, GameObject* node, float ignoreCollisionTime) {
    if (!raceStarted || !racer || !node) return;
    StartRoutine(Respawn(racer, node, ignoreCollisionTime));
}

Routine RaceManager::Respawn(Ref<GameObject> racer, Ref<GameObject> node, float ignoreCollisionTime) {
    if (!racer || !node) co_return;
    Log::Info("{} put back on the route at {}", racer->name, node->name);
    RacerVehicle::Halt(racer.get());
    RacerVehicle::Teleport(racer.get(), node->transform()->position() + Vec3{0, 0.1f, 0}, node->transform()->rotation());
    ChangeLayer(racer.get(), "IgnoreCollision");
    events().respawned.Emit({racer.get()});
    co_await WaitSeconds(ignoreCollisionTime);
    if (racer) ChangeLayer(racer.get(), "Default");
}

void RaceManager::CreateGhostVehicle(GameObject* racer) {
    if (!racer) return;
    if (GameObject* old = activeGhostCar.get()) Destroy(old);
    GameObject* copy = Engine::current()->Instantiate(racer, Vec3{}, Quat::identity());
    if (!copy) return;
    copy->name = "Ghost";
    copy->tag = "Untagged";
    activeGhostCar = copy;
    ChangeLayer(copy, "IgnoreCollision");
    ChangeMaterial(copy);
    DisableRacerInput(copy);
    // The ghost recorder on the copy starts its playback here once the ghost exists.
}

void RaceManager::ChangeLayer(GameObject* racer, const std::string& layerName) {
    if (!racer) return;
    int layer = Layers::NameToLayer(layerName);
    if (layer < 0) {
        Log::Error("Unknown layer \"{}\"", layerName);
        return;
    }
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
    // The replay manager holds the recorded frames; without one there is nothing to play.
}

// ---------------------------------------------------------------- the headless report

void RaceManager::WriteReport() {
    nlohmann::json& rep = Engine::current()->report();
    rep["race_type"] = RaceTypeName(_raceType);
    rep["laps"] = totalLaps;

    std::vector<Statistics*> order;
    if (RankManager* rk = RankManager::instance.get()) {
        for (const RankManager::Ranker& r : rk->racerRanks)
            if (Statistics* s = r.stats.get()) order.push_back(s);
    } else {
        order = FindObjectsOfType<Statistics>();
    }
    const RaceFigures* figures = GetComponent<RaceFigures>();
    nlohmann::json racers = nlohmann::json::array();
    for (size_t k = 0; k < order.size(); ++k) {
        Statistics* s = order[k];
        nlohmann::json r;
        r["name"] = s->racerDetails.racerName;
        r["vehicle"] = s->racerDetails.vehicleName;
        r["player"] = s->IsPlayer();
        // The position the race gave the racer: its place at the finish, else its ranking slot as the race
        // type counts it (a drift race by medal tier).
        r["position"] = s->finishedRace && s->rank > 0 ? s->rank : rules().PositionForSlot(static_cast<int>(k), *this);
        r["laps_completed"] = s->LapsCompleted();
        r["best_lap"] = s->bestLapCounter > 0 ? nlohmann::json(Round3(s->bestLapCounter)) : nlohmann::json();
        r["total_time"] = Round3(s->totalTimeCounter);
        r["finished"] = s->finishedRace;
        r["knocked_out"] = s->knockedOut;
        if (figures) figures->WriteRacer(s, r);
        racers.push_back(std::move(r));
    }
    rep["racers"] = std::move(racers);
    if (figures) figures->WriteRace(rep);
    // A time trial has no end; a headless one stops once the player drove the race's laps.
    if (rules().EndlessLaps()) rep["stopped_after_laps"] = totalLaps;
    rep["player"] = {{"mission_passed", MissionBool},
                     {"reward", lastRewardCurrency},
                     {"currency", PlayerData::Currency()}};
}

}  // namespace Brumo
