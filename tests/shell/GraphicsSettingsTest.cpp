// The settings' graphics control ("graphicLevel", the menu's drop-down) changes the level, and what the
// level governs follows at once: the shadows and their filter in the next frame's lighting, the
// turntable's mirror image (gone with its texture at Low, back above it), the particles' share, and the
// multisampling at the next scene load. Drawn through a backend that claims pixels and keeps what each
// frame was asked to draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GamePrefKeys.h"
#include "game/shell/MenuManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "platform/ui/Dropdown.h"
#include "presentation/Reflection.h"
#include "tests/shell/ShippedMenuFixture.h"

namespace {

class FrameLog : public RenderBackend {
public:
    struct Lit {
        bool shadows = false, soft = false;
        int mapSize = 0;
    };
    Lit screen;                    // the last view drawn to the screen
    std::vector<int> multisampling;  // every SetMultisampling, in order
    bool hasPixels() const override { return true; }
    void SetMultisampling(int samples) override { multisampling.push_back(samples); }
    void DrawView(const CameraView& v, const std::vector<DrawItem>&, const std::vector<DrawItem>&,
                  const std::vector<QuadBatch>&, const FrameLighting& l) override {
        if (!v.target) screen = {l.shadows, l.softShadows, l.shadowMapSize};
    }
};

class GraphicsSettings : public ShippedMenuFixture {
protected:
    void SetUp() override {
        OpenStore("rl-graphics-");
        level_ = QualitySettings::GetQualityLevel();
        QualitySettings::SetQualityLevel(2, true);  // as the window opened: the stored level, or High
        engine_ = std::make_unique<Engine>();
        Screen::SetSize(1280, 720);
        auto log = std::make_unique<FrameLog>();
        log_ = log.get();
        RenderSystem::Get()->SetBackend(std::move(log));
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("CarMenu")));
        Frames(2);
        menu_ = MenuManager::instance.get();
        ASSERT_NE(menu_, nullptr);
        ASSERT_NE(menu_->graphicLevel.get(), nullptr) << "the settings' graphics control";
        mirror_ = FindObjectOfType<Brumo::Reflection>();
        ASSERT_NE(mirror_, nullptr) << "the turntable's mirror";
    }
    void TearDown() override {
        ShippedMenuFixture::TearDown();
        RenderTexture::ReleaseAll();
        QualitySettings::SetQualityLevel(level_, true);
    }
    // Loads the menu scene again (a scene load, as leaving for a race is) and takes its new manager.
    void Reload() {
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("CarMenu")));
        Frames(1);
        menu_ = MenuManager::instance.get();
        ASSERT_NE(menu_, nullptr);
    }
    // Chooses `level` in the drop-down, as the player does, and draws a frame.
    void Choose(int level) {
        menu_->graphicLevel->SetValue(level);
        Frames(1);
    }

    FrameLog* log_ = nullptr;
    MenuManager* menu_ = nullptr;
    Brumo::Reflection* mirror_ = nullptr;
    int level_ = 2;
};

TEST_F(GraphicsSettings, ShadowsTheirFilterAndTheMirrorFollowTheDropDownAtOnce) {
    struct Step {
        int level;
        bool shadows, soft;
        int mapSize;
        int mirrorTexels;  // 0: no texture at all
    } steps[] = {
        {1, true, false, 1024, 512},  // hard shadows; the mirror on screen drops to Medium's cap
        {0, false, false, 1024, 0},   // off: the texture goes
        {2, true, true, 2048, 1024},  // the light's soft shadows, the mirror made again at its own size
        {0, false, false, 1024, 0},
    };
    // The turntable asks for a High image here, so that each level's cap shows.
    mirror_->reflectionQuality = Brumo::Reflection::ReflectionQuality::High;
    Frames(1);
    ASSERT_NE(mirror_->reflectionTexture(), nullptr) << "on screen before the change";
    ASSERT_EQ(mirror_->reflectionTexture()->width(), 1024);
    for (const Step& s : steps) {
        SCOPED_TRACE(QualitySettings::names()[static_cast<size_t>(s.level)]);
        Choose(s.level);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), s.level);
        EXPECT_EQ(Prefs::Get(PrefKeys::GraphicLevel), s.level) << "stored for the next start";
        EXPECT_EQ(log_->screen.shadows, s.shadows);
        EXPECT_EQ(log_->screen.soft, s.soft);
        if (s.shadows) {
            EXPECT_EQ(log_->screen.mapSize, s.mapSize);
        }
        RenderTexture* t = mirror_->reflectionTexture();
        if (s.mirrorTexels == 0) {
            EXPECT_EQ(t, nullptr);
            EXPECT_EQ(mirror_->reflectionCameraCount(), 0u);
            EXPECT_EQ(RenderTexture::Get("__MirrorReflection" + std::to_string(mirror_->gameObject()->slot())), nullptr)
                << "released, not only unhooked";
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->width(), s.mirrorTexels);
        }
    }
}

TEST_F(GraphicsSettings, ParticlesTakeTheNewShareAtOnce) {
    GameObject* go = GameObject::Create("Sparks");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->maxParticles = 100;
    Choose(0);
    EXPECT_EQ(ps->levelMaxParticles(), 25);
    Choose(1);
    EXPECT_EQ(ps->levelMaxParticles(), 50);
    Choose(2);
    EXPECT_EQ(ps->levelMaxParticles(), 100);
}

// The drop-down's change waits for the next scene load for the multisampling (the menu's
// applyExpensiveGraphicChanges is off); everything else has changed already.
TEST_F(GraphicsSettings, MultisamplingChangesAtTheNextSceneLoad) {
    ASSERT_FALSE(menu_->applyExpensiveGraphicChanges);
    ASSERT_EQ(log_->multisampling, std::vector<int>{4}) << "told once, before the first frame";
    Choose(0);
    Frames(3);
    EXPECT_EQ(log_->multisampling, std::vector<int>{4}) << "not yet";
    EXPECT_EQ(QualitySettings::antiAliasing(), 4);
    Reload();
    EXPECT_EQ(log_->multisampling, (std::vector<int>{4, 0}));
    EXPECT_EQ(QualitySettings::antiAliasing(), 0);
    Choose(2);
    Reload();
    EXPECT_EQ(log_->multisampling, (std::vector<int>{4, 0, 4}));
}

}  // namespace
