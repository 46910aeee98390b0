#pragma once
// The race's sound: the background music playlist, the four default race sounds (countdown beep, "GO!",
// checkpoint, speed trap) played as the race announces those moments, named extra sounds, and positioned
// one-shots (crashes). It applies the stored "MasterVolume" to the listener and silences the music when
// "SOUND_ON" is 0 (except in the menu scene).
//
// The playlist plays in order or at random; a random playlist never repeats the track it just played,
// and a one-track playlist loops. Its random draws come from a source of its own, so music never shifts
// the race's random sequence.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class AudioSource;

namespace Brumo {

class SoundManager : public Component {
public:
    enum class PlayMode : int32_t { Order, Random };
    enum class MusicStart : int32_t { Immediate, BeforeCountdown, AfterCountdown };

    struct DefaultSounds {
        std::string countdownSound, startRaceSound, checkpointSound, speedTrapSound;  // clip names
        template <class V> void Fields(V& v) {
            v("countdownSound", countdownSound);
            v("startRaceSound", startRaceSound);
            v("checkpointSound", checkpointSound);
            v("speedTrapSound", speedTrapSound);
        }
    };
    struct AdditionalGameSounds {
        std::string soundName;
        std::string sound;  // clip name
        template <class V> void Fields(V& v) {
            v("soundName", soundName);
            v("sound", sound);
        }
    };

    // The next track of a playlist of `count` tracks once the current one stopped. Order: the one after
    // `trackIndex`, round. Random: uniform over the others than `lastIndex`, one draw; a one-track list
    // gives that track again.
    static int NextTrack(PlayMode mode, int count, int& trackIndex, int lastIndex, ::Random& random);

    static inline Ref<SoundManager> instance;

    Ref<AudioSource> audioSource;  // plays the effects; the one on this object
    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;
    MusicStart musicStart = MusicStart::Immediate;
    PlayMode playMode = PlayMode::Order;
    float musicVolume = 0.25f;
    float originalMusicVolume = 0.25f;
    std::vector<std::string> backgroundMusic;  // clip names
    Ref<AudioSource> bgmAudio;
    int32_t trackIndex = 0;
    int32_t lastIndex = 0;
    uint32_t musicSeed = 0;  // seed of the playlist's own random source; 0 = a new order every race

    template <class V> void Fields(V& v) {
        v("defaultSounds", defaultSounds);
        v("additionalGameSounds", additionalGameSounds);
        v("musicStart", musicStart);
        v("playMode", playMode);
        v("musicVolume", musicVolume);
        v("backgroundMusic", backgroundMusic);
        v("musicSeed", musicSeed);
    }
    static void Methods(MethodTable<SoundManager>& m) {
        m("StartMusic", &SoundManager::StartMusic);
        m("SetVolume", &SoundManager::SetVolume);
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetVolume();
    void StartMusic();
    void PlayMusicTrack(int index);
    void NewRandomTrack();
    void PlayDefaultSound(const std::string& clip);
    void PlaySound(const std::string& name, bool sound2D);
    void PlaySoundAtLocation(const std::string& name, const Vec3& location);
    void PlayClip(const std::string& clip, const Vec3& position, float volume, float minDistance);

private:
    void Listen();
    ::Random random_;
    Subscription crashSub_;  // the vehicles' impacts
    Subscription stateSub_, countdownSub_, startedSub_, checkpointSub_, speedTrapSub_;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::SoundManager::PlayMode, "Order", "Random");
RL_ENUM_NAMES(Brumo::SoundManager::MusicStart, "Immediate", "BeforeCountdown", "AfterCountdown");
