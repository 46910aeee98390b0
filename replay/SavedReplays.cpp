/*
 * Writes a race to a replay file, and plays or verifies such a file by running its race again. The
 * command-line hook reads the file, sets the race up from its header and leaves it in
 * ReplayFilePlayer::pending; when a race opens, the joiner gives it a recorder, and a player too
 * if a file is pending. Both wait for the race's started event and then count physics steps,
 * sample 0 falling before the first step of the race. The recorder turns the later samples into
 * poses and controls, while the player feeds controls one index ahead of the poses it compares.
 */
#include "replay/SavedReplays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "race/RaceCommandLine.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "race/RacerVehicle.h"
#include "race/Statistics.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(ReplayFileRecorder, "ReplayFileRecorder");
RL_COMPONENT(ReplayFilePlayer, "ReplayFilePlayer");
RL_COMPONENT(StoredControlsDriver, "StoredControlsDriver");

namespace {

constexpr const char* kVehicleFolder = "PlayerVehicles/";

// A racer's vehicle as the header names it: the player's template path, else the opponent's object name
// (its template's name), with anything that is not a name character made '_'.
std::string VehicleName(const RaceManager& race, const Statistics& s) {
    std::string name = s.IsPlayer() && race.playerCar ? race.playerCar.path : s.gameObject()->name;
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/';
        if (!plain) c = '_';
    }
    if (name.empty()) name = "vehicle";
    // Cuts by bytes, which cannot split a character because the loop above leaves only ASCII. The
    // recorder and the player both build their names here, so a changed or shortened name still
    // compares equal.
    return name.substr(0, ReplayFile::kMaxNameBytes);
}

// The racers in the order the race found them, which is the same in every run of the same race.
std::vector<Statistics*> Racers() { return FindObjectsOfType<Statistics>(); }

ReplayPose PoseOf(GameObject* go) {
    Transform* t = go->transform();
    return {t->position(), t->rotation()};
}

// Registered during static initialisation. The joiner returns no listener because the components
// subscribe to the race's events themselves in Start().
[[maybe_unused]] const bool joined = RaceManager::AddJoiner([](RaceManager& race) -> std::unique_ptr<RaceManager::Listener> {
    GameObject* go = race.gameObject();
    if (!go->GetComponent<ReplayFileRecorder>()) go->AddComponent<ReplayFileRecorder>();
    if (ReplayFilePlayer::pending && !go->GetComponent<ReplayFilePlayer>()) go->AddComponent<ReplayFilePlayer>();
    return nullptr;
});

const char* DifficultyName(int32_t d) {
    switch (d) {
        case 1: return "Easy";
        case 2: return "Medium";
        case 3: return "Hard";
        default: return "Custom";
    }
}

// --replay FILE / --verify-replay FILE: the race of the file, set up as the menu would, and the file's
// player waiting for it. --save-replay FILE is read when the race scene ends.
int ApplyReplayOptions(Engine& engine, AppOptions& o) {
    const auto play = o.extra.find("replay");
    const auto check = o.extra.find("verify-replay");
    if (play == o.extra.end() && check == o.extra.end()) return 0;
    if (play != o.extra.end() && check != o.extra.end()) {
        std::fprintf(stderr, "rampline: --replay and --verify-replay cannot be used together\n");
        return 2;
    }
    for (const char* taken : {"race", "laps", "opponents", "difficulty", "autopilot-level", "save-replay"})
        if (o.extra.count(taken)) {
            std::fprintf(stderr, "rampline: --%s cannot be used with a replay: the replay file holds its race\n", taken);
            return 2;
        }
    if (!o.scene.empty()) {
        std::fprintf(stderr, "rampline: --scene cannot be used with a replay: the replay file names its track\n");
        return 2;
    }
    const bool verify = check != o.extra.end();
    const std::string path = verify ? check->second : play->second;
    SavedReplay r;
    std::string error;
    if (!ReplayFile::Read(path, r, &error)) {
        std::fprintf(stderr, "rampline: %s\n", error.c_str());
        return 2;
    }
    if (App::SceneIndex(engine.buildList(), r.track) < 0) {
        std::fprintf(stderr, "rampline: %s: track \"%s\" is not installed (see --list-scenes)\n", path.c_str(), r.track.c_str());
        return 2;
    }
    const SavedRacer* player = nullptr;
    for (const SavedRacer& racer : r.racers)
        if (racer.player) player = &racer;
    if (!player || !player->controlsStored) {
        std::fprintf(stderr, "rampline: %s: the file has no player whose controls it stores\n", path.c_str());
        return 2;
    }
    // Up to here the file and the options were only checked, so a refused replay leaves the
    // options, the seed and the preferences as they were.
    if (verify && !o.headless) o.headless = true;  // a verification draws nothing
    o.scene = r.track;
    o.seed = r.seed;
    engine.random.Seed(r.seed);
    o.autoplay = player->aiDriven;
    // The file holds the step in whole microseconds: 20000 becomes 0.02 s.
    engine.fixedDeltaTime = static_cast<float>(r.stepMicroseconds) / 1e6f;
    Prefs::Set(PrefKeys::RaceType, std::string(RaceManager::RaceTypeName(r.raceType)));
    Prefs::Set(PrefKeys::Laps, r.laps);
    Prefs::Set(PrefKeys::Opponents, r.opponents);
    Prefs::Set(PrefKeys::AiDifficulty, std::string(DifficultyName(r.difficulty)));
    o.extra["autopilot-level"] = DifficultyName(r.autopilotLevel);  // the player's autopilot drives as it did
    // rfind at position 0 tests for a prefix: "PlayerVehicles/Buggy" selects "Buggy", and a name
    // outside that folder leaves the preference alone.
    if (player->vehicle.rfind(kVehicleFolder, 0) == 0) Prefs::Set(PrefKeys::PlayerVehicle, player->vehicle.substr(std::char_traits<char>::length(kVehicleFolder)));
    // A headless run with neither limit set gets an upper bound; a verification that reaches its
    // last step or a difference asks to quit by itself.
    if (o.headless && o.seconds < 0 && o.frames < 0) o.seconds = 3600;
    // Comes last because the lines above still read r, whose strings and racers are moved away
    // here.
    ReplayFilePlayer::pending = std::move(r);
    ReplayFilePlayer::pendingPath = path;
    ReplayFilePlayer::pendingVerify = verify;
    return 0;
}

[[maybe_unused]] const bool registered = [] {
    App::AddGameOption("save-replay", "FILE  a race run: write the race to a replay file at its end");
    App::AddGameOption("replay", "FILE  play a replay file: its race again, the player driven as recorded");
    App::AddGameOption("verify-replay", "FILE  re-run a replay file headless: exit 0 when every pose matches, 1 at the first that differs");
    App::SetBeforeRun(ApplyReplayOptions);
    return true;
}();

}  // namespace

// ---------------------------------------------------------------- the controls of a file

void StoredControlsDriver::Drive(const Vehicle& vehicle, VehicleControls& controls) {
    // The inner driver runs first so that the stored controls overwrite its result; the other way
    // round it would overwrite them. With nothing stored its own controls stand, so it takes over
    // at the end of the file. The test against this prevents endless recursion.
    if (Driver* d = inner.get(); d && d != this && d->isActiveAndEnabled()) d->Drive(vehicle, controls);
    if (stored) controls = *stored;
}

// ---------------------------------------------------------------- recording

void ReplayFileRecorder::Awake() { instance = this; }

void ReplayFileRecorder::OnDestroy() {
    const auto& extra = App::Options().extra;
    const auto it = extra.find("save-replay");
    // The count includes the sample before the first step, so more than 1 means at least one step
    // is held. A run that is itself playing a file does not save.
    if (it != extra.end() && samples_ > 1 && !ReplayFilePlayer::pending) {
        std::string error;
        if (Save(it->second, &error)) Log::Info("Replay saved to {} ({} steps)", it->second, steps());
        else std::fprintf(stderr, "rampline: %s\n", error.c_str());
    }
    // Clears the pointer only if it is still this one, so a recorder that has since taken its
    // place stays published.
    if (instance.get() == this) instance = nullptr;
}

void ReplayFileRecorder::Start() {
    RaceManager* race = RaceManager::instance.get();
    if (!race) return;
    startedSub_ = race->events().started.Subscribe(this, [this](const RaceStarted&) { Begin(); });
}

void ReplayFileRecorder::Begin() {
    RaceManager* race = RaceManager::instance.get();
    // A started event during a recording is ignored, since going on would discard the steps held
    // so far.
    if (!race || recording_) return;
    header_ = SavedReplay{};
    header_.track = Engine::current()->activeScene().name;
    header_.raceType = race->_raceType;
    header_.laps = std::clamp(race->totalLaps, 1, 1000);
    // The player is not an opponent: 8 racers are stored as 7.
    header_.opponents = std::clamp(race->totalRacers - 1, 0, 99);
    header_.difficulty = std::clamp(race->aiDifficulty, 0, 3);
    header_.autopilotLevel = AutopilotLevel();
    header_.seed = App::Options().seed;
    // Rounded because the float nearest to 0.02 lies slightly below it: a plain cast would give
    // 19999, where rounding gives 20000, which ApplyReplayOptions turns back into the same float.
    header_.stepMicroseconds = static_cast<int32_t>(std::lround(Time::fixedDeltaTime() * 1e6));
    tracks_.clear();
    for (Statistics* s : Racers()) {
        if (static_cast<int32_t>(tracks_.size()) >= ReplayFile::kMaxRacers) break;
        Track t;
        t.racer = s->gameObject();
        t.vehicle = RacerVehicle::VehicleOf(s->gameObject());
        t.saved.vehicle = VehicleName(*race, *s);
        t.saved.gridSlot = static_cast<int32_t>(tracks_.size()) + 1;
        t.saved.player = s->IsPlayer();
        // Every opponent, and the player under --autoplay, is driven by the AI's brain; only a player who
        // drives needs the controls kept to race the same race again.
        t.saved.aiDriven = !t.saved.player || App::Options().autoplay;
        // Kept for the player even under autoplay, since ApplyReplayOptions refuses a file whose
        // player has no stored controls.
        t.saved.controlsStored = t.saved.player;
        tracks_.push_back(std::move(t));
    }
    const int64_t racers = std::max<int64_t>(1, static_cast<int64_t>(tracks_.size()));
    // The file's total of racer steps is shared among the racers, so 4 racers get at most a
    // quarter of it each, and no more than the limit per racer. The extra 1 is for sample 0, which
    // stores nothing: a limit of 3 steps gives 4 samples.
    maxSamples_ = static_cast<int32_t>(std::min<int64_t>(ReplayFile::kMaxStepsPerRacer, ReplayFile::kMaxRacerSteps / racers)) + 1;
    samples_ = 0;
    recording_ = !tracks_.empty();
}

void ReplayFileRecorder::FixedUpdate() {
    if (!recording_) return;
    if (samples_ >= maxSamples_) {
        // Stops the sampling but keeps the tracks, so the steps up to the limit can still be
        // saved.
        recording_ = false;
        Log::Warning("Replay file: the race reached the longest replay a file holds ({} steps); the rest is not saved",
                     maxSamples_ - 1);
        return;
    }
    // Sample 0 holds the step before "GO!": nothing of the race yet.
    if (samples_++ == 0) return;
    for (Track& t : tracks_) {
        GameObject* go = t.racer.get();
        // A racer whose object is gone repeats its last pose, or gets a default one if it has
        // none. Each track thus grows by one pose per sample, and an index means the same step for
        // all racers.
        const ReplayPose pose = go ? PoseOf(go) : (t.saved.poses.empty() ? ReplayPose{{}, Quat::identity()} : t.saved.poses.back());
        t.saved.poses.push_back(pose);
        // Pushed together with the pose, even when the vehicle is gone, so that controls and poses
        // share their indices.
        if (t.saved.controlsStored) t.saved.controls.push_back(t.vehicle ? t.vehicle->controls() : VehicleControls{});
    }
}

// Copies the header and the tracks without changing them, so it can be called in mid-race while
// the recording goes on.
bool ReplayFileRecorder::Snapshot(SavedReplay& out, std::string& error) const {
    if (samples_ <= 1 || tracks_.empty()) {
        error = "the race has not started: nothing to save";
        return false;
    }
    out = header_;
    out.racers.clear();
    for (const Track& t : tracks_) out.racers.push_back(t.saved);
    return true;
}

bool ReplayFileRecorder::Save(const std::string& path, std::string* error) const {
    SavedReplay r;
    std::string why;
    // A failed snapshot returns before ReplayFile::Write is called, so nothing is written to the
    // path.
    if (!Snapshot(r, why)) {
        why = fmt::format("{}: replay not saved: {}", path, why);
        Log::Error(why);
        if (error) *error = why;
        return false;
    }
    return ReplayFile::Write(path, r, error);
}

std::string ReplayFileRecorder::SaveReplayToDataFolder() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(Prefs::DefaultPath(App::Options().dataDir)).parent_path() / "replays";
    fs::create_directories(folder, ec);
    const std::string track = Engine::current()->activeScene().name;
    // Takes the lowest number not in use: with 1 and 3 present the next file is 2. A failed save
    // ends the search instead of trying further numbers.
    for (int n = 1; n < 10000; ++n) {
        const fs::path p = folder / fmt::format("{}-{}.rlreplay", track, n);
        if (fs::exists(p, ec)) continue;
        if (!Save(p.string())) return "";
        Log::Info("Replay saved to {}", p.string());
        return p.string();
    }
    Log::Error("{}: replay not saved: no free file name", folder.string());
    return "";
}

// ---------------------------------------------------------------- playing a file

void ReplayFilePlayer::Awake() {
    instance = this;
    // Copies the file and leaves pending set, because the recorder tests it in OnDestroy to decide
    // whether to save.
    if (pending) {
        replay = *pending;
        path = pendingPath;
        verify = pendingVerify;
    }
}

void ReplayFilePlayer::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void ReplayFilePlayer::Start() {
    RaceManager* race = RaceManager::instance.get();
    if (!race) return;
    startedSub_ = race->events().started.Subscribe(this, [this](const RaceStarted&) { Begin(); });
}

// Ends the run with exit code 1, when watching as well as when verifying. Setting done_ makes
// FixedUpdate return at once if more steps run before the quit takes effect.
void ReplayFilePlayer::Fail(const std::string& why) {
    done_ = true;
    const std::string message = fmt::format("{}: {}", path, why);
    std::printf("%s\n", message.c_str());
    Log::Error(message);
    nlohmann::json& rep = Engine::current()->report();
    rep["replay"] = {{"file", path}, {"verified", false}, {"message", message}};
    Engine::current()->RequestQuit(1);
}

void ReplayFilePlayer::Begin() {
    RaceManager* race = RaceManager::instance.get();
    if (!race || sample_ >= 0) return;
    const std::vector<Statistics*> racers = Racers();
    // Racers are paired with the file's by index from here on, so the counts must agree before any
    // is looked up.
    if (racers.size() != replay.racers.size()) {
        Fail(fmt::format("the race here has {} racers, the file {}", racers.size(), replay.racers.size()));
        return;
    }
    for (size_t k = 0; k < racers.size(); ++k) {
        Bound b;
        b.racer = racers[k]->gameObject();
        b.vehicle = RacerVehicle::VehicleOf(racers[k]->gameObject());
        const std::string vehicle = VehicleName(*race, *racers[k]);
        if (vehicle != replay.racers[k].vehicle || racers[k]->IsPlayer() != replay.racers[k].player) {
            Fail(fmt::format("racer {} here is \"{}\", in the file \"{}\"", k, vehicle, replay.racers[k].vehicle));
            return;
        }
        // Only adds the driver; FixedUpdate puts it on the vehicle at the next sample.
        if (replay.racers[k].player && b.vehicle) b.driver = b.racer->AddComponent<StoredControlsDriver>();
        bound_.push_back(std::move(b));
    }
    // Set only after all racers are bound: while it is -1 FixedUpdate does nothing, so a partly
    // filled bound_ is not used.
    sample_ = 0;
    // Reported as not verified from the start, so a run that ends early does not count as a
    // success; only the last matching step replaces this.
    if (verify) Engine::current()->report()["replay"] = {{"file", path}, {"verified", false}};
}

float ReplayFilePlayer::progress() const {
    const size_t steps = replay.racers.empty() ? 0 : replay.racers.front().poses.size();
    if (steps == 0 || sample_ <= 0) return 0;
    // With 500 steps, sample 125 gives 0.25. The count goes on after the file's last step, hence
    // the cap at 1.
    return std::min(1.0f, static_cast<float>(sample_) / static_cast<float>(steps));
}

bool ReplayFilePlayer::Matches(const ReplayPose& stored, const Vec3& position, const Quat& rotation) {
    // The file holds positions to half a unit and rotations to kRotationToleranceDegrees; a little more is
    // allowed for the float arithmetic of reading them back.
    const float reach = static_cast<float>(ReplayFile::kPositionUnit * 0.6);
    // Written as a negated "within reach" so that a NaN coordinate, for which each comparison is
    // false, counts as a difference.
    if (!(std::fabs(position.x - stored.position.x) <= reach && std::fabs(position.y - stored.position.y) <= reach &&
          std::fabs(position.z - stored.position.z) <= reach))
        return false;
    // The angle between the rotations from the distance of the quaternions (q and -q are one rotation),
    // which stays exact for tiny angles where acos of their dot product does not.
    const double a[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    const double b[4] = {stored.rotation.x, stored.rotation.y, stored.rotation.z, stored.rotation.w};
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    double d2 = 0;
    for (int i = 0; i < 4; ++i) d2 += (a[i] - (dot < 0 ? -b[i] : b[i])) * (a[i] - (dot < 0 ? -b[i] : b[i]));
    // Unit quaternions of rotations an angle A apart lie 2 sin(A/4) apart, so A is 4 asin(d/2).
    // For a quarter turn d is about 0.765, half of it 0.383, whose arcsine is 22.5 degrees, times
    // 4 gives 90. The min keeps asin in its domain if a quaternion is not quite of unit length.
    const double degrees = 4.0 * std::asin(std::min(std::sqrt(d2) / 2.0, 1.0)) * 180.0 / 3.14159265358979323846;
    return degrees <= ReplayFile::kRotationToleranceDegrees * 2.0;
}

void ReplayFilePlayer::FixedUpdate() {
    if (sample_ < 0 || done_) return;
    const int32_t j = sample_++;
    const size_t steps = replay.racers.empty() ? 0 : replay.racers.front().poses.size();
    // Sample j holds the pose step j-1 left: compare it with stored step j-1.
    if (verify && j >= 1) {
        const size_t i = static_cast<size_t>(j - 1);
        for (size_t k = 0; k < bound_.size() && i < replay.racers[k].poses.size(); ++k) {
            GameObject* go = bound_[k].racer.get();
            if (!go) continue;
            const ReplayPose& want = replay.racers[k].poses[i];
            const Vec3 p = go->transform()->position();
            const Quat q = go->transform()->rotation();
            if (Matches(want, p, q)) continue;
            Fail(fmt::format("differs at step {}, racer {} (\"{}\"): at ({:.4f}, {:.4f}, {:.4f}), recorded ({:.4f}, {:.4f}, {:.4f})", i, k,
                             replay.racers[k].vehicle, p.x, p.y, p.z, want.position.x, want.position.y, want.position.z));
            return;
        }
        // The last stored step is compared one sample after it ran: with 500 steps that is index
        // 499, reached at sample 500.
        if (i + 1 >= steps) {
            done_ = true;
            const std::string message = fmt::format("{}: verified: {} racers match at all {} steps", path, bound_.size(), steps);
            std::printf("%s\n", message.c_str());
            Log::Info(message);
            Engine::current()->report()["replay"] = {{"file", path}, {"verified", true}, {"steps", steps}};
            Engine::current()->RequestQuit(0);
            return;
        }
    }
    // This step's controls for the player's car, over the driver the race gave it.
    for (size_t k = 0; k < bound_.size(); ++k) {
        StoredControlsDriver* d = bound_[k].driver.get();
        Vehicle* v = bound_[k].vehicle.get();
        if (!d || !v) continue;
        // Tested at each sample, not just the first: if the race gives the vehicle another driver
        // later, that one becomes the inner driver and the stored controls go back on top.
        if (v->driver() != d) {
            d->inner = v->driver();
            v->SetDriver(d);
        }
        const std::vector<VehicleControls>& c = replay.racers[k].controls;
        // Indexed by j, not j-1 as the poses are: the recorder read step 0's controls at sample 1
        // and stored them at index 0, so they must be handed out at sample 0, before that step
        // runs. Past the end the reset lets the inner driver's controls through.
        if (static_cast<size_t>(j) < c.size()) d->stored = c[static_cast<size_t>(j)];
        else d->stored.reset();
    }
}

}  // namespace Brumo
