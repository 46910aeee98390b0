// Reading the stored paint and rims of a vehicle and putting them on it: what is taken, what is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/VehicleDescription.h"
#include "vehicles/VehicleDisplay.h"
#include "vehicles/VehiclePrefKeys.h"

namespace {

// Tests two sides of a vehicle's looks: stored choices turned into textures on a car, and JSON
// templates reduced to, or checked for, their drawn parts. The fixture opens an empty preferences
// store and builds a small car in a new engine. Its tests write positions under keys made from the
// vehicle's name, then call Stored to read them, or Dress to read and apply them, and compare the
// textures found on parts looked up by name. The remaining tests work on template JSON alone and
// use neither the fixture nor an engine.
class Description : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's store.
        // Anything left under the same id is removed, so the preferences begin empty.
        dir_ = std::filesystem::temp_directory_path() / ("rampline-description-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(Prefs::Open((dir_ / "prefs.db").string()));
        engine_ = std::make_unique<Engine>();
        // A car with two painted panels, a rim, and a part that carries neither.
        car_ = engine_->CreateObject("Car");
        livery_ = car_->AddComponent<VehicleLivery>();
        livery_->vehicleName = "Kart";
        // The list lengths set the valid positions: 0 to 2 for paint and 0 to 1 for rims. The
        // table of cases below depends on both.
        livery_->paints = {"paint_blue", "paint_red", "paint_yellow"};
        livery_->rims = {"rim_silver", "rim_gold"};
        for (auto [name, slot] : {std::pair{"Hull", LiveryPart::Slot::Body}, {"Roof", LiveryPart::Slot::Body},
                                  {"Rim", LiveryPart::Slot::Rim}}) {
            GameObject* p = engine_->CreateObject(name, car_->transform());
            MeshRenderer* r = p->AddComponent<MeshRenderer>();
            // Each part starts with option 0 of its list, so a test that wants to see a change has
            // to store another position.
            r->material.texture = slot == LiveryPart::Slot::Body ? "paint_blue" : "rim_silver";
            p->AddComponent<LiveryPart>()->slot = slot;
        }
        // Has a renderer but no LiveryPart, so a dresser that painted every renderer would show up
        // here.
        GameObject* glass = engine_->CreateObject("Glass", car_->transform());
        glass->AddComponent<MeshRenderer>()->material.color = Color{0.1f, 0.1f, 0.2f, 1};
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the store is closed before the directory holding its file is
        // deleted.
        engine_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // Looks the part up by name alone, not under a given car, so part names must be unique within
    // a test. The part must exist and carry a MeshRenderer.
    std::string TextureOf(const char* part) {
        return GameObject::Find(part)->GetComponent<MeshRenderer>()->material.texture;
    }
    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
    GameObject* car_ = nullptr;
    VehicleLivery* livery_ = nullptr;
};

TEST_F(Description, StoredPositionsAreTakenOnlyWithinTheLiverysOptions) {
    struct Case {
        const char* what;
        // An empty optional means the key is never written, which differs from a stored -1: both
        // give position -1, but only the stored one is logged.
        std::optional<int32_t> paint, rim;
        int32_t wantPaint, wantRim;
        bool logged;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, -1, -1, false},
        {"first options", 0, 0, 0, 0, false},
        {"last options", 2, 1, 2, 1, false},
        {"one past the last", 3, 2, -1, -1, true},
        {"negative", -1, -5, -1, -1, true},
        {"paint only", 1, std::nullopt, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a row would inherit the one before: "paint only" would still find the rim
        // -5 stored by "negative" and log an error.
        Prefs::DeleteAll();
        if (c.paint) Prefs::Set(PrefKeys::CurrentBodyColorKey("Kart"), *c.paint);
        if (c.rim) Prefs::Set(PrefKeys::CurrentRimKey("Kart"), *c.rim);
        LogCapture log;
        VehicleDescription d = VehicleDescription::Stored(*livery_);
        EXPECT_EQ(d.paint, c.wantPaint);
        EXPECT_EQ(d.rim, c.wantRim);
        // The sign is tested before the cast, since -1 as a size_t would index far past the list.
        EXPECT_EQ(d.paintTexture, c.wantPaint < 0 ? "" : livery_->paints[static_cast<size_t>(c.wantPaint)]);
        EXPECT_EQ(d.rimTexture, c.wantRim < 0 ? "" : livery_->rims[static_cast<size_t>(c.wantRim)]);
        // The keys are spelled out here instead of built with PrefKeys, so a change in their
        // format fails the test.
        EXPECT_EQ(log.Contains(LogLevel::Error, "CurrentBodyColorKart") ||
                      log.Contains(LogLevel::Error, "CurrentRimKart"),
                  c.logged);
    }
}

TEST_F(Description, APositionStoredAsTextIsRefusedWithALogLine) {
    // As a number, 2 would be the valid last paint, so the refusal can only come from the stored
    // type.
    Prefs::SetString("CurrentBodyColorKart", "2");
    LogCapture log;
    VehicleDescription d = VehicleDescription::Stored(*livery_);
    EXPECT_EQ(d.paint, -1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "CurrentBodyColorKart"));
}

TEST_F(Description, DressingPaintsEveryMarkedPartAndNothingElse) {
    Prefs::Set(PrefKeys::CurrentBodyColorKey("Kart"), 2);
    Prefs::Set(PrefKeys::CurrentRimKey("Kart"), 1);
    VehicleDescription d = VehicleDescription::Dress(*car_, "PlayerVehicles/Kart");
    EXPECT_EQ(d.templatePath, "PlayerVehicles/Kart");
    EXPECT_EQ(TextureOf("Hull"), "paint_yellow");
    EXPECT_EQ(TextureOf("Roof"), "paint_yellow");
    EXPECT_EQ(TextureOf("Rim"), "rim_gold");
    EXPECT_EQ(TextureOf("Glass"), "");

    // Another vehicle's choices are not this one's; nothing stored keeps what the template drew.
    Prefs::DeleteAll();
    // "Karting" begins with "Kart", so a lookup by prefix would turn the hull to paint_red, option
    // 1. It keeps the yellow from the first Dress.
    Prefs::Set(PrefKeys::CurrentBodyColorKey("Karting"), 1);
    VehicleDescription::Dress(*car_, "PlayerVehicles/Kart");
    EXPECT_EQ(TextureOf("Hull"), "paint_yellow");
}

// The hull is marked as a livery part, but the marking alone is not enough: with no VehicleLivery
// on the vehicle there are no options to choose from.
TEST_F(Description, AVehicleWithoutALiveryIsLeftAsBuilt) {
    GameObject* plain = engine_->CreateObject("Plain");
    GameObject* hull = engine_->CreateObject("PlainHull", plain->transform());
    hull->AddComponent<MeshRenderer>()->material.texture = "checker";
    hull->AddComponent<LiveryPart>();
    Prefs::Set(PrefKeys::CurrentBodyColorKey(""), 1);
    VehicleDescription d = VehicleDescription::Dress(*plain, "PlayerVehicles/Plain");
    EXPECT_EQ(d.vehicleName, "");
    EXPECT_EQ(d.paint, -1);
    EXPECT_EQ(TextureOf("PlainHull"), "checker");
}

TEST(VehicleDisplayLooks, KeepsPlacementsAndDrawnPartsAndDropsTheRest) {
    const nlohmann::json full = nlohmann::json::parse(R"({
        "name": "Car", "id": "car", "tag": "Player",
        "components": [{"type": "Rigidbody", "mass": 900}, {"type": "VehicleLivery", "vehicleName": "Car"},
                       {"type": "Car_Controller"}],
        "children": [
          {"name": "Body", "components": [{"type": "BoxCollider"}]},
          {"name": "Chassis", "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2], "active": false,
           "children": [{"name": "Hull", "components": [{"type": "MeshRenderer", "mesh": "roundedbox"},
                                                        {"type": "LiveryPart", "slot": "Body"},
                                                        {"type": "AudioSource"}]}]}]})");
    const nlohmann::json looks = VehicleDisplay::LooksOf(full);
    EXPECT_EQ(looks["name"], "Car");
    EXPECT_FALSE(looks.contains("tag")) << "a vehicle on show is not the player";
    // Rigidbody and Car_Controller are dropped and only the livery stays. The sizes are asserted
    // before indexing because reading a missing element of const JSON is undefined.
    ASSERT_EQ(looks["components"].size(), 1u);
    EXPECT_EQ(looks["components"][0]["type"], "VehicleLivery");
    ASSERT_EQ(looks["children"].size(), 2u);
    // Body loses its only component yet stays as an object, without even an empty list, so Chassis
    // is still child 1.
    EXPECT_FALSE(looks["children"][0].contains("components")) << "colliders are not shown";
    const nlohmann::json& chassis = looks["children"][1];
    EXPECT_EQ(chassis["position"], full["children"][1]["position"]);
    EXPECT_EQ(chassis["rotation"], full["children"][1]["rotation"]);
    EXPECT_EQ(chassis["scale"], full["children"][1]["scale"]);
    EXPECT_EQ(chassis["active"], false);
    const nlohmann::json& hull = chassis["children"][0]["components"];
    ASSERT_EQ(hull.size(), 2u);
    EXPECT_EQ(hull[0]["type"], "MeshRenderer");
    EXPECT_EQ(hull[1]["type"], "LiveryPart");
}

}  // namespace

namespace {

// Every object in a template's tree, depth first.
void Objects(const nlohmann::json& o, std::vector<const nlohmann::json*>& out) {
    // Stores pointers into the caller's tree, so the template must outlive the list and stay
    // unmodified.
    out.push_back(&o);
    if (auto ch = o.find("children"); ch != o.end())
        for (const nlohmann::json& c : *ch) Objects(c, out);
}
// Looks at the object's own components only, not at its children's.
bool Has(const nlohmann::json& o, std::string_view type) {
    if (auto c = o.find("components"); c != o.end())
        for (const nlohmann::json& comp : *c)
            if (comp.value("type", "") == type) return true;
    return false;
}

TEST(ShippedLooks, DrawnPartsCarryNoPhysicsAndThePlayersVehiclesCanBeDressed) {
    Resources::SetRoot(RAMPLINE_ASSETS);
    // The flag says whether the root must carry a VehicleLivery.
    const std::vector<std::pair<const char*, bool>> templates = {
        {"Apex", true}, {"Slider", true}, {"Comet", true}, {"Brute", true}, {"Viper", true},
        {"Scrambler", true}, {"RaceCar", true}, {"Opponent_Red", false}, {"Opponent_Yellow", false}};
    for (auto [name, player] : templates) {
        SCOPED_TRACE(name);
        const Template* t = Resources::LoadTemplate(std::string("PlayerVehicles/") + name);
        ASSERT_NE(t, nullptr);
        std::vector<const nlohmann::json*> all;
        Objects(t->root, all);
        int body = 0, rim = 0, colliders = 0, lit = 0;
        for (const nlohmann::json* o : all) {
            const bool drawn = Has(*o, "MeshRenderer");
            // Counts objects with a collider, not colliders: two on one object add one.
            if (Has(*o, "BoxCollider") || Has(*o, "SphereCollider") || Has(*o, "MeshCollider")) {
                ++colliders;
                EXPECT_FALSE(drawn) << o->value("name", "") << ": a drawn part must not collide";
            }
            EXPECT_FALSE(drawn && Has(*o, "Rigidbody")) << o->value("name", "");
            // Any slot other than "Rim", or none at all, counts as body.
            if (auto c = o->find("components"); c != o->end())
                for (const nlohmann::json& comp : *c)
                    if (comp.value("type", "") == "LiveryPart") (comp.value("slot", "") == "Rim" ? rim : body) += 1;
            if (o->value("name", "") == "BrakeLights") {
                // A missing "active" reads as true, so the template has to say false outright.
                EXPECT_EQ(o->value("active", true), false) << "the brake lights are lit only while braking";
                for (const nlohmann::json& lamp : o->at("children")) lit += Has(lamp, "MeshRenderer");
            }
        }
        EXPECT_EQ(colliders, 1) << "the body's one box";
        EXPECT_GT(body, 0);
        EXPECT_GT(rim, 0);
        EXPECT_GT(lit, 0);
        // Checked both ways: an opponent with a livery fails just as a player's vehicle without
        // one does.
        EXPECT_EQ(Has(t->root, "VehicleLivery"), player) << "the player's vehicles carry the garage's options";
    }
}

}  // namespace
