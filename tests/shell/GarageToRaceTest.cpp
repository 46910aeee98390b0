// The garage's showroom and the race's grid show the player's vehicle the same: the template the garage
// sells, with the paint and rims the garage stored, for every vehicle in the shipped garage.
#include <map>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "tests/shell/ShippedMenuFixture.h"
#include "vehicles/VehicleDisplay.h"
#include "game/GamePrefKeys.h"
#include "vehicles/VehiclePrefKeys.h"

namespace {

// What each renderer under a vehicle draws, by its path below the vehicle's root.
struct Drawn {
    std::string mesh, texture;
    Color color;
    // Alpha is left out of the comparison, so two parts that differ only in the alpha of their
    // colour count as drawn the same.
    bool operator==(const Drawn& o) const {
        return mesh == o.mesh && texture == o.texture && color.r == o.color.r && color.g == o.color.g &&
               color.b == o.color.b;
    }
};
// Climbs from `go` to `root`, putting each name in front of what it has so far: a Rim under a
// Wheel under the root gives "/Wheel/Rim". The root's own name is left out, so a showroom model
// and a race car match even when their roots are named differently. The root itself gives an empty
// path.
std::string PathBelow(const GameObject& root, const GameObject& go) {
    std::string path;
    for (const Transform* t = go.transform(); t && t != root.transform(); t = t->parent())
        path = "/" + t->gameObject()->name + path;
    return path;
}
// Keyed by path, so siblings of the same name share one entry and the one visited last is kept.
std::map<std::string, Drawn> DrawnBy(const GameObject& root) {
    std::map<std::string, Drawn> out;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true))
        out[PathBelow(root, *r->gameObject())] = {r->mesh, r->material.texture, r->material.color};
    return out;
}

class GarageToRace : public ShippedMenuFixture {
protected:
    void SetUp() override { OpenStore("rampline-garage-race-"); }
    // Loads a race track with the vehicle stored as the garage's race start stores it.
    GameObject* RacePlayer() {
        // The old engine goes before the new one is built, since assigning straight away would
        // construct the second while the first still lived. Callers copy the strings and maps they
        // need from the menu before coming here, and use none of its pointers afterwards.
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // Callers check the returned pointer instead, which is null when there is no race manager.
        EXPECT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
        Frames(2);
        Brumo::RaceManager* rm = Brumo::RaceManager::instance.get();
        return rm ? rm->player() : nullptr;
    }
};

// Stored paint and rim positions, nothing stored (-1), the last option (-2 stands for it).
struct Stored {
    int paint, rim;
};

// For each stored row and each vehicle, writes the choice, opens the garage, takes down what its
// showroom describes and draws, then loads the race from the same store and compares the two.
TEST_F(GarageToRace, TheShowroomAndTheGridShowTheSameTemplatePaintAndRims) {
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    struct Vehicle {
        std::string name, resource;
    };
    // Copied by value because the menu is opened again on every pass below, while this list drives
    // the whole loop.
    std::vector<Vehicle> garage;
    for (const auto& v : menu->menuVehicles) garage.push_back({v.name, v.resourceName});
    const int paints = static_cast<int>(menu->bodyColors.size()), rims = static_cast<int>(menu->rims.size());
    ASSERT_GE(garage.size(), 6u);
    ASSERT_GT(paints, 1);
    ASSERT_GT(rims, 1);

    for (const Stored& row : {Stored{-1, -1}, Stored{3, 2}, Stored{-2, -2}, Stored{1, -1}}) {
        for (const Vehicle& v : garage) {
            SCOPED_TRACE(v.name + " paint " + std::to_string(row.paint) + " rim " + std::to_string(row.rim));
            // Drops what the previous vehicle and row stored. A position of -1 is then tested as a
            // key that is absent, not as a stored number.
            Prefs::DeleteAll();
            // -2 becomes the last valid position: with 8 paints it gives 7. -1 passes through and
            // is skipped by the two writes below.
            const int paint = row.paint == -2 ? paints - 1 : row.paint, rim = row.rim == -2 ? rims - 1 : row.rim;
            if (paint >= 0) Prefs::Set(PrefKeys::CurrentBodyColorKey(v.name), paint);
            if (rim >= 0) Prefs::Set(PrefKeys::CurrentRimKey(v.name), rim);

            menu = Open();
            ASSERT_NE(menu, nullptr);
            int index = -1;
            for (size_t i = 0; i < menu->menuVehicles.size(); ++i)
                if (menu->menuVehicles[i].name == v.name) index = static_cast<int>(i);
            VehicleDisplay* display = menu->DisplayOf(index);
            ASSERT_NE(display, nullptr) << "the showroom shows no race template";
            ASSERT_NE(display->model(), nullptr);
            EXPECT_EQ(display->vehicle, "PlayerVehicles/" + v.resource);
            // The description and the drawn parts are held by value, as the showroom's engine is
            // replaced before they are compared with the race.
            const VehicleDescription garageSays = display->description();
            const std::map<std::string, Drawn> shown = DrawnBy(*display->model());
            // With nothing stored both must read -1, so the description keeps "no choice" apart
            // from the option at position 0.
            EXPECT_EQ(garageSays.paint, paint);
            EXPECT_EQ(garageSays.rim, rim);

            // The race finds the vehicle by its resource name, while the paint and rim keys above
            // use its display name.
            Prefs::Set(PrefKeys::PlayerVehicle, v.resource);
            GameObject* player = RacePlayer();
            ASSERT_NE(player, nullptr);
            const VehicleLivery* livery = player->GetComponent<VehicleLivery>();
            ASSERT_NE(livery, nullptr);
            // Built from the livery alone, so the template path is filled in from the race manager
            // before the whole descriptions are compared.
            VehicleDescription raceSays = VehicleDescription::Stored(*livery);
            raceSays.templatePath = Brumo::RaceManager::instance->playerCar.path;
            EXPECT_EQ(raceSays, garageSays);

            // Every part on the turntable is drawn on the grid, in the same mesh, texture and colour.
            const std::map<std::string, Drawn> raced = DrawnBy(*player);
            int painted = 0;
            // Goes through the showroom's parts only; the race car may carry parts the turntable
            // doesn't have.
            for (const auto& [path, drawn] : shown) {
                auto it = raced.find(path);
                ASSERT_NE(it, raced.end()) << path << " is not on the race's vehicle";
                EXPECT_TRUE(it->second == drawn) << path << ": " << it->second.texture << " in the race, "
                                                 << drawn.texture << " in the garage";
                // Equal parts alone would also pass if garage and race both ignored the stored
                // paint, so at least one part has to wear its texture.
                if (paint >= 0 && drawn.texture == livery->paints[static_cast<size_t>(paint)]) ++painted;
            }
            if (paint >= 0) {
                EXPECT_GT(painted, 0) << "the stored paint is on no part";
            }
        }
    }
}

TEST_F(GarageToRace, TheGaragesOptionTexturesAreTheTemplatesLivery) {
    // The customise screen previews with its own per-vehicle textures; the race knows only the template's
    // livery. They must name the same textures, position for position.
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    for (size_t i = 0; i < menu->menuVehicles.size(); ++i) {
        SCOPED_TRACE(menu->menuVehicles[i].name);
        VehicleDisplay* display = menu->DisplayOf(static_cast<int>(i));
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->model(), nullptr);
        const VehicleLivery* livery = display->model()->GetComponent<VehicleLivery>();
        ASSERT_NE(livery, nullptr);
        EXPECT_EQ(livery->vehicleName, menu->menuVehicles[i].name);
        // The sizes are asserted first because the loops below index the menu's options by the
        // livery's positions. Within an option, `visualUpgrade` is indexed by vehicle.
        ASSERT_EQ(livery->paints.size(), menu->bodyColors.size());
        ASSERT_EQ(livery->rims.size(), menu->rims.size());
        for (size_t p = 0; p < livery->paints.size(); ++p)
            EXPECT_EQ(menu->bodyColors[p].visualUpgrade[i].texture, livery->paints[p]) << "paint " << p;
        for (size_t p = 0; p < livery->rims.size(); ++p)
            EXPECT_EQ(menu->rims[p].visualUpgrade[i].texture, livery->rims[p]) << "rim " << p;
    }
}

TEST_F(GarageToRace, APreviewIsTakenBackAndAnAppliedPaintIsWhatTheRaceWears) {
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    GameObject* model = menu->DisplayOf(0)->model();
    ASSERT_NE(model, nullptr);
    const std::optional<std::string> own = VehicleLivery::TextureOf(*model, LiveryPart::Slot::Body);
    ASSERT_TRUE(own);
    menu->VehicleSelect();
    menu->Customize();
    const MenuManager::VisualUpgrade& yellow = menu->bodyColors[3];
    // The option has to cost something: in a fresh store it is then not owned, and selecting it is
    // only a preview.
    ASSERT_GT(yellow.price, 0);
    menu->SelectColor(yellow.ID);
    EXPECT_EQ(VehicleLivery::TextureOf(*model, LiveryPart::Slot::Body), yellow.visualUpgrade[0].texture);
    menu->Back();  // not bought: the showroom shows the paint it had
    EXPECT_EQ(VehicleLivery::TextureOf(*model, LiveryPart::Slot::Body), own);
    EXPECT_FALSE(Prefs::HasKey(PrefKeys::CurrentBodyColorKey(menu->menuVehicles[0].name)));

    // An owned option applied is stored, and the race puts it on.
    const MenuManager::VisualUpgrade& gold = menu->rims[2];
    // Ownership is written straight to the store, under the option's id, in place of a purchase.
    Prefs::Set(PrefKeys::VehicleRimKey(gold.ID, menu->menuVehicles[0].name), 1);
    menu->Customize();
    menu->SelectRim(gold.ID);
    menu->ApplyCustomizationChanges();
    // What is stored is the option's position in the list, 2, and not its id.
    EXPECT_EQ(Prefs::Get(PrefKeys::CurrentRimKey(menu->menuVehicles[0].name), -1), 2);
    // Copied because `gold` refers into the menu, which is not used once the race's engine
    // replaces it.
    const std::string rimTexture = gold.visualUpgrade[0].texture;
    EXPECT_NE(VehicleLivery::TextureOf(*model, LiveryPart::Slot::Rim), std::nullopt);
    EXPECT_EQ(VehicleLivery::TextureOf(*model, LiveryPart::Slot::Rim), rimTexture);
    Prefs::Set(PrefKeys::PlayerVehicle, menu->menuVehicles[0].resourceName);
    GameObject* player = RacePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(VehicleLivery::TextureOf(*player, LiveryPart::Slot::Rim), rimTexture);
}

TEST_F(GarageToRace, TheStoredOptionsAreOwnedByTheirIdsWhenTheGarageOpens) {
    // Stored as positions before the garage opens; ownership is then expected under the ids of the
    // options at those positions.
    Prefs::Set(PrefKeys::CurrentBodyColorKey("Apex"), 3);
    Prefs::Set(PrefKeys::CurrentRimKey("Apex"), 2);
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    // Ids are not positions: give the options ids of their own and read the store again.
    menu->bodyColors[3].ID = 40;
    menu->rims[2].ID = 70;
    menu->LoadCustomizations();
    EXPECT_EQ(Prefs::Get(PrefKeys::BodyColorKey(40, "Apex"), 0), 1);
    EXPECT_EQ(Prefs::Get(PrefKeys::VehicleRimKey(70, "Apex"), 0), 1);
    // The numbers are crossed on purpose: 3 is the paint's position asked of the rim keys, and 2
    // the rim's asked of the paint keys. Neither choice may be recorded as the other kind.
    EXPECT_FALSE(Prefs::HasKey(PrefKeys::VehicleRimKey(3, "Apex")));
    EXPECT_FALSE(Prefs::HasKey(PrefKeys::BodyColorKey(2, "Apex")));
}

TEST_F(GarageToRace, AnOptionWithNothingToPaintLogsTheConfigurationMessage) {
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    GameObject* model = menu->DisplayOf(0)->model();
    ASSERT_NE(model, nullptr);
    menu->VehicleSelect();
    menu->Customize();
    struct Case {
        const char* what;
        bool rimsUnmarked, textureMissing;
    };
    // The case with both there has to come first, since nothing here undoes the changes the later
    // cases make to the model and the menu.
    for (const Case& c : {Case{"both there", false, false}, Case{"no rim parts", true, false},
                          Case{"no texture for the vehicle", false, true}}) {
        SCOPED_TRACE(c.what);
        // Leaves and enters the customise screen again, so each case selects its rim from a newly
        // opened screen.
        menu->Back();
        menu->Customize();
        if (c.rimsUnmarked)
            for (LiveryPart* p : model->GetComponentsInChildren<LiveryPart>(true)) p->slot = LiveryPart::Slot::Body;
        if (c.textureMissing) menu->rims[1].visualUpgrade[0].texture.clear();
        // Starts capturing after the screen is open and anew for each case, so only messages from
        // this selection count.
        LogCapture log;
        menu->SelectRim(menu->rims[1].ID);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "rim customizations"), c.rimsUnmarked || c.textureMissing);
    }
}

}  // namespace
