// The ranking order: completion with ties kept, knock-outs of any racer, photo finishes, speed traps, and
// the rank manager keeping every racer in exactly one slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "race/RankManager.h"
#include "race/RacerVehicle.h"
#include "tests/race/RaceFixture.h"

using Brumo::RankManager;
using Ranker = RankManager::Ranker;

namespace {
// Slots labelled by their racer's completion; `id` rides along in speedRecord's place when unused.
Ranker Slot(float completion, int finishOrder = 0, int knockoutOrder = 0, float speed = 0) {
    Ranker r;
    r.raceCompletion = completion;
    r.finishOrder = finishOrder;
    r.knockoutOrder = knockoutOrder;
    r.speedRecord = speed;
    return r;
}
std::vector<float> Completions(const std::vector<Ranker>& v) {
    std::vector<float> out;
    for (auto& r : v) out.push_back(r.raceCompletion);
    return out;
}
}  // namespace

TEST(RankingOrder, HigherCompletionFirstAndEqualCompletionsKeepTheirOrder) {
    std::vector<Ranker> slots = {Slot(10), Slot(30), Slot(20), Slot(30.5f)};
    RankManager::SortSlots(slots, false);
    EXPECT_EQ(Completions(slots), (std::vector<float>{30.5f, 30, 20, 10}));

    // Two racers at exactly the same completion: whoever held the better slot keeps it, sort after sort.
    std::vector<Ranker> tie = {Slot(40, 0, 0, 1), Slot(40, 0, 0, 2), Slot(12)};
    for (int i = 0; i < 5; ++i) {
        RankManager::SortSlots(tie, false);
        EXPECT_EQ(tie[0].speedRecord, 1);
        EXPECT_EQ(tie[1].speedRecord, 2);
    }
}

TEST(RankingOrder, FinishedRacersLeadInTheOrderTheyFinished) {
    // A photo finish: both crossed in one frame at completion 100; the order of crossing decides.
    std::vector<Ranker> slots = {Slot(99.9f), Slot(100, 2), Slot(100, 1), Slot(64)};
    RankManager::SortSlots(slots, false);
    EXPECT_EQ(slots[0].finishOrder, 1);
    EXPECT_EQ(slots[1].finishOrder, 2);
    EXPECT_EQ(Completions(slots), (std::vector<float>{100, 100, 99.9f, 64}));
}

TEST(RankingOrder, KnockedOutRacersGoLastWhoeverTheyWere) {
    struct Case {
        const char* what;
        std::vector<Ranker> slots;
        std::vector<float> order;
    } cases[] = {
        {"leader knocked out", {Slot(80, 0, 1), Slot(60), Slot(40)}, {60, 40, 80}},
        {"middle racer knocked out", {Slot(80), Slot(60, 0, 1), Slot(40)}, {80, 40, 60}},
        {"last racer knocked out", {Slot(80), Slot(60), Slot(40, 0, 1)}, {80, 60, 40}},
        {"latest knock-out first among the out", {Slot(10, 0, 1), Slot(80), Slot(30, 0, 2)}, {80, 30, 10}},
    };
    for (auto& c : cases) {
        RankManager::SortSlots(c.slots, false);
        EXPECT_EQ(Completions(c.slots), c.order) << c.what;
    }
}

TEST(RankingOrder, SpeedTrapRacesRankByScore) {
    std::vector<Ranker> slots = {Slot(90, 1, 0, 300), Slot(50, 0, 0, 420), Slot(70, 0, 1, 900), Slot(60, 0, 0, 100)};
    RankManager::SortSlots(slots, true);
    std::vector<float> speeds;
    for (auto& r : slots) speeds.push_back(r.speedRecord);
    // A knocked-out racer's score no longer counts; a finish is no head start.
    EXPECT_EQ(speeds, (std::vector<float>{420, 300, 100, 900}));
}

TEST(RankingOrder, DriftTiers) {
    EXPECT_EQ(RankManager::DriftTier(10000, 10000, 5000, 1000), 1);
    EXPECT_EQ(RankManager::DriftTier(9999, 10000, 5000, 1000), 2);
    EXPECT_EQ(RankManager::DriftTier(1000, 10000, 5000, 1000), 3);
    EXPECT_EQ(RankManager::DriftTier(999, 10000, 5000, 1000), 4);
}

namespace racetest {

class RankManagerTest : public RaceTest {};

TEST_F(RankManagerTest, KnockingOutAnyRacerKeepsEveryRacerInExactlyOneSlot) {
    for (int victim = 0; victim < 5; ++victim) {
        SCOPED_TRACE("victim in position " + std::to_string(victim + 1));
        TearDown();
        SetUp();
        // Five racers, each a little faster than the one behind it on the grid.
        WriteRacer("Player", 20);
        for (int k = 1; k < 5; ++k) WriteRacer("R" + std::to_string(k), 20 + static_cast<float>(k));
        WriteTrack({}, {{"totalRacers", 5},
                        {"opponentCars", {"PlayerVehicles/R1", "PlayerVehicles/R2", "PlayerVehicles/R3", "PlayerVehicles/R4"}},
                        {"_aiSpawnType", "Order"},
                        {"assignAiRacerNames", false}});
        LoadTrack();
        Frames(60 * 20);  // well into the first lap; positions have settled
        auto* rk = RankManager::instance.get();
        ASSERT_NE(rk, nullptr);
        ASSERT_EQ(rk->racerRanks.size(), 5u);
        Brumo::Statistics* out = rk->racerRanks[static_cast<size_t>(victim)].stats.get();
        ASSERT_NE(out, nullptr);
        rm().KnockoutRacer(out);
        Frames(60);

        std::set<Brumo::Statistics*> seen;
        for (auto& r : rk->racerRanks) seen.insert(r.stats.get());
        EXPECT_EQ(seen.size(), 5u);
        EXPECT_EQ(rk->currentRacers, 4);
        EXPECT_EQ(rk->totalRacers, 5);
        EXPECT_EQ(rk->racerRanks.back().stats.get(), out);
        std::set<int> ranks;
        for (auto* s : Racers()) ranks.insert(s->rank);
        EXPECT_EQ(ranks, (std::set<int>{1, 2, 3, 4, 5}));
    }
}

}  // namespace racetest

namespace racetest {

// The AI's proximity checks read the racers from a table built once per physics step. A racer placed
// elsewhere after the table was built (a respawn) must be seen where it is now, and one destroyed since
// must be gone from it, within the same step.
TEST_F(RankManagerTest, RacerPlacesFollowMovesAndDestructionsWithinAStep) {
    Field(20, {21, 22}, {});
    LoadTrack();
    Frames(60);
    auto* rk = RankManager::instance.get();
    ASSERT_NE(rk, nullptr);
    const auto& places = rk->Places();
    ASSERT_EQ(places.size(), 3u);
    for (size_t k = 0; k < places.size(); ++k) {
        EXPECT_EQ(places[k].stats, rk->racerRanks[k].stats.get());
        EXPECT_EQ(places[k].transform, rk->racerRanks[k].stats->transform());
    }

    Brumo::Statistics* moved = Named("Opp1");
    ASSERT_NE(moved, nullptr);
    const Vec3 far{5000, 3, -5000};
    moved->transform()->SetPosition(far);
    bool seen = false;
    for (const auto& p : rk->Places())
        if (p.stats == moved) {
            seen = true;
            EXPECT_EQ(p.transform->position(), far);
        }
    EXPECT_TRUE(seen);

    Brumo::Statistics* gone = Named("Opp2");
    ASSERT_NE(gone, nullptr);
    engine_->DestroyImmediate(gone->gameObject());
    const auto& after = rk->Places();
    EXPECT_EQ(after.size(), 2u);
    for (const auto& p : after) EXPECT_NE(p.stats, gone);
}

}  // namespace racetest

namespace racetest {

// The AI's "racer within" answer comes from a grid of the places built once per step. Within the same
// step, a racer teleported (a respawn) must be seen where it went and no longer where it was, and one
// destroyed must be gone.
TEST_F(RankManagerTest, RacerWithinFollowsTeleportsAndDestructionsWithinAStep) {
    Field(20, {21, 22}, {});
    LoadTrack();
    Frames(60);
    auto* rk = RankManager::instance.get();
    ASSERT_NE(rk, nullptr);
    Brumo::Statistics* asker = Named("Opp1");
    Brumo::Statistics* other = Named("Opp2");
    ASSERT_NE(asker, nullptr);
    ASSERT_NE(other, nullptr);
    const Vec3 there = other->transform()->position();
    const Vec3 far{3000, 3, -3000};
    EXPECT_TRUE(rk->RacerWithin(asker, there, 1));
    EXPECT_FALSE(rk->RacerWithin(asker, far, 20));
    EXPECT_FALSE(rk->RacerWithin(other, there, 0.01f)) << "a racer is never near itself";

    Brumo::RacerVehicle::Teleport(other->gameObject(), far, Quat{});
    EXPECT_TRUE(rk->RacerWithin(asker, far, 1));
    EXPECT_TRUE(rk->RacerWithin(nullptr, far + Vec3{0, 0, 20}, 20.5f));
    EXPECT_FALSE(rk->RacerWithin(asker, there, 1));

    engine_->DestroyImmediate(other->gameObject());
    EXPECT_FALSE(rk->RacerWithin(asker, far, 20));
}

}  // namespace racetest
