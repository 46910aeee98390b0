// Audio: play clocks that agree between headless and windowed runs, clip reassignment, one-shots,
// clamping, global pause and the WAV reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "tests/media/MediaFixture.h"

// Steps audio sources through frames of 1/60 s and checks that their clocks, voices and limits
// follow the clips in the assets folder. The helper hands a test a source with its clip assigned,
// and the test then plays it, steps frames and reads the state back. Clip lengths are therefore
// compared with frame counts: 30 frames stand for 0.5 s. The clip and WAV tests call the reader
// directly, without a source. Pause, listener volume and the backend are shared state, so the
// tests that change them put them back before they end.
class AudioTest : public MediaTest {
protected:
    // Does not call Play, so a test decides on which frame the clock starts. The caller does not
    // own the returned pointer and must not use it after TearDown has dropped the engine.
    AudioSource* Source(const std::string& clip, bool loop = false) {
        GameObject* go = GameObject::Create("Speaker");
        auto* s = go->AddComponent<AudioSource>();
        s->loop = loop;
        s->SetClip(clip);
        return s;
    }
};

TEST_F(AudioTest, AssigningTheSameClipDoesNotRestartIt) {
    AudioSource* s = Source("engine", true);
    s->Play();
    Frames(30);
    // 30 frames come to about 0.5 s. The 0.4 floor proves that the clock has left 0; otherwise the
    // equality after SetClip would also hold for a clip that had restarted.
    float t = s->time();
    ASSERT_GT(t, 0.4f);
    // Equal times alone could hide a new voice started at the same place, so the generation is
    // compared as well.
    uint64_t gen = s->playGeneration;
    s->SetClip("engine");
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), t) << "the same clip keeps its place";
    EXPECT_EQ(s->playGeneration, gen) << "and its voice";
    s->SetClip("skid");
    EXPECT_FALSE(s->isPlaying()) << "another clip stops the source until it is played";
    EXPECT_EQ(s->clip(), "skid");
}

TEST_F(AudioTest, AClipStopsAtItsEndUnlessItLoops) {
    AudioSource* once = Source("crash");        // 0.8 s
    AudioSource* looped = Source("crash", true);
    once->Play();
    looped->Play();
    Frames(47);  // 0.783 s
    EXPECT_TRUE(once->isPlaying());
    Frames(2);   // 0.817 s
    EXPECT_FALSE(once->isPlaying()) << "the end of the clip ends the playback";
    EXPECT_TRUE(looped->isPlaying());
    // 49 frames are 0.817 s, so the looped clock has wrapped to about 0.817 - 0.8 = 0.017 s.
    EXPECT_LT(looped->time(), 0.1f) << "a loop starts over";

    // At pitch 2 the 25 frames cover 0.833 s of a 0.8 s clip. At normal pitch they would cover
    // only 0.417 s and the source would still be playing, so the check fails if pitch does not
    // reach the clock.
    once->SetPitch(2);
    once->Play();
    Frames(25);  // 0.417 s at double speed
    EXPECT_FALSE(once->isPlaying());
}

TEST_F(AudioTest, GlobalPauseHoldsEveryClockButNotIsPlaying) {
    AudioSource* s = Source("engine", true);
    s->Play();
    Frames(6);
    float t = s->time();
    AudioListener::SetPause(true);
    // A full second passes under the global pause and the clock must not move at all.
    Frames(60);
    EXPECT_FLOAT_EQ(s->time(), t);
    EXPECT_TRUE(s->isPlaying()) << "music players that wait for the end must not skip a track on pause";
    AudioListener::SetPause(false);
    Frames(6);
    EXPECT_GT(s->time(), t);
    // The source's own Pause differs from the global one: it does clear isPlaying, and UnPause
    // sets it again without another Play.
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, VolumeAndPitchStayInRange) {
    AudioSource* s = Source("button");
    // Finite values outside 0..1 go to the nearer end. NaN and infinity both become 0, so infinity
    // is not treated as a very large volume; a plain min/max clamp would give 1 for it.
    struct Case {
        float in, volume;
    } cases[] = {{0.5f, 0.5f}, {-1, 0}, {3, 1}, {NAN, 0}, {INFINITY, 0}};
    for (const Case& c : cases) {
        s->SetVolume(c.in);
        EXPECT_FLOAT_EQ(s->volume(), c.volume) << c.in;
    }
    // The lower limit is checked only as being above 0, so its exact value may change; the upper
    // one is fixed at 3.
    s->SetPitch(-2);
    EXPECT_GT(s->pitch(), 0.0f);
    s->SetPitch(10);
    EXPECT_FLOAT_EQ(s->pitch(), 3.0f);
    AudioListener::SetVolume(7);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(-7);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
    // Listener volume is set through static calls, so it goes back to full instead of staying at
    // 0.
    AudioListener::SetVolume(1);
}

TEST_F(AudioTest, VolumeFromDataIsClampedToo) {
    // The volume of 4 arrives through the scene loader, with no SetVolume call in the test. Nor is
    // there a Play call: activating the objects in Build is what starts the source.
    auto roots = Build(R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "clip": "engine", "volume": 4, "loop": true}]}]})");
    auto* s = roots[0]->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_TRUE(s->isPlaying()) << "play on awake";
    roots[0]->SetActive(false);
    EXPECT_FALSE(s->isPlaying()) << "a disabled source is silent";
}

TEST_F(AudioTest, AOneShotAtAPointCleansUpAfterItself) {
    AudioSource* s = AudioSource::PlayClipAtPoint("checkpoint", {3, 0, 4}, 0.7f);  // 0.38 s
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject()->name, "One shot audio");
    EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->volume(), 0.7f);
    // 30 frames are 0.5 s, longer than the 0.38 s clip. The temporary object is gone afterwards,
    // so s must not be used from here on.
    Frames(30);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
    EXPECT_EQ(AudioSource::PlayClipAtPoint("no-such-clip", {}, 1), nullptr);

    AudioSource* src = Source("engine", true);
    src->Play();
    // One-shots overlap and are counted apart from the source's own clip: two of the same sound
    // count as 2, and their end leaves the looping engine playing.
    src->PlayOneShot("button");
    src->PlayOneShot("button");
    EXPECT_EQ(src->oneShotCount(), 2);
    Frames(6);
    EXPECT_EQ(src->oneShotCount(), 0) << "a 0.07 s click is over after 0.1 s";
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(AudioTest, TheCommittedClipsAreReadable) {
    for (const char* n : {"engine", "skid", "crash", "nitro", "button", "countdown", "start", "checkpoint", "speedtrap"}) {
        auto c = AudioClip::Load(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(c->frequency(), 22050) << n;
        EXPECT_FALSE(c->streamed()) << n;
        // samples() counts frames, not bytes, so equality means one stored element per frame.
        EXPECT_EQ(c->data().size(), static_cast<size_t>(c->samples())) << n;
    }
    auto music = AudioClip::Load("music/track1");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->streamed());
    EXPECT_TRUE(music->data().empty()) << "streamed from the file, not held in memory";
    // The length must be known although no sample data is held.
    EXPECT_NEAR(music->length(), 24.0, 1e-3);
}

TEST_F(AudioTest, BrokenWaveFilesAreRefusedWithAReason) {
    // Builds a WAV file in memory with silent samples. dataBytes is the size the header claims and
    // actual is the number of bytes that follow; giving different values makes a file that is cut
    // short.
    auto wav = [](uint16_t format, uint16_t channels, uint16_t bits, uint32_t dataBytes, size_t actual) {
        std::vector<uint8_t> b;
        // WAV numbers are stored low byte first: 22050 is 0x5622 and becomes 22 56 00 00.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data header make 36.
        u32(36 + dataBytes);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        u32(16);
        u16(format);
        u16(channels);
        u32(22050);
        u32(22050 * channels * bits / 8);
        u16(static_cast<uint16_t>(channels * bits / 8));
        u16(bits);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(dataBytes);
        b.resize(b.size() + actual, 0);
        return b;
    };
    // Frames are the bytes present divided by channels x bits / 8: 200 / 2 = 100 for 16-bit mono
    // and for 8-bit stereo, and 50 / 2 = 25 for the short file. The error text is matched as a
    // part of the message, so the wording around it may change.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr = readable
        int64_t frames;
    } cases[] = {
        {wav(1, 1, 16, 200, 200), nullptr, 100},
        {wav(1, 2, 8, 200, 200), nullptr, 100},
        {wav(1, 1, 16, 200, 50), nullptr, 25},  // cut short: what is there plays
        {wav(3, 1, 32, 200, 200), "uncompressed PCM", 0},
        {wav(1, 6, 16, 200, 200), "mono and stereo", 0},
        {wav(1, 1, 24, 200, 200), "8- and 16-bit", 0},
        {{'R', 'I', 'F', 'F', 0, 0}, "not a RIFF/WAVE file", 0},
    };
    for (const Case& c : cases) {
        AudioClip clip;
        std::string error;
        bool ok = AudioClip::Parse(c.bytes, clip, error);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(clip.samples(), c.frames);
        }
    }
    LogCapture log;
    EXPECT_EQ(AudioClip::Load("../scenes/Demo"), nullptr) << "names stay inside assets/sounds";
}

TEST_F(AudioTest, TheOpenALBackendRunsOnTheNullDevice) {
    // OpenAL Soft's "null" driver mixes into nothing: the real backend runs without a sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto backend = AudioSystem::CreateOpenAL();
    // The driver choice matters while the device is being opened; unsetting it right away keeps it
    // from later tests in the process.
    unsetenv("ALSOFT_DRIVERS");
    if (!backend) GTEST_SKIP() << "no OpenAL device, not even the null one";
    AudioSystem::Get()->SetBackend(std::move(backend));
    GameObject* listener = GameObject::Create("Ears");
    listener->AddComponent<AudioListener>();
    AudioSource* music = Source("music/track1");
    music->Play();
    AudioSource* engine = Source("engine", true);
    engine->spatialBlend = 1;
    engine->Play();
    engine->PlayOneShot("crash");
    Frames(60);
    EXPECT_NE(music->voice, 0u);
    EXPECT_NE(engine->voice, 0u);
    EXPECT_TRUE(music->isPlaying());
    // 60 frames are 1 s, and the tolerance of 0.02 s is a little more than one frame.
    EXPECT_NEAR(music->time(), 1.0f, 0.02f);
    music->Stop();
    EXPECT_EQ(music->voice, 0u);
    // Takes the OpenAL backend out again before the fixture drops the engine.
    AudioSystem::Get()->SetBackend(nullptr);
}
