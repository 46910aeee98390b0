// A race in mid-race allocates nothing per frame: headless, and with everything a window adds (the HUD
// refreshed every frame, particles, posed riders, the render system preparing every view, the mirror
// pass, the UI overlay). The window's render path runs against a backend that claims pixels and keeps
// nothing, so the whole preparation runs without a display; only the GL calls are missing.
//
// This program replaces the global operator new with a counting one, which is why it is a test program
// of its own. Each allocation counted is put down to the code it came from by its call stack (the
// program exports its symbols for that). Two kinds are not this frame's churn and are counted apart: the
// race's recordings, which grow with the race (the replay's frames and the replay file's samples), and
// what the cars' collisions set off: the physics world's contact lists, and the crash sounds' one-shot
// objects (made in the contact callbacks, then voiced and destroyed when their clip ends). RAMPLINE_ALLOC_TRACE=N prints the call stacks of the first N
// allocations counted.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioClip.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "presentation/SoundManager.h"
#include "race/RaceManager.h"

// The counting allocator hands out malloc'd memory and frees it with free, which g++ flags at every
// inlined pair although the two match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocs{0};      // this frame's own
std::atomic<uint64_t> g_recording{0};   // the race's recordings growing
std::atomic<uint64_t> g_contacts{0};    // the collisions' contact lists and crash sounds
std::atomic<int> g_traceLeft{0};
thread_local bool t_inside = false;

// Whether a function of the stack is named (mangled) with one of `parts`.
bool StackHas(void* const* frames, int n, std::initializer_list<const char*> parts) {
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        if (!dladdr(frames[i], &info) || !info.dli_sname) continue;
        for (const char* p : parts)
            if (std::strstr(info.dli_sname, p)) return true;
    }
    return false;
}

void Count() {
    if (t_inside) return;
    t_inside = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    if (StackHas(frames, n, {"RacerFrames", "ReplayRecording", "ReplayFileRecorder"})) {
        g_recording.fetch_add(1, std::memory_order_relaxed);
    } else if (StackHas(frames, n, {"PhysicsWorld", "DestroyNow", "AudioSystem6Render"})) {
        g_contacts.fetch_add(1, std::memory_order_relaxed);
    } else {
        g_allocs.fetch_add(1, std::memory_order_relaxed);
        if (g_traceLeft.fetch_sub(1) > 0) {
            static const char kRule[] = "---- allocation\n";
            (void)!write(2, kRule, sizeof kRule - 1);
            backtrace_symbols_fd(frames, n, 2);
        }
    }
    t_inside = false;
}
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Claims pixels and draws nothing; counts the views so a test sees that the window's path really ran.
class NoDrawBackend : public RenderBackend {
public:
    int views = 0, overlays = 0;
    size_t overlayVertices = 0;
    bool hasPixels() const override { return true; }
    void DrawView(const CameraView&, const std::vector<DrawItem>&, const std::vector<DrawItem>&,
                  const std::vector<QuadBatch>&, const FrameLighting&) override {
        ++views;
    }
    void DrawOverlay(const OverlayDrawList& list) override {
        ++overlays;
        overlayVertices = list.vertices.size();
    }
};

struct Steady {
    uint64_t allocs = 0;     // made by the frame itself
    uint64_t recording = 0;  // the recordings' growth
    uint64_t contacts = 0;   // the collisions' contact lists and crash sounds
    int frames = 0;
};

// A 12-racer Circuit race on `track`, driven by the autopilot, counted over ten seconds of racing well
// after the start (so the first-time growth of every buffer is behind it) and before anyone finishes.
class SteadyRace : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::string dir = (std::filesystem::temp_directory_path() / "rl-alloc-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        Prefs::SetString("RaceType", "Circuit");
        Prefs::SetInt("Laps", 3);
        Prefs::SetInt("Opponents", 11);
        Prefs::SetString("AiDifficulty", "Medium");
        Log::SetQuiet(true);
        level_ = QualitySettings::GetQualityLevel();
        if (const char* n = std::getenv("RAMPLINE_ALLOC_TRACE")) traceLimit_ = std::atoi(n);
    }
    void TearDown() override {
        g_counting = false;
        engine_.reset();
        RenderTexture::ReleaseAll();
        AppOptions& o = App::MutableOptions();
        o.headless = false;
        o.autoplay = false;
        ParticleSystem::SetSimulated(true);
        AnimationSystem::SetPosing(true);
        QualitySettings::SetQualityLevel(level_, true);
        Log::SetQuiet(false);
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }

    // Loads the track in a headless or a windowed run and races it to the counted stretch.
    void Start(const char* track, bool windowed) {
        AppOptions& o = App::MutableOptions();
        o.headless = !windowed;
        o.autoplay = true;
        ParticleSystem::SetSimulated(windowed);
        AnimationSystem::SetPosing(windowed);
        engine_ = std::make_unique<Engine>();
        engine_->random.Seed(11);
        if (windowed) {
            Screen::SetSize(1280, 720);
            auto b = std::make_unique<NoDrawBackend>();
            backend_ = b.get();
            RenderSystem::Get()->SetBackend(std::move(b));
        }
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(track)));
        while (engine_->time() < 20.0 && !engine_->quitRequested()) engine_->Frame(kFrame);
        ASSERT_NE(Brumo::RaceManager::instance.get(), nullptr);
        ASSERT_EQ(Brumo::RaceManager::instance->totalRacers, 12);
        // The playlist's clips are read on their first play (a missing one is tried once); when the music
        // moves on to a track it has not played yet is down to the music's own random order, so they are
        // read here, before the count, and a steady frame is one after every first play.
        if (Brumo::SoundManager* sm = Brumo::SoundManager::instance.get())
            for (const std::string& clip : sm->backgroundMusic) AudioClip::Load(clip);
        ASSERT_EQ(Brumo::RaceManager::instance->_raceState, Brumo::RaceManager::RaceState::Racing);
    }

    Steady Count(double seconds) {
        Steady s;
        const double end = engine_->time() + seconds;
        g_traceLeft = traceLimit_;
        while (engine_->time() < end && !engine_->quitRequested()) {
            g_counting = true;
            engine_->Frame(kFrame);
            g_counting = false;
            ++s.frames;
        }
        s.allocs = g_allocs.exchange(0);
        s.recording = g_recording.exchange(0);
        s.contacts = g_contacts.exchange(0);
        std::printf("    %d frames: %llu allocations of the frame, %llu of the recordings, %llu of the contacts\n",
                    s.frames, static_cast<unsigned long long>(s.allocs), static_cast<unsigned long long>(s.recording),
                    static_cast<unsigned long long>(s.contacts));
        return s;
    }

    static constexpr double kFrame = 1.0 / 60.0;
    std::string dir_;
    std::unique_ptr<Engine> engine_;
    NoDrawBackend* backend_ = nullptr;
    int level_ = 2;
    int traceLimit_ = 0;
};

TEST_F(SteadyRace, AHeadlessFrameAllocatesNothing) {
    Start("HarbourCircuit", false);
    const Steady s = Count(10.0);
    EXPECT_GE(s.frames, 590);
    EXPECT_EQ(s.allocs, 0u) << "over " << s.frames << " frames";
}

// At every graphics level: the levels differ in shadows, mirror images and particle counts, and each of
// those has buffers of its own. HarbourCircuit has the mirrors (its basin and the puddle on its grid),
// SunsetOval the low sun and the scenery.
struct WindowedCase {
    const char* track;
    int level;
};
void PrintTo(const WindowedCase& c, std::ostream* os) {
    *os << c.track << " at " << QualitySettings::names()[static_cast<size_t>(c.level)];
}
class SteadyWindowedRace : public SteadyRace, public ::testing::WithParamInterface<WindowedCase> {};

TEST_P(SteadyWindowedRace, AWindowedFrameAllocatesNothing) {
    const WindowedCase& c = GetParam();
    QualitySettings::SetQualityLevel(c.level, true);
    Start(c.track, true);
    const int viewsBefore = backend_->views;
    const Steady s = Count(5.0);
    EXPECT_GE(s.frames, 290);
    EXPECT_EQ(s.allocs, 0u) << "over " << s.frames << " frames";
    // The window's path ran: every frame drew its views and the HUD.
    EXPECT_GE(backend_->views - viewsBefore, s.frames);
    EXPECT_GT(backend_->overlayVertices, 0u);
}

INSTANTIATE_TEST_SUITE_P(TracksAndLevels, SteadyWindowedRace,
                         ::testing::Values(WindowedCase{"HarbourCircuit", 0}, WindowedCase{"HarbourCircuit", 1},
                                           WindowedCase{"HarbourCircuit", 2}, WindowedCase{"SunsetOval", 0},
                                           WindowedCase{"SunsetOval", 1}, WindowedCase{"SunsetOval", 2}),
                         [](const ::testing::TestParamInfo<WindowedCase>& i) {
                             return std::string(i.param.track) +
                                    QualitySettings::names()[static_cast<size_t>(i.param.level)];
                         });

}  // namespace
