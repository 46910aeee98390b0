// The gear the race HUD shows, as the player sees it while a shipped car speeds up and slows down: the
// label follows the car's own gearbox one gear at a time, up under full throttle and back down to first
// under the brakes, on the HUD label and on the 3D gear text alike.
#include <string>
#include <vector>

#include "platform/render/TextMesh.h"
#include "platform/ui/Text.h"
#include "presentation/RaceUI.h"
#include "race/Statistics.h"
#include "tests/vehicles/VehicleFixture.h"

using Brumo::RaceUI;
using Brumo::Statistics;

namespace {

class HudGearTest : public VehicleTest {
protected:
    // A HUD with only its gear label and 3D gear text, reading the given racer.
    RaceUI* Hud(GameObject* car) {
        GameObject* hud = GameObject::Create("HUD");
        RaceUI* ui = hud->AddComponent<RaceUI>();
        ui->fadeOnStart = false;
        label_ = GameObject::Create("GearLabel")->AddComponent<Text>();
        text3D_ = GameObject::Create("GearText3D")->AddComponent<TextMesh>();
        ui->vehicleUI.currentGear = label_;
        ui->vehicleUI.gearText3D = text3D_;
        ui->player = car->GetComponent<Statistics>();
        return ui;
    }
    // Runs frames until `done` or `limit` frames, and returns each gear the label changed to, the first
    // one included.
    template <class Done> std::vector<std::string> Watch(Vehicle* v, int limit, Done done) {
        std::vector<std::string> shown{label_->text};
        for (int i = 0; i < limit && !done(); ++i) {
            Frames(1);
            // The label may be one frame behind the gearbox, never more.
            const std::string now = std::to_string(v->gears.currentGear);
            EXPECT_TRUE(label_->text == now || label_->text == shown.back()) << label_->text << " vs " << now;
            EXPECT_EQ(text3D_->text, label_->text) << "the 3D text shows the same gear";
            if (label_->text != shown.back()) shown.push_back(label_->text);
        }
        return shown;
    }
    Text* label_ = nullptr;
    TextMesh* text3D_ = nullptr;
};

// Consecutive gears, each one more (or less) than the one before.
void ExpectSteps(const std::vector<std::string>& shown, int step, const char* what) {
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(std::stoi(shown[i]), std::stoi(shown[i - 1]) + step) << what << ": gear " << i;
}

TEST_F(HudGearTest, TheShownGearGoesUpWithTheThrottleAndBackDownUnderTheBrakes) {
    Ground();
    GameObject* go = Spawn("Apex");
    ASSERT_NE(go, nullptr);
    auto* car = go->GetComponent<Vehicle>();
    ASSERT_NE(go->GetComponent<Statistics>(), nullptr);
    Hud(go);
    Frames(1);
    EXPECT_EQ(label_->text, "1") << "standing in first";

    Pedals().throttle = 1;
    const std::vector<std::string> up = Watch(car, 60 * 30, [&] { return car->gears.currentGear >= 4; });
    ASSERT_GE(up.size(), 4u) << "four gears shown on the way up, got " << up.back();
    EXPECT_EQ(up.front(), "1");
    ExpectSteps(up, +1, "speeding up");

    Pedals() = {};
    Pedals().brake = 1;
    const std::vector<std::string> down =
        Watch(car, 60 * 30, [&] { return car->ForwardSpeedKmh() < 1.0f && label_->text == "1"; });
    ASSERT_GE(down.size(), 2u);
    ExpectSteps(down, -1, "slowing down");
    EXPECT_EQ(down.back(), "1") << "back in first once stopped";
}

}  // namespace
