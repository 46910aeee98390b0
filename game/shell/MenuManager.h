#pragma once
// The menu scene's controller: a small panel state machine (main panel, garage, track selection,
// customisation, settings, loading), the showroom that shows one vehicle at a time, purchases of vehicles,
// tracks and customisations with in-game currency, the race settings a race start writes, the settings
// panel, the rate prompt, and the mail and store links.
//
// Purchases go through one modal prompt: Buy remembers what it offered (the item, its price, the
// customisation cart), Accept completes exactly that purchase after checking ownership and funds again,
// and while the prompt is open the back key and every panel button behind it do nothing but close it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/GamePrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"
#include "race/RaceManager.h"
#include "vehicles/VehicleLivery.h"

class Button;
class Dropdown;
class Image;
class InputField;
class Slider;
class Text;
class Toggle;
class VehicleDisplay;

class MenuManager : public Component {
public:
    static inline Ref<MenuManager> instance;

    enum class State : int32_t { Main = 0, VehicleSelect = 1, TrackSelect = 2, Customize = 3, Settings = 4, Loading = 5 };

    static constexpr const PrefKeys::IntKey& RATEUSCOUNTER_PREF = PrefKeys::RateUsCounter;
    static constexpr const PrefKeys::IntKey& RATEUSCOMPLETED_PREF = PrefKeys::RateUsCompleted;
    static constexpr const char* kFreeModeScene = "freeMode";
    static constexpr float kPlayDelay = 3.8f;  // game seconds of loading panel before a track loads

    struct MenuVehicle {
        std::string name;          // display name and key prefix of its unlock and customisation keys
        std::string resourceName;  // race template under "PlayerVehicles/"
        Ref<GameObject> vehicle;   // the showroom model
        int32_t price = 0;
        bool unlocked = false;
        // Shared materials of the body and the rims, re-textured by the options, for a showroom model
        // that is not a race template on show (a VehicleDisplay, painted through its livery instead).
        std::string vehicleBody;
        std::string VehicleRims;
        float speed = 0, acceleration = 0, handling = 0, braking = 0;  // stat bars, 0..1
        template <class V> void Fields(V& v) {
            v("name", name);
            v("resourceName", resourceName);
            v("vehicle", vehicle);
            v("price", price);
            v("unlocked", unlocked);
            v("vehicleBody", vehicleBody);
            v("VehicleRims", VehicleRims);
            v("speed", speed);
            v("acceleration", acceleration);
            v("handling", handling);
            v("braking", braking);
        }
    };

    struct MenuTrack {
        std::string name;
        std::string trackLength;
        std::string sceneName;  // the scene loaded, and the suffix of its best-time keys
        std::string image;      // sprite shown in the track panel
        Brumo::RaceManager::RaceType raceType = Brumo::RaceManager::RaceType::Circuit;
        int32_t aiDifficulty = 1;  // 0 Custom, 1 Easy, 2 Medium, 3 Hard
        int32_t laps = 3;
        int32_t aiCount = 3;
        int32_t price = 0;
        bool unlocked = false;
        template <class V> void Fields(V& v) {
            v("name", name);
            v("trackLength", trackLength);
            v("sceneName", sceneName);
            v("image", image);
            v("raceType", raceType);
            v("aiDifficulty", aiDifficulty);
            v("laps", laps);
            v("aiCount", aiCount);
            v("price", price);
            v("unlocked", unlocked);
        }
    };

    struct BodyColorAndRims {
        std::string vehicle_name;
        std::string texture;
        template <class V> void Fields(V& v) {
            v("vehicle_name", vehicle_name);
            v("texture", texture);
        }
    };

    // A colour or rim option; `visualUpgrade` holds its texture for each garage vehicle, indexed like them.
    struct VisualUpgrade {
        std::string name;
        int32_t ID = 0;  // part of its purchase key
        int32_t price = 0;
        Ref<Text> priceText;  // "Owned" or the price
        bool unlocked = false;
        std::vector<BodyColorAndRims> visualUpgrade;
        template <class V> void Fields(V& v) {
            v("name", name);
            v("ID", ID);
            v("price", price);
            v("priceText", priceText);
            v("unlocked", unlocked);
            v("visualUpgrade", visualUpgrade);
        }
    };

    // ---- data
    State state = State::Main;
    std::vector<MenuVehicle> menuVehicles;
    std::vector<MenuTrack> menuTracks;  // in career order
    std::vector<VisualUpgrade> bodyColors;
    std::vector<VisualUpgrade> rims;
    int32_t incartCr = 0, bodyColPrice = 0, rimPrice = 0, upgradePrice = 0;
    int32_t selectedColorID = -1, selectedRimID = -1, selectedUpgradeID = -1;  // option positions, -1 none
    bool soundOn = true;
    bool applyExpensiveGraphicChanges = false;
    bool autoRotateVehicles = true;
    bool rotateVehicleByDrag = true;
    float rotateSpeed = 5.0f;  // degrees per second
    int32_t maxOpponents = 5;
    int32_t raceTypes = 7;
    int32_t vehicleIndex = 0, prevVehicleIndex = 0, trackIndex = 0;
    int32_t raceTypeIndex = 1, aiDiffIndex = 1;
    std::shared_ptr<AsyncOperation> async;
    State previousState = State::Main;
    bool raycastTarget = false;
    bool loadingshow = false;        // the loading panel is to be shown (the loading panel clears it)
    bool LoadingNextLevel = false;   // a scene load is under way (the loading panel stays)
    float rotateDir = 1.0f;
    Ref<GameObject> carSpawnPoint;
    std::string emailAddress, emailSubject, emailBody;

    // ---- UI (every reference is optional)
    Ref<GameObject> mainPanel, vehicleSelectPanel, trackSelectPanel, customizePanel, vehicleStats, dashboardViewPanel,
        settingsPanel, promptPanel, loadingPanel, colorsPanel, rateUsUIPanel;
    Ref<GameObject> exitUIPanel;  // the exit dialog: quit, or stay in the game
    Ref<Text> playerCurrency, menuState, vehicleName, trackName, raceType, lapCount, aiCount, aiDifficulty, bestTime,
        trackLength, promptTitle, promptText, itemPrice;
    Ref<Button> selectVehicleButton, buyVehicleButton, customizeButton, raceButton, buyTrackButton, apply, buy, accept,
        cancel, nextArrow, prevArrow;
    Ref<Image> speed, accel, handling, braking, trackImage, locked, cart, loadingBar;
    std::vector<std::string> trackImages;
    // The track panel's own price label and padlock, and the customisation cart's total: the garage's
    // `itemPrice` and `locked` sit in the garage panel, which is hidden while these show.
    Ref<Text> trackPrice, cartTotal;
    Ref<Button> trackSelectButton;  // the garage's way on to the tracks, shown for an owned vehicle
    Ref<Image> trackLocked;
    Ref<InputField> playerName;
    Ref<Slider> masterVolume;
    Ref<Toggle> soundToggle;
    Ref<Dropdown> graphicLevel;
    Ref<Toggle> mobileTouchSteer, mobileTiltSteer, mobileAutoAcceleration;

    template <class V> void Fields(V& v);
    static void Methods(MethodTable<MenuManager>& m);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- panels
    void VehicleSelect();
    void TrackSelect();
    void Customize();
    void Settings();
    void Back();
    void NextArrow();
    void PreviousArrow();
    void ChooseVehicle();
    void CycleVehicles();
    // Refreshes every label, panel and button from the state. Public: a rewarded ad that paid currency
    // calls it to show the new balance.
    void UpdateUI();

    // ---- purchases
    void Buy();
    void AcceptPrompt();
    void ClosePromptPanel();
    void CreatePromptPanel(const std::string& title, const std::string& text);
    bool promptOpen() const;

    // ---- customisation
    void SelectColor(int ID);
    void SelectRim(int ID);
    void ApplyCustomizationChanges();
    void ApplyColorCustomization(int position, int vehicle);
    void ApplyRimCustomization(int position, int vehicle);
    void CheckForUnlockedCustomizations();
    void RevertCustomizationChanges();

    // ---- race settings and starting
    void AdjustRaceType(int dir);
    void AdjustLaps(int dir);
    void AdjustAiCount(int dir);
    void AdjustAiDifficulty(int dir);
    void Play();
    void playFreeMode();

    // ---- settings
    void SetGraphicsQuality(int level);
    void GetGrahicLevelFromDropdown();
    void SetMasterVolFromSlider();
    void SetPlayerNameFromInputField();
    void ToggleTouchControl();
    void ToggleTiltControl();
    void ToggleAutoAccel();
    void ToggleSound();

    // ---- other
    void ShowDashboardView();
    void HideDashboardView();
    void InitDashboardView();
    void SendMail();
    void OpenRateURL();
    void OpenMoreGamesURL();
    void ShowRateUsUI();
    void CloseRateUsUI();
    void ShowExitUI();
    void NoInExitUI();
    void ButtonSFX();
    void unlockNextLevel();
    void LoadValues();
    void CheckForUnlockedVehiclesAndTracks();
    void LoadCustomizations();

    MenuVehicle* shownVehicle();
    // The showroom's copy of vehicle `vehicle`'s race template, when its model is one.
    VehicleDisplay* DisplayOf(int vehicle) const;
    // The texture on a vehicle's body (rims) and putting one there: on its model on show, else on the
    // shared material the scene names. False (nothing) when the vehicle has nothing to paint.
    std::optional<std::string> TextureOn(int vehicle, LiveryPart::Slot slot) const;
    bool PutTexture(int vehicle, LiveryPart::Slot slot, const std::string& texture);
    MenuTrack* shownTrack();

private:
    // What the open prompt offered, so that Accept completes that purchase and nothing else.
    struct Pending {
        enum class Kind { None, Confirm, Notice } kind = Kind::None;
        State state = State::Main;
        int32_t item = -1;   // vehicle or track index
        int32_t price = 0;
        int32_t color = -1;  // customisation: the selected positions
        int32_t rim = -1;
    };
    void RotateVehicle();
    void StartLoad(const std::string& scene, float delay);
    Routine LoadRoutine(std::string scene, float delay);
    void SetSoundToggleLabel();
    Pending pending_;
    bool autoRotateAtStart_ = true;  // `_autoRotate`
    bool dashboard_ = false;
    std::string lastColTex_, lastRimTex_;
    bool hasLastColTex_ = false, hasLastRimTex_ = false;
    std::vector<float> statFill_;
    float dragLastX_ = 0;  // pointer x of the last drag frame (pixels)
    Subscription rewardSub_;  // the facade's rewarded payouts, which refresh the currency shown
};
