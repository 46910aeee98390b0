/*
 * Plays the background music playlist and turns race and crash announcements into sounds. Awake
 * sets the volumes and subscribes, then Start or a race event begins the music, depending on
 * musicStart. StartMusic creates a separate source for the music, held in bgmAudio; from then on
 * Update polls it, starts the next track when it stops and passes musicVolume on to it. Effects
 * share the source on this object, while positioned sounds are one-shots at a point in the world.
 */
#include "presentation/SoundManager.h"

#include <random>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/Prefs.h"
#include "presentation/PresentationPrefKeys.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "race/Statistics.h"
#include "vehicles/VehicleParts.h"

namespace Brumo {

RL_COMPONENT(SoundManager, "SoundManager");

int SoundManager::NextTrack(PlayMode mode, int count, int& trackIndex, int lastIndex, ::Random& random) {
    if (count <= 1) return 0;
    if (mode == PlayMode::Order) {
        trackIndex = (trackIndex + 1) % count;
        return trackIndex;
    }
    // One draw over the other tracks: no repeat, and no loop of draws.
    int pick = random.Range(0, count - 1);
    // Shifts the draw past the track just played. With 4 tracks and lastIndex 1, a draw of 0, 1 or
    // 2 becomes track 0, 2 or 3.
    if (pick >= lastIndex) ++pick;
    return pick;
}

void SoundManager::Awake() {
    instance = this;
    random_.Seed(musicSeed != 0 ? musicSeed : std::random_device{}());
    audioSource = GetComponent<AudioSource>();
    // Taken before the mute below can zero musicVolume, so the configured level is still known
    // afterwards.
    originalMusicVolume = musicVolume;
    SetVolume();
    // The mute only zeroes the volume: the playlist still starts and advances, silently. A missing
    // key leaves the music on.
    if (Engine::current()->activeScene().name != "CarMenu" && Prefs::HasKey(PrefKeys::SoundOn) &&
        Prefs::Get(PrefKeys::SoundOn) == 0)
        musicVolume = 0;
    // Listening from here hears the race's first state change, which its own start makes.
    Listen();
}

void SoundManager::OnDestroy() {
    // A manager that woke later may have taken over instance, so only the current holder clears
    // it.
    if (instance.get() == this) instance = nullptr;
}

void SoundManager::Listen() {
    // Crashes sound in any scene with a sound manager, race or not.
    crashSub_ = VehicleParts::CrashSounds().Subscribe(this, [this](const VehicleParts::CrashSoundRequested& e) {
        PlayClip(e.clip, e.point, e.volume, e.minDistance);
    });
    RaceManager* rm = RaceManager::instance.get();
    // Listen runs once, from Awake, so race events are heard only if the race manager has set its
    // instance by then.
    if (!rm) return;
    RaceEvents& ev = rm->events();
    stateSub_ = ev.stateChanged.Subscribe(this, [this](const RaceStateChanged& e) {
        // The countdown begins as the race leaves the grid.
        if (musicStart == MusicStart::BeforeCountdown && e.from == RaceManager::RaceState::StartingGrid &&
            e.to == RaceManager::RaceState::Racing && !bgmAudio)
            StartMusic();
    });
    countdownSub_ = ev.countdown.Subscribe(this, [this](const CountdownTick&) { PlayDefaultSound(defaultSounds.countdownSound); });
    startedSub_ = ev.started.Subscribe(this, [this](const RaceStarted&) {
        PlayDefaultSound(defaultSounds.startRaceSound);
        if (musicStart == MusicStart::AfterCountdown && !bgmAudio) StartMusic();
    });
    checkpointSub_ = ev.checkpoint.Subscribe(this, [this](const CheckpointPassed& e) {
        // Other racers pass checkpoints silently, and so does an event without a racer.
        if (e.racer && e.racer->IsPlayer()) PlayDefaultSound(defaultSounds.checkpointSound);
    });
    speedTrapSub_ = ev.speedTrap.Subscribe(this, [this](const SpeedTrapPassed& e) {
        if (e.racer && e.racer->IsPlayer()) PlayDefaultSound(defaultSounds.speedTrapSound);
    });
}

void SoundManager::Start() {
    if (musicStart == MusicStart::Immediate) StartMusic();
}

void SoundManager::SetVolume() {
    AudioListener::SetVolume(Prefs::Get(PrefKeys::MasterVolume));
}

void SoundManager::StartMusic() {
    // bgmAudio doubles as the "already started" flag, so a repeated call does not start a second
    // playlist.
    if (backgroundMusic.empty() || bgmAudio) return;
    GameObject* go = GameObject::Create("Background Music");
    AudioSource* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    // A single track loops inside the source, so Update does not have to restart it.
    src->loop = backgroundMusic.size() == 1;
    src->spatialBlend = 0;
    src->SetVolume(musicVolume);
    bgmAudio = src;
    const int count = static_cast<int>(backgroundMusic.size());
    PlayMusicTrack(playMode == PlayMode::Random ? random_.Range(0, count) : 0);
    // Order mode counts on from trackIndex, so it has to begin at the track now playing: after
    // track 0 comes 1.
    trackIndex = lastIndex;
}

void SoundManager::PlayMusicTrack(int index) {
    AudioSource* src = bgmAudio.get();
    // A bad index leaves the current track and lastIndex as they are.
    if (!src || index < 0 || index >= static_cast<int>(backgroundMusic.size())) return;
    src->SetClip(backgroundMusic[static_cast<size_t>(index)]);
    src->Play();
    lastIndex = index;
}

void SoundManager::NewRandomTrack() {
    // The random choice does not touch the order position, but NextTrack takes it by reference, so
    // it gets a copy.
    int unused = trackIndex;
    PlayMusicTrack(NextTrack(PlayMode::Random, static_cast<int>(backgroundMusic.size()), unused, lastIndex, random_));
}

void SoundManager::Update() {
    AudioSource* src = bgmAudio.get();
    if (!src) return;
    // The pause test keeps a paused track from being taken for a finished one and replaced.
    if (!src->isPlaying() && !src->isPaused()) {
        if (playMode == PlayMode::Random) NewRandomTrack();
        else PlayMusicTrack(NextTrack(PlayMode::Order, static_cast<int>(backgroundMusic.size()), trackIndex, lastIndex, random_));
    }
    if (src->volume() != musicVolume) src->SetVolume(musicVolume);
}

void SoundManager::PlayDefaultSound(const std::string& clip) {
    AudioSource* src = audioSource.get();
    if (!src || clip.empty()) return;
    // PlaySound may have left the shared source positional, so the blend is reset before each
    // default sound.
    src->spatialBlend = 0;
    src->PlayOneShot(clip);
}

void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    AudioSource* src = audioSource.get();
    if (!src) return;
    src->spatialBlend = sound2D ? 0.0f : 1.0f;
    // The search does not stop at the first match: entries sharing a name all sound, and an
    // unknown name plays nothing.
    for (const AdditionalGameSounds& s : additionalGameSounds)
        if (s.soundName == name && !s.sound.empty()) src->PlayOneShot(s.sound);
}

void SoundManager::PlaySoundAtLocation(const std::string& name, const Vec3& location) {
    for (const AdditionalGameSounds& s : additionalGameSounds)
        if (s.soundName == name && !s.sound.empty()) AudioSource::PlayClipAtPoint(s.sound, location);
}

void SoundManager::PlayClip(const std::string& clip, const Vec3& position, float volume, float minDistance) {
    AudioSource::PlayClipAtPoint(clip, position, volume, minDistance);
}

}  // namespace Brumo
