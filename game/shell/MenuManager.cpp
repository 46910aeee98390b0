/*
 * Drives the main menu as a small state machine: handlers change the state or an index, and
 * UpdateUI then redraws the panels, labels and buttons from those members. Awake loads the stored
 * progress and settings, Start hooks up the widgets and picks the opening panel, and Update
 * handles the back key, the turning model and the stat bars. A purchase goes from Buy through a
 * pending record to AcceptPrompt, which checks it again before charging. Colours and rims are
 * tried on the model first, with the old texture kept until the choice is applied or reverted.
 * Play and playFreeMode write the race keys and then hand over to a coroutine that loads the
 * scene.
 */
#include "game/shell/MenuManager.h"

#include <algorithm>
#include <cmath>

#include "ads/AdManager.h"
#include "game/GamePrefKeys.h"
#include "game/shell/MenuLinks.h"
#include "game/shell/MenuRules.h"
#include "game/shell/ToggleLabel.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "presentation/PresentationPrefKeys.h"
#include "race/PlayerData.h"
#include "race/RacePrefKeys.h"
#include "vehicles/VehicleDisplay.h"
#include "race/TrackSelection.h"

// Registers the component under this name.
RL_COMPONENT(MenuManager, "MenuManager");
RL_ENUM_NAMES(MenuManager::State, "Main", "VehicleSelect", "TrackSelect", "Customize", "Settings", "Loading");

// Pairs each listed member with the name it goes by in data. The strings are matched as text, so
// renaming one cuts the link to values stored under the old name, even if the member itself is
// unchanged.
template <class V> void MenuManager::Fields(V& v) {
    v("state", state);
    v("menuVehicles", menuVehicles);
    v("menuTracks", menuTracks);
    v("bodyColors", bodyColors);
    v("rims", rims);
    v("applyExpensiveGraphicChanges", applyExpensiveGraphicChanges);
    v("autoRotateVehicles", autoRotateVehicles);
    v("rotateVehicleByDrag", rotateVehicleByDrag);
    v("rotateSpeed", rotateSpeed);
    v("maxOpponents", maxOpponents);
    v("raceTypes", raceTypes);
    v("carSpawnPoint", carSpawnPoint);
    v("emailAddress", emailAddress);
    v("emailSubject", emailSubject);
    v("emailBody", emailBody);
    v("mainPanel", mainPanel);
    v("vehicleSelectPanel", vehicleSelectPanel);
    v("trackSelectPanel", trackSelectPanel);
    v("customizePanel", customizePanel);
    v("vehicleStats", vehicleStats);
    v("dashboardViewPanel", dashboardViewPanel);
    v("settingsPanel", settingsPanel);
    v("promptPanel", promptPanel);
    v("loadingPanel", loadingPanel);
    v("colorsPanel", colorsPanel);
    v("rateUsUIPanel", rateUsUIPanel);
    v("exitUIPanel", exitUIPanel);
    v("playerCurrency", playerCurrency);
    v("menuState", menuState);
    v("vehicleName", vehicleName);
    v("trackName", trackName);
    v("raceType", raceType);
    v("lapCount", lapCount);
    v("aiCount", aiCount);
    v("aiDifficulty", aiDifficulty);
    v("bestTime", bestTime);
    v("trackLength", trackLength);
    v("promptTitle", promptTitle);
    v("promptText", promptText);
    v("itemPrice", itemPrice);
    v("selectVehicleButton", selectVehicleButton);
    v("buyVehicleButton", buyVehicleButton);
    v("customizeButton", customizeButton);
    v("raceButton", raceButton);
    v("buyTrackButton", buyTrackButton);
    v("apply", apply);
    v("buy", buy);
    v("accept", accept);
    v("cancel", cancel);
    v("nextArrow", nextArrow);
    v("prevArrow", prevArrow);
    v("speed", speed);
    v("accel", accel);
    v("handling", handling);
    v("braking", braking);
    v("trackImage", trackImage);
    v("locked", locked);
    v("cart", cart);
    v("loadingBar", loadingBar);
    v("trackImages", trackImages);
    v("trackPrice", trackPrice);
    v("cartTotal", cartTotal);
    v("trackLocked", trackLocked);
    v("trackSelectButton", trackSelectButton);
    v("playerName", playerName);
    v("masterVolume", masterVolume);
    v("soundToggle", soundToggle);
    v("graphicLevel", graphicLevel);
    v("mobileTouchSteer", mobileTouchSteer);
    v("mobileTiltSteer", mobileTiltSteer);
    v("mobileAutoAcceleration", mobileAutoAcceleration);
}

// Makes the handlers callable by name, which is how scene data can wire a button to them. The
// spelling and case of each string are part of that contract.
void MenuManager::Methods(MethodTable<MenuManager>& m) {
    m("VehicleSelect", &MenuManager::VehicleSelect);
    m("TrackSelect", &MenuManager::TrackSelect);
    m("Customize", &MenuManager::Customize);
    m("Settings", &MenuManager::Settings);
    m("Back", &MenuManager::Back);
    m("NextArrow", &MenuManager::NextArrow);
    m("PreviousArrow", &MenuManager::PreviousArrow);
    m("ChooseVehicle", &MenuManager::ChooseVehicle);
    m("Buy", &MenuManager::Buy);
    m("AcceptPrompt", &MenuManager::AcceptPrompt);
    m("ClosePromptPanel", &MenuManager::ClosePromptPanel);
    m("ApplyCustomizationChanges", &MenuManager::ApplyCustomizationChanges);
    m("SelectColor", &MenuManager::SelectColor);
    m("SelectRim", &MenuManager::SelectRim);
    m("AdjustRaceType", &MenuManager::AdjustRaceType);
    m("AdjustLaps", &MenuManager::AdjustLaps);
    m("AdjustAiCount", &MenuManager::AdjustAiCount);
    m("AdjustAiDifficulty", &MenuManager::AdjustAiDifficulty);
    m("Play", &MenuManager::Play);
    m("playFreeMode", &MenuManager::playFreeMode);
    m("ToggleSound", &MenuManager::ToggleSound);
    m("ToggleTouchControl", &MenuManager::ToggleTouchControl);
    m("ToggleTiltControl", &MenuManager::ToggleTiltControl);
    m("ToggleAutoAccel", &MenuManager::ToggleAutoAccel);
    m("SetMasterVolFromSlider", &MenuManager::SetMasterVolFromSlider);
    m("SetPlayerNameFromInputField", &MenuManager::SetPlayerNameFromInputField);
    m("GetGrahicLevelFromDropdown", &MenuManager::GetGrahicLevelFromDropdown);
    m("ShowDashboardView", &MenuManager::ShowDashboardView);
    m("HideDashboardView", &MenuManager::HideDashboardView);
    m("InitDashboardView", &MenuManager::InitDashboardView);
    m("SendMail", &MenuManager::SendMail);
    m("OpenRateURL", &MenuManager::OpenRateURL);
    m("OpenMoreGamesURL", &MenuManager::OpenMoreGamesURL);
    m("CloseRateUsUI", &MenuManager::CloseRateUsUI);
    m("ShowExitUI", &MenuManager::ShowExitUI);
    m("NoInExitUI", &MenuManager::NoInExitUI);
    m("UpdateUI", &MenuManager::UpdateUI);
}

namespace {
// Null when no ad facade exists, so callers test the result before using it.
Orvel::AdManager* Ads() { return Singleton<Orvel::AdManager>::Instance(); }

// This helper and the two below skip a reference that is unset, which lets a scene leave out
// widgets it does not need.
void SetText(const Ref<Text>& t, const std::string& s) {
    if (Text* label = t.get()) label->text = s;
}
void Show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}
// Switches the button's whole game object, so a hidden button takes neither space nor taps.
void ShowButton(const Ref<Button>& b, bool on) {
    if (Button* button = b.get()) button->gameObject()->SetActive(on);
}
std::string Price(int64_t amount) { return MenuRules::FormatCurrency(amount) + " Currency"; }

}  // namespace

// Null for an index outside the list, which includes index 0 of an empty list. The pointer goes
// into the vector itself, so it must not be kept across a change of the list's size.
MenuManager::MenuVehicle* MenuManager::shownVehicle() {
    if (vehicleIndex < 0 || vehicleIndex >= static_cast<int32_t>(menuVehicles.size())) return nullptr;
    return &menuVehicles[static_cast<size_t>(vehicleIndex)];
}

// Same contract as shownVehicle: callers must expect null when there are no tracks.
MenuManager::MenuTrack* MenuManager::shownTrack() {
    if (trackIndex < 0 || trackIndex >= static_cast<int32_t>(menuTracks.size())) return nullptr;
    return &menuTracks[static_cast<size_t>(trackIndex)];
}

// ---------------------------------------------------------------- start-up

void MenuManager::Awake() {
    // The order matters: unlockNextLevel sets the track flags from the stored progress, and
    // LoadValues then writes the flags that are set to the store through
    // CheckForUnlockedVehiclesAndTracks. The other way round, newly reached tracks would be open
    // in this session but not recorded as unlocked.
    instance = this;
    unlockNextLevel();
    LoadValues();
    Time::SetTimeScale(1.0f);
}

void MenuManager::OnDestroy() {
    // Clears the pointer only if it still means this object; a newer menu may have put itself
    // there in its own Awake, and that one must stay.
    if (instance.get() == this) instance = nullptr;
}

void MenuManager::unlockNextLevel() {
    // Tracks 0 .. "levelLocking" are unlocked; past the last track the store holds the track count, so the
    // loop stops at the end of the list.
    int32_t unlockedUpTo = Prefs::Get(PrefKeys::LevelLocking);
    // With 2 stored, tracks 0, 1 and 2 open; with 12 stored and ten tracks, the loop ends after
    // track 9. A negative value opens none.
    for (int32_t i = 0; i <= unlockedUpTo && i < static_cast<int32_t>(menuTracks.size()); ++i)
        menuTracks[static_cast<size_t>(i)].unlocked = true;
}

// Fills the members and widgets from the store. The widgets are set without notifying, so loading
// a value does not run the handler that would save it again.
void MenuManager::LoadValues() {
    Brumo::PlayerData::LoadCurrency();
    // Without a stored choice, or when StoredPosition yields nothing for this list size,
    // vehicleIndex keeps the value it had.
    if (Prefs::HasKey(PrefKeys::SelectedVehicle)) {
        if (auto i = MenuRules::StoredPosition(Prefs::Get(PrefKeys::SelectedVehicle),
                                               static_cast<int32_t>(menuVehicles.size()), "SelectedVehicle"))
            vehicleIndex = *i;
    }
    if (Slider* s = masterVolume.get())
        s->SetValueWithoutNotify(Prefs::Get(PrefKeys::MasterVolume));
    // The level goes through SetGraphicsQuality, so it is applied and written back, not just
    // shown.
    if (Prefs::HasKey(PrefKeys::GraphicLevel)) {
        if (auto level = MenuRules::StoredPosition(Prefs::Get(PrefKeys::GraphicLevel),
                                                   static_cast<int32_t>(QualitySettings::names().size()), "GraphicLevel"))
            SetGraphicsQuality(*level);
    }
    if (InputField* f = playerName.get(); f && Prefs::HasKey(PrefKeys::PlayerName))
        f->SetTextWithoutNotify(Prefs::Get(PrefKeys::PlayerName));
    if (Toggle* t = mobileAutoAcceleration.get())
        t->SetIsOnWithoutNotify(Prefs::Get(PrefKeys::AutoAcceleration) == "True");
    // Both toggles are compared with the same stored string, so they cannot both come on from
    // here.
    const std::string control = Prefs::Get(PrefKeys::MobileControlType, "");
    if (Toggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(control == PrefKeys::MobileControlTouch);
    if (Toggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(control == PrefKeys::MobileControlTilt);
    CheckForUnlockedVehiclesAndTracks();
    LoadCustomizations();
    // A missing key means sound on, so a first start is not silent; once stored, 1 is on and any
    // other number is off.
    soundOn = !Prefs::HasKey(PrefKeys::SoundOn) || Prefs::Get(PrefKeys::SoundOn, 0) == 1;
    SetSoundToggleLabel();
}

void MenuManager::CheckForUnlockedVehiclesAndTracks() {
    // Brings flag and store into agreement in both directions. An item already unlocked, by the
    // scene data or by unlockNextLevel, is recorded as owned; an item still locked takes its
    // answer from the store, where a missing key counts as locked.
    auto check = [](const std::string& name, bool& unlocked) {
        const auto key = PrefKeys::UnlockedKey(name);
        if (unlocked) Prefs::Set(key, 1);
        unlocked = Prefs::Get(key, 0) == 1;
    };
    for (MenuVehicle& v : menuVehicles) check(v.name, v.unlocked);
    for (MenuTrack& t : menuTracks) check(t.name, t.unlocked);
}

// Dresses each vehicle in its stored colour and rim by one of two routes: a vehicle with a display
// that builds has read its own description, and the others get the stored positions applied here.
void MenuManager::LoadCustomizations() {
    for (size_t i = 0; i < menuVehicles.size(); ++i) {
        const std::string& name = menuVehicles[i].name;
        if (VehicleDisplay* display = DisplayOf(static_cast<int>(i)); display && display->Build()) {
            // The showroom's copy of the race template is dressed from the store as the race dresses the
            // player's vehicle; what it read is recorded as owned, as applying it would.
            const VehicleDescription& d = display->description();
            // The range test comes before the list is indexed, so a description with no valid
            // paint, such as -1, records nothing.
            if (d.paint >= 0 && d.paint < static_cast<int32_t>(bodyColors.size())) {
                const auto owned = PrefKeys::BodyColorKey(bodyColors[static_cast<size_t>(d.paint)].ID, name);
                if (!Prefs::HasKey(owned)) Prefs::Set(owned, 1);
            }
            if (d.rim >= 0 && d.rim < static_cast<int32_t>(rims.size())) {
                const auto owned = PrefKeys::VehicleRimKey(rims[static_cast<size_t>(d.rim)].ID, name);
                if (!Prefs::HasKey(owned)) Prefs::Set(owned, 1);
            }
            // The display already wears its paint and rims, so the material route below is skipped
            // for it.
            continue;
        }
        // StoredPosition is given the size of the list, so a stored value that does not fit it
        // yields no position and the vehicle keeps its look. Applying also resets the current
        // selection, which costs nothing here because nothing has been picked yet during start-up.
        const auto colorKey = PrefKeys::CurrentBodyColorKey(name);
        if (Prefs::HasKey(colorKey)) {
            if (auto p = MenuRules::StoredPosition(Prefs::Get(colorKey), static_cast<int32_t>(bodyColors.size()), colorKey.name))
                ApplyColorCustomization(*p, static_cast<int>(i));
        }
        const auto rimKey = PrefKeys::CurrentRimKey(name);
        if (Prefs::HasKey(rimKey)) {
            if (auto p = MenuRules::StoredPosition(Prefs::Get(rimKey), static_cast<int32_t>(rims.size()), rimKey.name))
                ApplyRimCustomization(*p, static_cast<int>(i));
        }
    }
}

// Null if the index is out of range, the model is unset or the model carries no VehicleDisplay.
// Callers take null as the sign to work on the vehicle's named materials instead.
VehicleDisplay* MenuManager::DisplayOf(int vehicle) const {
    if (vehicle < 0 || vehicle >= static_cast<int>(menuVehicles.size())) return nullptr;
    GameObject* go = menuVehicles[static_cast<size_t>(vehicle)].vehicle.get();
    return go ? go->GetComponent<VehicleDisplay>() : nullptr;
}

// Reads what the vehicle wears now, which SelectColor and SelectRim remember before trying
// something else on. A built display answers for its own model; otherwise the material named for
// the slot is asked, and a vehicle without such a name has no answer.
std::optional<std::string> MenuManager::TextureOn(int vehicle, LiveryPart::Slot slot) const {
    if (VehicleDisplay* display = DisplayOf(vehicle))
        if (GameObject* model = display->Build()) return VehicleLivery::TextureOf(*model, slot);
    // DisplayOf checks the range for itself but returns null for several reasons, so the index has
    // to be tested again before it is used here.
    if (vehicle < 0 || vehicle >= static_cast<int>(menuVehicles.size())) return std::nullopt;
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicle)];
    const std::string& material = slot == LiveryPart::Slot::Body ? v.vehicleBody : v.VehicleRims;
    if (material.empty()) return std::nullopt;
    return Materials::Get(material)->texture;
}

// The writing twin of TextureOn, choosing between display and material in the same way, so a
// texture read by one can be put back by the other. True means something was painted: at least one
// part of a display's model, or the named material.
bool MenuManager::PutTexture(int vehicle, LiveryPart::Slot slot, const std::string& texture) {
    if (VehicleDisplay* display = DisplayOf(vehicle))
        if (GameObject* model = display->Build()) return VehicleLivery::Paint(*model, slot, texture) > 0;
    if (vehicle < 0 || vehicle >= static_cast<int>(menuVehicles.size())) return false;
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicle)];
    const std::string& material = slot == LiveryPart::Slot::Body ? v.vehicleBody : v.VehicleRims;
    if (material.empty()) return false;
    Materials::Get(material)->texture = texture;
    return true;
}

// Runs after Awake has loaded the store, so the selected vehicle and the unlocked flags are in
// place before the first model is shown.
void MenuManager::Start() {
    trackIndex = MenuRules::OpeningTrack(Prefs::Get(PrefKeys::LevelLocking, 0),
                                         static_cast<int32_t>(menuTracks.size()));
    state = State::Main;
    loadingshow = false;
    LoadingNextLevel = false;
    if (Brumo::TrackSelection* sel = Brumo::TrackSelection::instance.get()) sel->LoadingNextLevel = false;
    // Update indexes four entries without checking the size, so they must exist before its first
    // run. Starting at zero lets the bars grow from empty.
    statFill_.assign(4, 0.0f);
    CycleVehicles();

    // The settings widgets report their changes here (the scene may also wire them in data).
    Ref<MenuManager> self = this;
    // The listeners hold a reference and test it before the call, so a widget that reports a
    // change after the menu is gone does not reach a dead object.
    if (Slider* s = masterVolume.get())
        s->onValueChanged.AddListener([self](float) { if (self) self->SetMasterVolFromSlider(); });
    if (InputField* f = playerName.get())
        f->onEndEdit.AddListener([self](const std::string&) { if (self) self->SetPlayerNameFromInputField(); });
    if (Dropdown* d = graphicLevel.get()) {
        // Shows the level in force before the listener is added, and without notifying, so opening
        // the menu does not count as a choice by the player.
        d->SetValueWithoutNotify(QualitySettings::GetQualityLevel());
        d->onValueChanged.AddListener([self](int) { if (self) self->GetGrahicLevelFromDropdown(); });
    }
    if (Toggle* t = mobileAutoAcceleration.get())
        t->onValueChanged.AddListener([self](bool) { if (self) self->ToggleAutoAccel(); });

    // In these members -1 means nothing is picked; other values are positions in the lists, not
    // IDs.
    selectedColorID = selectedRimID = selectedUpgradeID = -1;
    // Dragging overwrites autoRotateVehicles, so the configured value is kept here to be restored
    // when the model is let go.
    autoRotateAtStart_ = autoRotateVehicles;
    InitDashboardView();

    Orvel::AdManager* ads = Ads();
    // A rewarded ad is credited and saved by the facade's payout; the menu only shows the new currency.
    if (ads) rewardSub_ = ads->rewardEarned.Subscribe(this, [this](const Orvel::RewardEarned&) { UpdateUI(); });
    if (ads && ads->ShowGarage) {
        // Back from a level or a race with next or home: the menu opens in the garage.
        ads->ShowGarage = false;
        // The flag has been cleared first, so this happens once per request and the next visit
        // opens on the main panel again. The state must be set before the UpdateUI below draws it.
        ButtonSFX();
        state = State::VehicleSelect;
    }
    UpdateUI();

    Show(rateUsUIPanel, false);
    // The stored counter goes through NextRateCounter once per menu start, and its new value is
    // saved whether or not the request is due. Even when it is due, ShowRateUsUI stays quiet for a
    // player who has already followed the link.
    MenuRules::RateStep rate = MenuRules::NextRateCounter(Prefs::Get(RATEUSCOUNTER_PREF, 0));
    Prefs::Set(RATEUSCOUNTER_PREF, rate.counter);
    if (rate.due) ShowRateUsUI();

    if (ads) {
        // Both banners are taken down first, so what a previous screen left up does not stay when
        // the time check says no ads.
        ads->HideBanner();
        ads->HideAdmobBannerRectangle();
        if (ads->ShowAdsForTimeCheck()) {
            ads->RequestInterstitial();
            ads->ShowBanner02();
        }
    }
    Time::SetTimeScale(1.0f);
}

void MenuManager::Update() {
    // Input and rotation come before the vehicle test, so the back key works even with an empty
    // vehicle list.
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
    RotateVehicle();
    const MenuVehicle* v = shownVehicle();
    if (!v) return;
    const float targets[4] = {v->speed, v->acceleration, v->handling, v->braking};
    Image* bars[4] = {speed.get(), accel.get(), handling.get(), braking.get()};
    // Each frame a bar covers a share of its remaining distance, fast at first and slower near the
    // end. At 60 frames a second the share is 3 / 60 = 0.05, so a bar at 0 with target 0.8 moves
    // to 0.04. A half-second frame would give 1.5; the cap at 1 makes the bar land on its target
    // instead of overshooting.
    const float k = std::min(1.0f, 3.0f * Time::deltaTime());
    for (size_t i = 0; i < 4; ++i) {
        statFill_[i] += (targets[i] - statFill_[i]) * k;
        if (bars[i]) bars[i]->SetFillAmount(statFill_[i]);
    }
}

// ---------------------------------------------------------------- the UI

void MenuManager::UpdateUI() {
    // Redraws from the members on each call and keeps no record of what was shown before, so a
    // handler changes its members first and calls this last. It may safely run twice in a row, as
    // it does on some paths.
    SetText(playerCurrency, Price(Brumo::PlayerData::Currency()));
    if (Image* c = cart.get()) c->SetEnabled(state == State::Customize);
    const bool arrows = state == State::VehicleSelect || state == State::TrackSelect;
    // The dashboard view is not a state of its own but a flag on top of the garage, so it has to
    // be tested beside the state here and below.
    ShowButton(nextArrow, arrows && !dashboard_);
    ShowButton(prevArrow, arrows && !dashboard_);
    Show(vehicleStats, (state == State::VehicleSelect || state == State::Customize) && !dashboard_);

    Show(mainPanel, state == State::Main);
    Show(vehicleSelectPanel, state == State::VehicleSelect && !dashboard_);
    Show(trackSelectPanel, state == State::TrackSelect);
    Show(customizePanel, state == State::Customize);
    Show(colorsPanel, state == State::Customize);
    Show(settingsPanel, state == State::Settings);
    Show(loadingPanel, state == State::Loading ||
                           ((state == State::VehicleSelect || state == State::TrackSelect) && loadingshow));

    switch (state) {
        case State::Main:
            SetText(itemPrice, "");
            if (Image* l = locked.get()) l->SetEnabled(false);
            break;
        case State::VehicleSelect: {
            SetText(menuState, "VEHICLE SELECT");
            const MenuVehicle* v = shownVehicle();
            // False also when there is no vehicle. The buy button tests the pointer separately, so
            // with an empty list neither the owner's buttons nor the purchase is offered.
            const bool owned = v && v->unlocked;
            SetText(vehicleName, v ? v->name : "");
            SetText(itemPrice, !v || owned ? "" : Price(v->price));
            if (Image* l = locked.get()) l->SetEnabled(v && !owned);
            ShowButton(selectVehicleButton, owned);
            ShowButton(customizeButton, owned);
            ShowButton(trackSelectButton, owned);
            ShowButton(buyVehicleButton, v && !owned);
            break;
        }
        case State::TrackSelect: {
            SetText(menuState, "TRACK SELECT");
            const MenuTrack* t = shownTrack();
            const bool owned = t && t->unlocked;
            SetText(trackName, t ? t->name : "");
            SetText(trackLength, MenuRules::ClearingRule(trackIndex));
            // When there is no picture for this track the image is left as it was.
            if (auto pic = MenuRules::TrackPictureIndex(trackIndex, static_cast<int32_t>(trackImages.size())))
                if (Image* img = trackImage.get()) img->sprite = trackImages[static_cast<size_t>(*pic)];
            if (t) {
                SetText(raceType, MenuRules::RaceTypeName(static_cast<int32_t>(t->raceType)));
                SetText(lapCount, std::to_string(t->laps));
                SetText(aiCount, std::to_string(t->aiCount));
                SetText(aiDifficulty, MenuRules::DifficultyName(t->aiDifficulty));
                // Best times are stored under the scene name, while ownership goes by the display
                // name; changing either one orphans the records kept under it.
                const auto best = PrefKeys::BestTimeKey(t->sceneName);
                SetText(bestTime, Prefs::HasKey(best) ? Prefs::Get(best) : PrefKeys::NoBestTime);
            }
            SetText(itemPrice, !t || owned ? "" : Price(t->price));
            SetText(trackPrice, !t || owned ? "" : Price(t->price));
            if (Image* l = trackLocked.get()) l->SetEnabled(t && !owned);
            ShowButton(raceButton, owned);
            ShowButton(buyTrackButton, t && !owned);
            break;
        }
        case State::Customize: {
            SetText(menuState, "CUSTOMIZE");
            // The cart total is worked out here and read later by Buy, so a change to one of the
            // prices must be followed by UpdateUI before the player can buy.
            incartCr = bodyColPrice + rimPrice + upgradePrice;
            for (auto* list : {&bodyColors, &rims})
                for (VisualUpgrade& u : *list) SetText(u.priceText, u.unlocked ? "Owned" : MenuRules::FormatCurrency(u.price));
            // Buy and apply exclude each other. A colour for 500 with an owned rim totals 500 and
            // offers Buy; an owned colour alone totals 0 and offers apply; with nothing picked,
            // neither shows.
            ShowButton(buy, incartCr > 0);
            ShowButton(apply, incartCr == 0 && (selectedColorID >= 0 || selectedRimID >= 0));
            SetText(itemPrice, Price(incartCr));
            SetText(cartTotal, Price(incartCr));
            break;
        }
        case State::Settings:
            SetText(menuState, "SETTINGS");
            break;
        case State::Loading:
            break;
    }
}

// Shows the model at vehicleIndex and hides the rest. Callers that change the index set
// prevVehicleIndex first, so the new model takes over the old one's rotation and the turntable
// does not jump; without a previous model it starts unrotated.
void MenuManager::CycleVehicles() {
    Quat keep = Quat::identity();
    if (prevVehicleIndex >= 0 && prevVehicleIndex < static_cast<int32_t>(menuVehicles.size()))
        if (GameObject* prev = menuVehicles[static_cast<size_t>(prevVehicleIndex)].vehicle.get())
            keep = prev->transform()->rotation();
    for (size_t i = 0; i < menuVehicles.size(); ++i) {
        GameObject* model = menuVehicles[i].vehicle.get();
        if (!model) continue;
        if (static_cast<int32_t>(i) == vehicleIndex) {
            if (GameObject* spawn = carSpawnPoint.get()) model->transform()->SetPosition(spawn->transform()->position());
            model->transform()->SetRotation(keep);
            model->SetActive(true);
        } else {
            model->SetActive(false);
        }
    }
    UpdateUI();
}

// Turns the shown model by itself or by the player's drag. While a prompt is open the automatic
// turning goes on, but presses are ignored so that a tap on the prompt does not grab the model
// behind it.
void MenuManager::RotateVehicle() {
    MenuVehicle* v = shownVehicle();
    GameObject* model = v ? v->vehicle.get() : nullptr;
    if (!model) return;
    if (autoRotateVehicles) model->transform()->Rotate({0, rotateSpeed * Time::deltaTime() * rotateDir, 0}, true);
    if (!rotateVehicleByDrag || promptOpen()) return;
    if (Input::GetMouseButtonDown(0)) {
        // A press on the shown model takes it in hand; a press elsewhere lets it turn by itself again.
        raycastTarget = false;
        if (Camera* cam = Camera::main()) {
            ScreenRay ray = cam->ScreenPointToRay(Input::mousePosition());
            RaycastHit hit;
            // The ray may strike any part of the vehicle, so the hit is accepted when its
            // transform belongs to the model's hierarchy.
            if (Physics::Raycast(ray.origin, ray.direction, hit) && hit.transform &&
                hit.transform->IsChildOf(model->transform()))
                raycastTarget = true;
        }
        autoRotateVehicles = raycastTarget ? false : autoRotateAtStart_;
        // Taken at the press, so the first dragged frame turns the model by the movement since
        // then and not by the distance from an older drag.
        dragLastX_ = Input::mousePosition().x;
    } else if (raycastTarget && Input::GetMouseButton(0)) {
        float x = Input::mousePosition().x;
        // Half a unit of turn per pixel, against the sign of the movement: 40 pixels to the right
        // give -20 about the vertical axis.
        model->transform()->Rotate({0, -0.5f * (x - dragLastX_), 0}, true);
        dragLastX_ = x;
    } else if (raycastTarget && Input::GetMouseButtonUp(0)) {
        raycastTarget = false;
        // The side of the screen where the drag ends sets the direction of the automatic turning:
        // left half 1, right half or exact middle -1.
        rotateDir = Input::mousePosition().x < static_cast<float>(Screen::width()) / 2 ? 1.0f : -1.0f;
        autoRotateVehicles = autoRotateAtStart_;
    }
}

// ---------------------------------------------------------------- panels

void MenuManager::VehicleSelect() {
    // An open prompt or a running scene load blocks the panel change; the other panel handlers
    // start with the same test.
    if (promptOpen() || LoadingNextLevel) return;
    ButtonSFX();
    state = State::VehicleSelect;
    UpdateUI();
}

void MenuManager::TrackSelect() {
    if (promptOpen() || LoadingNextLevel) return;
    // A race needs a vehicle the player owns: from the garage a locked one offers only its purchase.
    if (const MenuVehicle* v = shownVehicle(); state == State::VehicleSelect && v && !v->unlocked) return;
    ButtonSFX();
    state = State::TrackSelect;
    loadingshow = true;
    UpdateUI();
}

void MenuManager::Customize() {
    if (promptOpen() || LoadingNextLevel) return;
    ButtonSFX();
    state = State::Customize;
    // The unlocked flags of colours and rims describe one vehicle at a time, so they are read
    // again for the shown one before UpdateUI prints the prices.
    CheckForUnlockedCustomizations();
    UpdateUI();
}

void MenuManager::Settings() {
    if (promptOpen() || LoadingNextLevel) return;
    ButtonSFX();
    // The settings button works as a toggle: a second press returns to the panel it was opened
    // from. Overwriting previousState on that press would leave Settings pointing back at itself.
    if (state == State::Settings) {
        state = previousState;
    } else {
        previousState = state;
        state = State::Settings;
    }
    UpdateUI();
}

// Closes one layer per press, from the front backwards: prompt, rate request, exit dialog,
// dashboard view, and then the panel itself. A running scene load blocks all but the prompt.
void MenuManager::Back() {
    // The prompt is modal: the back key closes it and goes nowhere else.
    if (promptOpen()) {
        ClosePromptPanel();
        return;
    }
    if (LoadingNextLevel) return;
    if (GameObject* rate = rateUsUIPanel.get(); rate && rate->activeSelf()) {
        CloseRateUsUI();
        return;
    }
    if (GameObject* exit = exitUIPanel.get(); exit && exit->activeSelf()) {
        NoInExitUI();
        return;
    }
    if (dashboard_) {
        HideDashboardView();
        return;
    }
    // Tested after the dialogs because they can stand over the main panel; placed earlier, this
    // return would leave the back key unable to close them.
    if (state == State::Main || state == State::Loading) return;  // nowhere to go back to
    ButtonSFX();
    switch (state) {
        case State::VehicleSelect:
            state = State::Main;
            // Leaving the garage drops the browsing: the stored vehicle comes back, or the first
            // one if nothing usable is stored. The index being left goes into prevVehicleIndex so
            // that CycleVehicles can carry its rotation over.
            prevVehicleIndex = vehicleIndex;
            vehicleIndex = 0;
            if (Prefs::HasKey(PrefKeys::SelectedVehicle))
                if (auto i = MenuRules::StoredPosition(Prefs::Get(PrefKeys::SelectedVehicle),
                                                       static_cast<int32_t>(menuVehicles.size()), "SelectedVehicle"))
                    vehicleIndex = *i;
            CycleVehicles();
            break;
        case State::TrackSelect: state = State::VehicleSelect; break;
        case State::Customize:
            // Must run while the tried-on vehicle is still the shown one, because the remembered
            // textures are put back on vehicleIndex.
            RevertCustomizationChanges();
            state = State::VehicleSelect;
            break;
        // A selection made before opening the settings from the customize panel is kept, since
        // this path reverts nothing.
        case State::Settings: state = previousState; break;
        default: break;
    }
    UpdateUI();
}

void MenuManager::NextArrow() {
    if (promptOpen()) return;
    ButtonSFX();
    // The empty test also protects the remainder below from a division by zero.
    if (state == State::VehicleSelect && !menuVehicles.empty()) {
        prevVehicleIndex = vehicleIndex;
        // Wraps at the end: with three vehicles, 2 is followed by 3 % 3 = 0.
        vehicleIndex = (vehicleIndex + 1) % static_cast<int32_t>(menuVehicles.size());
        CycleVehicles();
    } else if (state == State::TrackSelect && !menuTracks.empty()) {
        trackIndex = (trackIndex + 1) % static_cast<int32_t>(menuTracks.size());
        UpdateUI();
    }
}

void MenuManager::PreviousArrow() {
    if (promptOpen()) return;
    ButtonSFX();
    if (state == State::VehicleSelect && !menuVehicles.empty()) {
        const int32_t n = static_cast<int32_t>(menuVehicles.size());
        prevVehicleIndex = vehicleIndex;
        // Adding n keeps the left side from going negative, since the remainder of a negative
        // number in C++ is not positive: with three vehicles, 0 gives (0 - 1 + 3) % 3 = 2, where
        // -1 % 3 would give -1.
        vehicleIndex = (vehicleIndex - 1 + n) % n;
        CycleVehicles();
    } else if (state == State::TrackSelect && !menuTracks.empty()) {
        const int32_t n = static_cast<int32_t>(menuTracks.size());
        trackIndex = (trackIndex - 1 + n) % n;
        UpdateUI();
    }
}

void MenuManager::ChooseVehicle() {
    if (promptOpen()) return;
    const MenuVehicle* v = shownVehicle();
    if (!v || !v->unlocked) return;  // the select button only shows for owned vehicles
    // Saved before Back, which reads the stored choice again when it leaves the garage; in the
    // other order the previous vehicle would return.
    Prefs::Set(PrefKeys::SelectedVehicle, vehicleIndex);
    Back();
}

// ---------------------------------------------------------------- purchases

bool MenuManager::promptOpen() const { return pending_.kind != Pending::Kind::None; }

// Fills and shows the panel only. The prompt counts as open once the caller sets pending_, and
// that record, not the panel's visibility, is what the other handlers test.
void MenuManager::CreatePromptPanel(const std::string& title, const std::string& text) {
    SetText(promptTitle, title);
    SetText(promptText, text);
    Show(promptPanel, true);
}

// Takes a snapshot of what is to be bought and asks for confirmation; no currency moves here. The
// snapshot reaches pending_ only at the end, so the early returns leave no half-opened prompt
// behind.
void MenuManager::Buy() {
    if (promptOpen() || LoadingNextLevel) return;
    ButtonSFX();
    Pending p;
    p.state = state;
    bool owned = false;
    const char* what = nullptr;
    if (state == State::VehicleSelect) {
        const MenuVehicle* v = shownVehicle();
        if (!v) return;
        p.item = vehicleIndex, p.price = v->price, owned = v->unlocked, what = "buy this vehicle";
    } else if (state == State::TrackSelect) {
        const MenuTrack* t = shownTrack();
        if (!t) return;
        p.item = trackIndex, p.price = t->price, owned = t->unlocked, what = "buy this track";
    } else if (state == State::Customize) {
        // Colour and rim are kept as list positions next to the total, so the purchase does not
        // depend on the selection members once the prompt is up.
        p.item = vehicleIndex, p.price = incartCr, p.color = selectedColorID, p.rim = selectedRimID;
        what = "make this purchase";
        if (p.price <= 0) return;  // nothing in the cart: the apply button is the way
    } else {
        return;
    }
    switch (MenuRules::CheckPurchase(owned, Brumo::PlayerData::Currency(), p.price)) {
        case MenuRules::Purchase::AlreadyOwned: return;
        case MenuRules::Purchase::Affordable:
            p.kind = Pending::Kind::Confirm;
            CreatePromptPanel("CONFIRM ACTION",
                              state == State::Customize ? "Do you really want to make this purchase?"
                              : state == State::VehicleSelect ? "Do you really want to purchase this vehicle?"
                                                              : "Do you really want to purchase this track?");
            ShowButton(cancel, true);
            break;
        case MenuRules::Purchase::NotEnoughCurrency:
            p.kind = Pending::Kind::Notice;
            CreatePromptPanel("NOT ENOUGH CURRENCY", std::string("You do not have enough currency to ") + what);
            // A notice has nothing to decline, so the cancel button is hidden; accept just closes
            // it, because its kind is not Confirm.
            ShowButton(cancel, false);
            break;
    }
    pending_ = p;
}

void MenuManager::AcceptPrompt() {
    // Works on a copy, since pending_ is cleared before the function ends.
    const Pending p = pending_;
    if (p.kind != Pending::Kind::Confirm) {
        ClosePromptPanel();
        return;
    }
    // Completes the purchase that opened the prompt, whatever is shown now, if it is still due and paid for.
    auto pay = [&](bool owned) {
        // Checked a second time because the currency or the ownership may differ from when the
        // prompt opened, and the charge must rest on the present values.
        if (MenuRules::CheckPurchase(owned, Brumo::PlayerData::Currency(), p.price) != MenuRules::Purchase::Affordable) {
            Log::Warning("The purchase is no longer possible; nothing was bought");
            return false;
        }
        // A price below zero is charged as zero.
        Brumo::PlayerData::DeductCurrency(std::max(0, p.price));
        return true;
    };
    if (p.state == State::VehicleSelect && p.item >= 0 && p.item < static_cast<int32_t>(menuVehicles.size())) {
        MenuVehicle& v = menuVehicles[static_cast<size_t>(p.item)];
        // Paying comes first, and the flag and the stored key follow only on success, so a failed
        // check leaves both untouched.
        if (pay(v.unlocked)) {
            v.unlocked = true;
            Prefs::Set(PrefKeys::UnlockedKey(v.name), 1);
            const char* count = PrefKeys::CarsUnlockedCount.name;
            // The first purchase starts the count at 1; after that the saturating addition keeps
            // it from wrapping at the largest value.
            Prefs::SetInt(count, Prefs::HasKey(count) ? Brumo::PlayerData::SaturatingAdd(Prefs::GetInt(count), 1) : 1);
        }
    } else if (p.state == State::TrackSelect && p.item >= 0 && p.item < static_cast<int32_t>(menuTracks.size())) {
        MenuTrack& t = menuTracks[static_cast<size_t>(p.item)];
        if (pay(t.unlocked)) {
            t.unlocked = true;
            Prefs::Set(PrefKeys::UnlockedKey(t.name), 1);
        }
    } else if (p.state == State::Customize && p.item >= 0 && p.item < static_cast<int32_t>(menuVehicles.size())) {
        // A cart has no single owner flag, so false is passed; options already owned were entered
        // at price 0 when they were picked.
        if (pay(false)) {
            if (p.color >= 0) ApplyColorCustomization(p.color, p.item);
            if (p.rim >= 0) ApplyRimCustomization(p.rim, p.item);
            // Cleared before Back is called, because Back treats an open prompt as the thing to
            // close and would stop there instead of leaving the customize panel. Applying has
            // already dropped the remembered textures, so the revert inside Back leaves the new
            // look alone.
            pending_ = {};
            Show(promptPanel, false);
            if (state == State::Customize) Back();
            UpdateUI();
            return;
        }
    }
    UpdateUI();
    ClosePromptPanel();
}

// Also the way to decline: the tried-on colour and rim are taken off again and the cart is
// emptied, so cancelling a customization means picking anew.
void MenuManager::ClosePromptPanel() {
    pending_ = {};
    Show(promptPanel, false);
    RevertCustomizationChanges();
    UpdateUI();
}

// ---------------------------------------------------------------- customisation

namespace {
// The entries of visualUpgrade are looked up by vehicle position and so must stand in the order of
// menuVehicles. Null means no entry or no texture name; otherwise the pointer refers into the
// option itself.
const std::string* TextureFor(const MenuManager::VisualUpgrade& u, int vehicle) {
    if (vehicle < 0 || vehicle >= static_cast<int>(u.visualUpgrade.size())) return nullptr;
    const std::string& t = u.visualUpgrade[static_cast<size_t>(vehicle)].texture;
    return t.empty() ? nullptr : &t;
}
void ConfigMessage(const char* what, int position) {
    Log::Warning("You haven't properly configured {} customizations for this vehicle! Ensure you have assigned a "
                 "material for your vehicle and the index [{}] of this customization exists or isn't null.",
                 what, position);
}
}  // namespace

// Tries a colour on without storing anything. The argument is the option's ID, whereas
// selectedColorID receives its position in the list; the two need not be equal.
void MenuManager::SelectColor(int ID) {
    if (promptOpen()) return;
    ButtonSFX();
    MenuVehicle* v = shownVehicle();
    if (!v) return;
    const std::optional<std::string> body = TextureOn(vehicleIndex, LiveryPart::Slot::Body);
    // Only the first pick is remembered. Wearing red, then trying blue and green, the saved
    // texture stays red, so a revert returns to the applied look and not to the last one tried.
    if (body && !hasLastColTex_) lastColTex_ = *body, hasLastColTex_ = true;
    for (size_t i = 0; i < bodyColors.size(); ++i) {
        if (bodyColors[i].ID != ID) continue;
        selectedColorID = static_cast<int32_t>(i);
        // An option owned for this vehicle costs nothing, which sends the choice to apply instead
        // of Buy. A new pick replaces the earlier price, so trying several colours does not add
        // them up.
        bodyColPrice = bodyColors[i].unlocked ? 0 : bodyColors[i].price;
        const std::string* tex = TextureFor(bodyColors[i], vehicleIndex);
        if (!tex || !PutTexture(vehicleIndex, LiveryPart::Slot::Body, *tex)) ConfigMessage("color", static_cast<int>(i));
    }
    UpdateUI();
}

// The rim counterpart of SelectColor, with its own remembered texture and price, so both can be
// tried on together and reverted independently of the order they were picked in.
void MenuManager::SelectRim(int ID) {
    if (promptOpen()) return;
    ButtonSFX();
    MenuVehicle* v = shownVehicle();
    if (!v) return;
    const std::optional<std::string> rim = TextureOn(vehicleIndex, LiveryPart::Slot::Rim);
    if (rim && !hasLastRimTex_) lastRimTex_ = *rim, hasLastRimTex_ = true;
    for (size_t i = 0; i < rims.size(); ++i) {
        if (rims[i].ID != ID) continue;
        selectedRimID = static_cast<int32_t>(i);
        rimPrice = rims[i].unlocked ? 0 : rims[i].price;
        const std::string* tex = TextureFor(rims[i], vehicleIndex);
        if (!tex || !PutTexture(vehicleIndex, LiveryPart::Slot::Rim, *tex)) ConfigMessage("rim", static_cast<int>(i));
    }
    UpdateUI();
}

void MenuManager::ApplyCustomizationChanges() {
    if (promptOpen()) return;
    // Only free (owned) options are applied here; anything with a price goes through Buy.
    if (bodyColPrice + rimPrice + upgradePrice > 0) return;
    // Both are applied before Back, whose revert would otherwise put the remembered textures back.
    // Each call resets its own selection, and the argument was passed by value, so that does no
    // harm.
    if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
    if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
    Back();
}

// Makes a colour permanent for one vehicle: ownership, current choice and texture. Start-up, the
// free apply and a completed purchase share it, so it charges nothing itself; payment has to be
// settled by the caller.
void MenuManager::ApplyColorCustomization(int position, int vehicle) {
    if (position < 0 || position >= static_cast<int>(bodyColors.size()) || vehicle < 0 ||
        vehicle >= static_cast<int>(menuVehicles.size()))
        return;
    VisualUpgrade& u = bodyColors[static_cast<size_t>(position)];
    MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicle)];
    u.unlocked = true;
    const auto owned = PrefKeys::BodyColorKey(u.ID, v.name);
    if (!Prefs::HasKey(owned)) Prefs::Set(owned, 1);
    // Ownership is stored by ID but the current choice by list position, so reordering bodyColors
    // would change which colour a stored choice means.
    Prefs::Set(PrefKeys::CurrentBodyColorKey(v.name), position);
    const std::string* tex = TextureFor(u, vehicle);
    if (!tex || !PutTexture(vehicle, LiveryPart::Slot::Body, *tex)) ConfigMessage("color", position);
    // Forgetting the old texture is what makes the change final: RevertCustomizationChanges then
    // has nothing to put back.
    hasLastColTex_ = false;
    bodyColPrice = 0;
    selectedColorID = -1;
}

// Follows the same steps as ApplyColorCustomization and obeys the same rules, on the rim list and
// rim slot.
void MenuManager::ApplyRimCustomization(int position, int vehicle) {
    if (position < 0 || position >= static_cast<int>(rims.size()) || vehicle < 0 ||
        vehicle >= static_cast<int>(menuVehicles.size()))
        return;
    VisualUpgrade& u = rims[static_cast<size_t>(position)];
    MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicle)];
    u.unlocked = true;
    const auto owned = PrefKeys::VehicleRimKey(u.ID, v.name);
    if (!Prefs::HasKey(owned)) Prefs::Set(owned, 1);
    Prefs::Set(PrefKeys::CurrentRimKey(v.name), position);
    const std::string* tex = TextureFor(u, vehicle);
    if (!tex || !PutTexture(vehicle, LiveryPart::Slot::Rim, *tex)) ConfigMessage("rim", position);
    hasLastRimTex_ = false;
    rimPrice = 0;
    selectedRimID = -1;
}

void MenuManager::CheckForUnlockedCustomizations() {
    const MenuVehicle* v = shownVehicle();
    if (!v) return;
    // Overwrites the flags in both directions, so ownership left over from another vehicle, for
    // instance from applying stored looks at start-up, does not carry over to this one.
    for (VisualUpgrade& u : bodyColors) u.unlocked = Prefs::Get(PrefKeys::BodyColorKey(u.ID, v->name), 0) == 1;
    for (VisualUpgrade& u : rims) u.unlocked = Prefs::Get(PrefKeys::VehicleRimKey(u.ID, v->name), 0) == 1;
}

// Restores the remembered textures and clears the selection and its prices. Without anything
// remembered it touches no texture, so it may be called when nothing was tried on, as closing a
// vehicle or track prompt does.
void MenuManager::RevertCustomizationChanges() {
    if (shownVehicle()) {
        if (hasLastColTex_) PutTexture(vehicleIndex, LiveryPart::Slot::Body, lastColTex_);
        if (hasLastRimTex_) PutTexture(vehicleIndex, LiveryPart::Slot::Rim, lastRimTex_);
    }
    selectedColorID = selectedRimID = -1;
    bodyColPrice = rimPrice = 0;
    hasLastColTex_ = hasLastRimTex_ = false;
}

// ---------------------------------------------------------------- race settings

void MenuManager::AdjustRaceType(int dir) {
    // The counter runs from 1 while the stored race type runs from 0 and is capped at 6: counter 3
    // gives type 2, and counter 9 would give 8, cut to 6. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    raceTypeIndex = std::clamp(raceTypeIndex + dir, 1, std::max(1, raceTypes));
    if (MenuTrack* t = shownTrack()) t->raceType = static_cast<Brumo::RaceManager::RaceType>(std::min(raceTypeIndex - 1, 6));
    UpdateUI();
}

void MenuManager::AdjustLaps(int dir) {
    // The new value lives in the track's entry, so each track keeps its own laps while the menu is
    // up.
    if (MenuTrack* t = shownTrack()) t->laps = std::clamp(t->laps + dir, 1, 1000);
    UpdateUI();
}

void MenuManager::AdjustAiCount(int dir) {
    // Zero opponents is allowed; a negative maxOpponents is treated as 0 so that the bounds stay
    // in order.
    if (MenuTrack* t = shownTrack()) t->aiCount = std::clamp(t->aiCount + dir, 0, std::max(0, maxOpponents));
    UpdateUI();
}

void MenuManager::AdjustAiDifficulty(int dir) {
    // The counter covers 1 to 4 and the track receives 0 to 3.
    aiDiffIndex = std::clamp(aiDiffIndex + dir, 1, 4);
    if (MenuTrack* t = shownTrack()) t->aiDifficulty = aiDiffIndex - 1;
    UpdateUI();
}

void MenuManager::Play() {
    if (LoadingNextLevel || promptOpen()) return;  // one scene load, however often Race is tapped
    const MenuVehicle* v = shownVehicle();
    const MenuTrack* t = shownTrack();
    if (!v || !t) return;
    // Both must be owned, whatever path led here; the warning names the track first if both are
    // locked.
    if (!t->unlocked || !v->unlocked) {
        Log::Warning("\"{}\" is locked; buy it first", !t->unlocked ? t->name : v->name);
        return;
    }
    state = State::Loading;
    UpdateUI();
    // The keys are written before the load begins, so the choices are in the store when the next
    // scene starts.
    MenuRules::WriteRaceKeys({v->resourceName, static_cast<int32_t>(t->raceType), t->aiDifficulty, t->aiCount, t->laps});
    Brumo::TrackSelection::Ensure()->trackIndex = trackIndex;
    StartLoad(t->sceneName, kPlayDelay);
}

void MenuManager::playFreeMode() {
    if (LoadingNextLevel || promptOpen()) return;
    const MenuVehicle* v = shownVehicle();
    const MenuTrack* t = shownTrack();
    if (!v) return;
    state = State::Loading;
    UpdateUI();
    // Free mode can start without a track, in which case type and difficulty fall back to 0; it is
    // always written with no opponents and one lap.
    MenuRules::WriteRaceKeys({v->resourceName, t ? static_cast<int32_t>(t->raceType) : 0, t ? t->aiDifficulty : 0, 0, 1});
    StartLoad(kFreeModeScene, 0.0f);
}

void MenuManager::StartLoad(const std::string& scene, float delay) {
    // Set before the coroutine starts, so a second tap during the delay already finds the menu
    // busy. The same flag is mirrored on the TrackSelection object, which Ensure supplies.
    LoadingNextLevel = true;
    Brumo::TrackSelection* sel = Brumo::TrackSelection::Ensure();
    sel->LoadingNextLevel = true;
    StartRoutine(LoadRoutine(scene, delay));
}

// The scene name is taken by value because the coroutine outlives the caller; a reference could
// dangle after the first wait.
Routine MenuManager::LoadRoutine(std::string scene, float delay) {
    if (delay > 0) co_await WaitSeconds(delay);
    std::shared_ptr<AsyncOperation> op = Engine::current()->LoadSceneAsync(scene);
    async = op;
    // Polled by WaitUntil: each check moves the loading bar as a side effect and then reports
    // whether the load has ended.
    auto progressed = [this, op] {
        if (Image* bar = loadingBar.get()) bar->SetFillAmount(op->progress);
        return op->isDone;
    };
    co_await WaitUntil(progressed);
    // A load can end in failure too. Both busy flags are then released and the track panel
    // returns, since otherwise the menu would stay locked on the loading panel.
    if (op->failed) {
        Log::Error("Scene \"{}\" could not be loaded; back to the menu", scene);
        LoadingNextLevel = false;
        if (Brumo::TrackSelection* sel = Brumo::TrackSelection::instance.get()) sel->LoadingNextLevel = false;
        state = State::TrackSelect;
        UpdateUI();
    }
}

// ---------------------------------------------------------------- settings

void MenuManager::SetGraphicsQuality(int level) {
    QualitySettings::SetQualityLevel(level, applyExpensiveGraphicChanges);
    // Stores the level read back from QualitySettings, not the one asked for, so the store matches
    // what is in force.
    Prefs::Set(PrefKeys::GraphicLevel, QualitySettings::GetQualityLevel());
}

void MenuManager::GetGrahicLevelFromDropdown() {
    if (Dropdown* d = graphicLevel.get()) SetGraphicsQuality(d->value());
}

void MenuManager::SetMasterVolFromSlider() {
    Slider* s = masterVolume.get();
    if (!s) return;
    // Limited to 0 to 1 before it is both saved and applied, so the two cannot differ.
    float v = std::clamp(s->value(), 0.0f, 1.0f);
    Prefs::Set(PrefKeys::MasterVolume, v);
    AudioListener::SetVolume(v);
}

void MenuManager::SetPlayerNameFromInputField() {
    InputField* f = playerName.get();
    if (!f) return;
    std::string name = MenuRules::CleanPlayerName(f->text());
    // Shows the cleaned name in the field if cleaning changed it, without notifying, so the
    // correction does not count as another edit.
    if (name != f->text()) f->SetTextWithoutNotify(name);
    Prefs::Set(PrefKeys::PlayerName, name);
}

// Acts as one half of a pair of radio buttons: both toggles are set whatever they showed before,
// and without notifying, so neither sets off the other's handler.
void MenuManager::ToggleTouchControl() {
    if (Toggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(true);
    if (Toggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(false);
    Prefs::Set(PrefKeys::MobileControlType, PrefKeys::MobileControlTouch);
}

void MenuManager::ToggleTiltControl() {
    if (Toggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(false);
    if (Toggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(true);
    Prefs::Set(PrefKeys::MobileControlType, PrefKeys::MobileControlTilt);
}

// Stored as the words True and False, which LoadValues compares literally; both places must agree.
void MenuManager::ToggleAutoAccel() {
    Toggle* t = mobileAutoAcceleration.get();
    if (!t) return;
    Prefs::Set(PrefKeys::AutoAcceleration, t->isOn() ? "True" : "False");
}

void MenuManager::ToggleSound() {
    // Flips the menu's own flag and does not read the toggle, so it also works from a plain button
    // or without a toggle in the scene.
    soundOn = !soundOn;
    Prefs::Set(PrefKeys::SoundOn, soundOn ? 1 : 0);
    SetSoundToggleLabel();
}

void MenuManager::SetSoundToggleLabel() {
    if (Toggle* t = soundToggle.get()) {
        // Set without notifying: if the toggle were wired to ToggleSound, a notification here
        // would flip the flag straight back.
        t->SetIsOnWithoutNotify(soundOn);
        ToggleLabel::Set(t, soundOn);
    }
}

// ---------------------------------------------------------------- other

void MenuManager::InitDashboardView() {
    // Switches the dashboard camera off on every vehicle, not just the shown one, so it serves
    // both as the starting condition and as the way to leave the view. Models without a child of
    // that name are passed over.
    for (MenuVehicle& v : menuVehicles)
        if (GameObject* model = v.vehicle.get())
            if (Transform* cam = model->transform()->Find("DashboardCamera")) cam->gameObject()->SetActive(false);
}

void MenuManager::ShowDashboardView() {
    MenuVehicle* v = shownVehicle();
    if (!v || !v->vehicle || promptOpen()) return;
    // The child is found by name, so renaming it in a model means this view no longer switches to
    // its camera.
    if (Transform* cam = v->vehicle->transform()->Find("DashboardCamera")) cam->gameObject()->SetActive(true);
    dashboard_ = true;
    Show(dashboardViewPanel, true);
    UpdateUI();
}

void MenuManager::HideDashboardView() {
    InitDashboardView();
    // Cleared before UpdateUI, which brings back the arrows, stats and garage panel that the flag
    // was hiding.
    dashboard_ = false;
    Show(dashboardViewPanel, false);
    UpdateUI();
}

void MenuManager::SendMail() {
    // Nothing is opened when MailLink yields no link from the configured address, subject and
    // body.
    if (auto link = MenuRules::MailLink(emailAddress, emailSubject, emailBody)) MenuLinks::Open(*link);
}

void MenuManager::OpenRateURL() {
    // The request is marked as completed only if the link was opened, so a refused link leaves the
    // player to be asked again at a later start. The panel closes either way.
    if (MenuLinks::Open(MenuLinks::RateLink())) Prefs::Set(RATEUSCOMPLETED_PREF, 1);
    Show(rateUsUIPanel, false);
}

void MenuManager::OpenMoreGamesURL() { MenuLinks::Open(MenuLinks::MoreLink()); }

void MenuManager::ShowRateUsUI() {
    // The completed mark silences the request for good, however often the counter comes due.
    if (Prefs::Get(RATEUSCOMPLETED_PREF, 0) != 1) Show(rateUsUIPanel, true);
}

void MenuManager::CloseRateUsUI() { Show(rateUsUIPanel, false); }

void MenuManager::ShowExitUI() {
    if (promptOpen() || LoadingNextLevel) return;
    ButtonSFX();
    Show(exitUIPanel, true);
    if (Orvel::AdManager* ads = Ads()) {
        ads->ShowAdmobBannerRectangle();
        // Requested while the dialog is open, ahead of the interstitial sequence that NoInExitUI
        // runs when the player stays.
        ads->RequestInterstitial();
    }
}

void MenuManager::NoInExitUI() {
    // Only a dialog that is open can be declined: a second tap on "stay" shows no second interstitial.
    if (GameObject* exit = exitUIPanel.get(); exit && !exit->activeSelf()) return;
    ButtonSFX();
    Show(exitUIPanel, false);
    if (Orvel::AdManager* ads = Ads()) {
        ads->HideAdmobBannerRectangle();
        ads->HideNativeAdvance_Small();  // the dialog's native ad goes with it
        ads->ExecuteSequence_Interstitial(0);
    }
}

void MenuManager::ButtonSFX() {
    // Without an AudioSource on this object the menu simply makes no click sound.
    if (AudioSource* s = GetComponent<AudioSource>()) s->PlayOneShot("button");
}
