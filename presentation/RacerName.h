#pragma once
// A floating name tag over an AI racer: its position, name and distance to the player ("17M"). It rides
// on the racer as a child and shows while the race is on, the racer is within `visibleDistance` and in
// front of the player; in OnlyRankAhead mode only for the racer directly ahead in the ranking. A tag whose
// place on screen falls on a HUD panel (RaceUI::keepOut) is left out rather than drawn over or under it.
//
// The race manager instantiates one per opponent, in the order of the racers; each tag takes the first
// opponent no other tag has taken, then Initialize puts it on its racer.
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class TextMesh;

namespace Brumo {

class Statistics;

class RacerName : public Component {
public:
    enum class DisplayMode : int32_t { OnlyRankAhead, AlwaysDisplay };

    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    Ref<GameObject> target;
    Ref<Statistics> target_stats;
    Ref<TextMesh> racerPosition, racerName, racerDistance;
    Vec3 positionOffset{0, 1.5f, 0.5f};
    float visibleDistance = 30;
    Ref<GameObject> player;

    template <class V> void Fields(V& v) {
        v("displayMode", displayMode);
        v("target", target);
        v("racerPosition", racerPosition);
        v("racerName", racerName);
        v("racerDistance", racerDistance);
        v("positionOffset", positionOffset);
        v("visibleDistance", visibleDistance);
    }

    // Whether a tag shows, from what it sees: racing, distance to the player, the racer behind the
    // player, and in OnlyRankAhead mode the two ranks.
    static bool Visible(DisplayMode mode, bool racing, float distance, float visibleDistance, bool playerAhead,
                        int playerRank, int targetRank);

    void Start() override;
    void Update() override;

    void Initialize();
    float GetDistanceFromPlayer() const;
    bool IsPlayerAhead() const;
    void Display();

private:
    void ShowChildren(bool on);
    // The tag would be drawn over (or cut off by) a HUD panel: it is left out for that frame.
    bool HiddenByHud() const;
    Subscription playerSub_;
    bool shown_ = true;
    // The player's Statistics, looked up again when the player object or its component list changed.
    Ref<GameObject> playerStatsOf_;
    uint32_t playerStatsVersion_ = 0;
    const Statistics* playerStats_ = nullptr;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::RacerName::DisplayMode, "OnlyRankAhead", "AlwaysDisplay");
