// With several threads the AI's sensor rays of the whole field are cast at the top of the step, before the
// vehicles drive. A racer that moved in between (its own pose changed, or another racer was teleported
// into its path) must be sensed where things are when it drives, exactly as one thread senses it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Workers.h"
#include "race/OpponentControl.h"
#include "race/RacerVehicle.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "tests/support/ShippedRaceFixture.h"
#include "vehicles/Vehicle.h"

using Brumo::OpponentControl;

namespace {
class SensorPhase : public ShippedRaceFixture {
protected:
    void TearDown() override {
        Workers::SetCount(1);
        ShippedRaceFixture::TearDown();
    }
    // Two AI racers of a SunsetOval race a few seconds after the start.
    void Race(int threads, OpponentControl*& x, OpponentControl*& y) {
        Workers::SetCount(threads);
        Prefs::SetString("RaceType", "Circuit");
        Prefs::SetInt("Opponents", 3);
        Prefs::SetInt("Laps", 1);
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
        engine_->RunFrames(60 * 8, 1.0 / 60.0);
        std::vector<OpponentControl*> ais;
        for (OpponentControl* ai : FindObjectsOfType<OpponentControl>())
            if (ai->isActiveAndEnabled()) ais.push_back(ai);
        ASSERT_GE(ais.size(), 2u);
        x = ais[0];
        y = ais[1];
    }
    // x drives once, not overtaking before; true when it starts an overtake on y.
    static bool OvertakesOn(OpponentControl* x, OpponentControl* y) {
        x->EndOvertake();
        VehicleControls c;
        x->Drive(*x->GetComponent<Vehicle>(), c);
        return x->aiState == OpponentControl::AiState::Overtaking && x->overtakeTarget.get() == y->gameObject();
    }
};
}  // namespace

TEST_F(SensorPhase, ARacerMovedAfterTheCastsDrivesOnWhatIsThereNow) {
    // High above the track nothing is near: casts made there see nothing ahead.
    const Vec3 up{0, 400, 0};
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        OpponentControl *x = nullptr, *y = nullptr;
        Race(threads, x, y);
        if (HasFatalFailure()) return;
        Transform* xt = x->transform();
        Transform* yt = y->transform();

        // Its own pose moved: from alone in the air to 8 m behind y, without a teleport.
        Brumo::RacerVehicle::Teleport(x->gameObject(), yt->position() + up, yt->rotation());
        OpponentControl::CastAllSensors();
        xt->SetPositionAndRotation(yt->position() - yt->forward() * 8.0f, yt->rotation());
        EXPECT_TRUE(OvertakesOn(x, y)) << "x moved itself";

        // Its pose stayed; y was teleported into its path.
        const Vec3 alone = yt->position() + up;
        Brumo::RacerVehicle::Teleport(x->gameObject(), alone, yt->rotation());
        Brumo::RacerVehicle::Teleport(y->gameObject(), alone + Vec3{300, 0, 0}, yt->rotation());
        OpponentControl::CastAllSensors();
        Brumo::RacerVehicle::Teleport(y->gameObject(), alone + xt->forward() * 8.0f, xt->rotation());
        EXPECT_TRUE(OvertakesOn(x, y)) << "y was put ahead of x";
    }
}

TEST_F(SensorPhase, TheCastsGateOnTheSpeedOfTheStepTheyAreFor) {
    // A racer alone, nose down towards the road, driving on but stopped at its last step (as after a
    // respawn): at its speed now it casts no forward ray, so nothing is ahead; cast at the last step's
    // speed it would see the road. Then stopped after the casts were made: it must look again.
    bool ahead[2] = {true, true}, aheadStopped[2] = {false, false};
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        OpponentControl *x = nullptr, *y = nullptr;
        Race(threads, x, y);
        if (HasFatalFailure()) return;
        // A route node with nobody near, facing the next one.
        Brumo::Statistics* xs = x->GetComponent<Brumo::Statistics>();
        Brumo::RankManager* rk = Brumo::RankManager::instance.get();
        ASSERT_TRUE(xs && rk && xs->path.size() > 2);
        Vec3 spot, heading;
        bool found = false;
        for (size_t k = 0; k + 1 < xs->path.size() && !found; ++k) {
            spot = xs->path[k]->transform()->position();
            heading = xs->path[k + 1]->transform()->position() - spot;
            found = !rk->RacerWithin(xs, spot, 40) && heading.SqrMagnitude() > 1;
        }
        ASSERT_TRUE(found) << "a stretch of the route without racers";
        heading.y = 0;
        const Vec3 down = (heading.Normalized() * 0.8f - Vec3::up() * 0.6f).Normalized();
        Brumo::RacerVehicle::Teleport(x->gameObject(), spot + Vec3{0, 2, 0}, Quat::LookRotation(down, Vec3::up()));
        ASSERT_GT(x->GetComponent<Vehicle>()->SpeedKmh(), 3.0f);
        x->currentSpeed = 0;
        OpponentControl::CastAllSensors();
        VehicleControls c;
        x->Drive(*x->GetComponent<Vehicle>(), c);
        ahead[threads - 1] = x->somethingFront;

        // And the other way: cast while moving, stopped before it drives (slow enough to count as
        // stuck, it looks ahead, and sees the road).
        OpponentControl::CastAllSensors();
        Brumo::RacerVehicle::Halt(x->gameObject());
        x->Drive(*x->GetComponent<Vehicle>(), c);
        aheadStopped[threads - 1] = x->somethingFront;
    }
    EXPECT_FALSE(ahead[0]);
    EXPECT_EQ(ahead[1], ahead[0]);
    EXPECT_TRUE(aheadStopped[0]);
    EXPECT_EQ(aheadStopped[1], aheadStopped[0]);
}
