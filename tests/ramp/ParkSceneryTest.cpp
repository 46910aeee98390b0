// The stunt park around the ramp courses is drawn only: the shipped ramp scene's colliders (course pieces,
// checkpoints, finish and game-over zones, the cars) are the ones tests/ramp/MegaRampColliders.txt lists,
// and nothing of the park stands where a car drives, nor (but for posts) in a course's pool.
//
// After a deliberate change to the courses, write the list again with
//     RAMPLINE_WRITE_COLLIDERS=1 build/tests/test_ramp --gtest_filter='*CollidersAreTheCourses*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/ramp/Gameover.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"

namespace {

const std::filesystem::path kColliderList = std::filesystem::path(RAMPLINE_SOURCE_DIR) / "tests/ramp/MegaRampColliders.txt";

std::string Fixed(float v) {
    // Millimetres and thousandths: enough to see a moved piece, not float noise.
    float r = std::round(v * 1000.0f) / 1000.0f;
    if (r == 0.0f) r = 0.0f;  // no "-0.000"
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(3);
    out << r;
    return out.str();
}
std::string Fixed(const Vec3& v) { return Fixed(v.x) + " " + Fixed(v.y) + " " + Fixed(v.z); }

std::string PathOf(const GameObject* go) {
    std::string path = go->name;
    for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

template <class F> void Walk(Transform* t, const F& visit) {
    visit(t->gameObject());
    for (Transform* c : t->children()) Walk(c, visit);
}

class ParkScenery : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("rl-park-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        Resources::SetRoot(RAMPLINE_ASSETS);
        ASSERT_TRUE(Prefs::Open((dir_ / "prefs.db").string()));
        Log::SetQuiet(true);
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_EQ(error, "");
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("MegaRamp")));
    }
    void TearDown() override {
        engine_.reset();
        Log::SetQuiet(false);
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // Every object of the scene, active or not, in hierarchy order.
    template <class F> void Each(const F& visit) const {
        for (GameObject* root : engine_->RootObjects()) Walk(root->transform(), visit);
    }

    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(ParkScenery, CollidersAreTheCoursesAndNothingElse) {
    std::vector<std::string> lines;
    Each([&](GameObject* go) {
        std::string kinds;
        for (const auto& c : go->components()) {
            if (auto* col = dynamic_cast<Collider*>(c.get())) {
                kinds += std::string(" ") + typeid(*col).name() + (col->isTrigger ? " trigger" : " solid");
                if (auto* box = dynamic_cast<BoxCollider*>(col)) kinds += " center " + Fixed(box->center) + " size " + Fixed(box->size);
            }
            if (dynamic_cast<Rigidbody*>(c.get())) kinds += " rigidbody";
        }
        if (kinds.empty()) return;
        Transform* t = go->transform();
        const Quat q = t->rotation();
        lines.push_back(PathOf(go) + " | layer " + std::to_string(go->layer()) + " tag " + go->tag + " | at " +
                        Fixed(t->position()) + " turned " + Fixed(q.x) + " " + Fixed(q.y) + " " + Fixed(q.z) + " " +
                        Fixed(q.w) + " scale " + Fixed(t->lossyScale()) + " |" + kinds);
    });
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& l : lines) text += l + "\n";

    if (std::getenv("RAMPLINE_WRITE_COLLIDERS")) {
        std::ofstream(kColliderList) << text;
        GTEST_SKIP() << "wrote " << kColliderList;
    }
    std::ifstream in(kColliderList);
    ASSERT_TRUE(in) << kColliderList;
    std::stringstream expected;
    expected << in.rdbuf();
    // Line by line, so a failure names the object that moved, appeared or went.
    std::vector<std::string> want;
    for (std::string l; std::getline(expected, l);) want.push_back(l);
    std::vector<std::string> extra, missing;
    std::set_difference(lines.begin(), lines.end(), want.begin(), want.end(), std::back_inserter(extra));
    std::set_difference(want.begin(), want.end(), lines.begin(), lines.end(), std::back_inserter(missing));
    for (const std::string& l : extra) ADD_FAILURE() << "collider not in the list: " << l;
    for (const std::string& l : missing) ADD_FAILURE() << "listed collider gone or changed: " << l;
}

// The space a car drives through over one course piece: the piece's box and 5 m above it.
struct DriveSpace {
    std::string piece;
    Bounds bounds;
};

bool Overlap(const Bounds& a, const Bounds& b, float slack) {
    const Vec3 alo = a.min(), ahi = a.max(), blo = b.min(), bhi = b.max();
    return alo.x < bhi.x - slack && blo.x < ahi.x - slack && alo.y < bhi.y - slack && blo.y < ahi.y - slack &&
           alo.z < bhi.z - slack && blo.z < ahi.z - slack;
}

TEST_F(ParkScenery, ParkStandsClearOfTheCourseAndBelowTheGameOverZones) {
    int levels = 0;
    for (GameObject* root : engine_->RootObjects()) {
        Transform* scenery = root->transform()->Find("Scenery");
        if (!scenery) continue;
        ++levels;
        SCOPED_TRACE(root->name);
        std::vector<DriveSpace> spaces;
        float lowestZoneTop = 1e9f;
        for (Transform* c : root->transform()->children()) {
            GameObject* piece = c->gameObject();
            auto* col = piece->GetComponent<Collider>();
            if (!col) continue;
            if (col->isTrigger) {
                // A game-over zone's box, from its collider (it draws nothing).
                auto* box = dynamic_cast<BoxCollider*>(col);
                if (box && piece->GetComponent<Gameover>())
                    lowestZoneTop = std::min(lowestZoneTop, c->TransformPoint(box->center).y + box->size.y * c->lossyScale().y / 2);
                continue;
            }
            auto* r = piece->GetComponent<MeshRenderer>();
            ASSERT_NE(r, nullptr) << piece->name;
            Bounds b = r->worldBounds();
            Vec3 hi = b.max();
            hi.y += 5.0f;
            b.SetMinMax(b.min(), hi);
            spaces.push_back({piece->name, b});
        }
        ASSERT_FALSE(spaces.empty());
        // The pool under a course over water: the park's trees and stands keep to its shore.
        std::vector<Bounds> pools;
        for (Transform* c : root->transform()->children())
            if (c->gameObject()->name == "Water") pools.push_back(c->gameObject()->GetComponent<MeshRenderer>()->worldBounds());
        int drawn = 0;
        Walk(scenery, [&](GameObject* go) {
            EXPECT_EQ(go->GetComponent<Collider>(), nullptr) << PathOf(go);
            EXPECT_EQ(go->GetComponent<Rigidbody>(), nullptr) << PathOf(go);
            auto* r = go->GetComponent<MeshRenderer>();
            if (!r) return;
            ++drawn;
            // The pillars hold the course up from below; everything else keeps out of the drive.
            if (go->name == "Pillar") {
                EXPECT_LT(r->worldBounds().min().y, lowestZoneTop) << PathOf(go) << " does not reach the grass";
                return;
            }
            const Bounds b = r->worldBounds();
            for (const DriveSpace& s : spaces)
                EXPECT_FALSE(Overlap(b, s.bounds, 0.05f)) << PathOf(go) << " stands in the way over " << s.piece;
            // Posts and towers may stand in the water like the pillars; a far hill may run into the pool's
            // far end; trees, grandstands and boards stand on the grass.
            const bool pier = go->name == "Post" || go->name == "Tower" || go->name == "Hill";
            for (const Bounds& pool : pools) {
                if (!pier) {
                    EXPECT_FALSE(Overlap(b, pool, 0.05f)) << PathOf(go) << " stands in the water";
                }
            }
        });
        EXPECT_GT(drawn, 0);
    }
    EXPECT_EQ(levels, 10);  // five mega-ramp and five stunt levels, each with its park

    // The grass lies under every game-over zone, so a car falling off is out before it meets the grass.
    GameObject* park = GameObject::Find("Park");
    ASSERT_NE(park, nullptr);
    const float grass = park->GetComponent<MeshRenderer>()->worldBounds().max().y;
    Each([&](GameObject* go) {
        auto* col = go->GetComponent<BoxCollider>();
        if (!col || !col->isTrigger || !go->GetComponent<Gameover>()) return;
        Transform* t = go->transform();
        const float top = t->TransformPoint(col->center).y + col->size.y * t->lossyScale().y / 2;
        EXPECT_LT(grass, top) << PathOf(go);
    });
}

}  // namespace
