// What a race announces: the order of its moments on small races, listeners that die before the race
// ends, and the listeners the game itself hangs on the race (the on-screen controls, the audio).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ramp/gameplayController.h"
#include "platform/app/App.h"
#include "platform/audio/AudioListener.h"
#include "race/RaceEvents.h"
#include "tests/race/RaceFixture.h"

using Brumo::RaceManager;
using RaceState = RaceManager::RaceState;
using nlohmann::json;

namespace racetest {

namespace {

// Writes every event of a race as one line of text.
struct EventLog {
    // Lines stand in the order the events arrived, which lets the tests compare positions to check
    // the sequence.
    std::vector<std::string> lines;
    // The subscribed functions write through this object's address, so a log must stay where it
    // is, neither moved nor copied, once Listen has run.
    std::vector<Subscription> subs;

    // Turns each event into a short fixed text that tests can match whole. The two helper lambdas
    // are captured by copy, so they outlast this call although they are locals.
    void Listen(Brumo::RaceEvents& e) {
        // An event without a racer is written as "?" instead of reading through a null pointer.
        auto name = [](Brumo::Statistics* s) { return s ? s->racerDetails.racerName : std::string("?"); };
        auto add = [this](std::string line) { lines.push_back(std::move(line)); };
        // The enum value is used directly as an index into the table of names.
        subs.push_back(e.stateChanged.Subscribe(nullptr, [add](const Brumo::RaceStateChanged& x) {
            add(std::string("state ") + EnumNames<RaceState>::names[static_cast<size_t>(x.from)] + ">" +
                EnumNames<RaceState>::names[static_cast<size_t>(x.to)]);
        }));
        subs.push_back(e.countdown.Subscribe(nullptr, [add](const Brumo::CountdownTick& x) { add("count " + std::to_string(x.number)); }));
        subs.push_back(e.started.Subscribe(nullptr, [add](const Brumo::RaceStarted&) { add("go"); }));
        subs.push_back(e.lapCompleted.Subscribe(nullptr, [add, name](const Brumo::LapCompleted& x) {
            add("lap " + name(x.racer) + " " + std::to_string(x.lapsCompleted));
        }));
        subs.push_back(e.finalLap.Subscribe(nullptr, [add, name](const Brumo::FinalLapStarted& x) { add("final " + name(x.racer)); }));
        // The added time is cut to a whole number, so 10 is written as "+10".
        subs.push_back(e.checkpoint.Subscribe(nullptr, [add, name](const Brumo::CheckpointPassed& x) {
            add("checkpoint " + name(x.racer) + " +" + std::to_string(static_cast<int>(x.timeAdded)));
        }));
        // The reason is an index into this list, so the order of the texts must follow the order
        // of the enum's values.
        subs.push_back(e.knockedOut.Subscribe(nullptr, [add, name](const Brumo::RacerKnockedOut& x) {
            const char* why[] = {"timed out", "knocked out", "eliminated"};
            add("out " + name(x.racer) + " " + why[static_cast<int>(x.why)]);
        }));
        subs.push_back(e.finished.Subscribe(nullptr, [add, name](const Brumo::RacerFinished& x) {
            add("finish " + name(x.racer) + " " + std::to_string(x.position));
        }));
        subs.push_back(e.completed.Subscribe(nullptr, [add](const Brumo::RaceCompleted& x) {
            add("complete " + std::to_string(x.position) + (x.missionPassed ? " pass" : " fail"));
        }));
        subs.push_back(e.message.Subscribe(nullptr, [add](const Brumo::RaceMessage& x) { add("message " + x.text); }));
    }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Gives the first match, or -1 when the line is absent. A bare "a before b" comparison
    // therefore fails when b is missing but passes when a is missing, so the earlier line needs
    // its own check.
    int IndexOf(const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
};

// Counts the messages it hears, for as long as it lives.
class Listener : public Component {
public:
    int heard = 0;
    Subscription sub;
    // Subscribes here and not on creation, so a race manager must exist and a frame must run
    // before a message is counted.
    void Start() override {
        sub = RaceManager::instance->events().message.Subscribe(this, [this](const Brumo::RaceMessage&) { ++heard; });
    }
};
RL_COMPONENT(Listener, "RaceEventsTest.Listener");

}  // namespace

// Fixes the player's starting place and offers a way to load the track with a log attached before
// the first frame.
class RaceEventsTest : public RaceTest {
public:
    // The player starts in the first grid slot.
    void Field(float playerSpeed, std::vector<float> opponents, json manager) {
        // The argument is a copy, so the caller's object is untouched. Both keys are set after the
        // caller filled it, so a test cannot choose another grid slot through it.
        manager["_playerSpawnPosition"] = "Selected";
        manager["playerStartRank"] = 1;
        RaceTest::Field(playerSpeed, opponents, manager);
    }
    // Loads the track with `log` listening from the race manager's creation on.
    void LoadListening(EventLog& log) {
        ASSERT_TRUE(engine_->LoadSceneNow(0));
        ASSERT_NE(RaceManager::instance.get(), nullptr);
        // Comes between the load and the first frame: LoadTrack would run that frame first, and
        // events sent in it would be missed.
        log.Listen(rm().events());
        Frames(1);
    }
};

// The speeds decide the outcome: You at 34, Opp1 at 30 and Opp2 at 26, so Opp2 is last after lap
// one and the player leads to the end.
TEST_F(RaceEventsTest, ALapKnockoutAnnouncesItsMomentsInOrder) {
    Field(34, {30, 26}, {{"_raceType", "LapKnockout"}});  // three racers: two laps
    EventLog log;
    LoadListening(log);
    RunRace();

    // Fatal because front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "state StartingGrid>Racing");
    const int three = log.IndexOf("count 3"), two = log.IndexOf("count 2"), one = log.IndexOf("count 1");
    const int go = log.IndexOf("go");
    EXPECT_TRUE(three >= 0 && three < two && two < one && one < go) << ::testing::PrintToString(log.lines);
    // After the first lap the last racer is knocked out, and the message says so.
    EXPECT_LT(go, log.IndexOf("lap You 1"));
    EXPECT_TRUE(log.Has("out Opp2 knocked out"));
    EXPECT_TRUE(log.Has("message Opp2 knocked out."));
    EXPECT_TRUE(log.Has("final You"));
    EXPECT_LT(log.IndexOf("final You"), log.IndexOf("message Final Lap!"));
    // The player wins: its finish, then the race's end, then (3 s later) the results.
    const int finish = log.IndexOf("finish You 1"), complete = log.IndexOf("complete 1 pass");
    EXPECT_TRUE(finish >= 0 && finish < complete);
    EXPECT_EQ(log.lines.back(), "state Racing>Complete");
    // Exactly one announcement; a search for the line alone would not notice a second one.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "complete 1 pass"), 1);
}

// With 10 seconds on the clock, Opp1 at 12 covers 120 units and cannot reach the checkpoint at
// 150. The player at 20 covers 200, gets there in time and earns the 10 that the track gives each
// time checkpoint.
TEST_F(RaceEventsTest, ACheckpointRaceAnnouncesTheTimeAddedAndTheTimeOut) {
    // Set before Field, which writes the scene file from this layout.
    layout_.checkpointsAt = {150, 300, 450};
    Field(20, {12}, {{"_raceType", "Checkpoints"}, {"initialCheckpointTime", 10}, {"totalLaps", 1}});
    EventLog log;
    LoadListening(log);
    RunRace();
    EXPECT_TRUE(log.Has("out Opp1 timed out"));
    EXPECT_TRUE(log.Has("checkpoint You +10"));
    EXPECT_TRUE(log.Has("message + 00:10:00")) << "the player's time bonus is shown";
    EXPECT_TRUE(log.Has("message Opp1 timed out."));
}

TEST_F(RaceEventsTest, AListenerThatIsDestroyedIsNeverCalledAgain) {
    Field(34, {30, 26}, {{"_raceType", "LapKnockout"}});
    LoadTrack();
    auto* kept = GameObject::Create("Kept")->AddComponent<Listener>();
    auto* gone = GameObject::Create("Gone")->AddComponent<Listener>();
    // Lets both components run Start, and so subscribe, before the first message is sent.
    Frames(2);
    rm().ShowRaceInfo("one", 1);
    EXPECT_EQ(kept->heard, 1);
    EXPECT_EQ(gone->heard, 1);
    // From the end of the next frame the pointer is no longer valid, so the checks below use the
    // other listener and the subscriber count.
    Destroy(gone->gameObject());
    Frames(1);  // destruction happens at the end of the frame
    rm().ShowRaceInfo("two", 1);
    RunRace();  // the knock-out and the final lap send more
    // The two direct messages account for 2, so anything above that was sent by the race itself.
    EXPECT_GT(kept->heard, 2);
    // Only the surviving component is still subscribed; the destroyed one has left the list and is
    // not merely skipped.
    EXPECT_EQ(rm().events().message.listeners(), 1u);
}

TEST_F(RaceEventsTest, PauseHidesTheControlsAndSilencesTheAudioAndResumeRestoresBoth) {
    Field(34, {30}, {{"totalLaps", 1}});
    ASSERT_TRUE(engine_->LoadSceneNow(0));
    GameObject* controls = GameObject::Create("PlayerControllerUI");
    // Begins hidden, so finding it active after the start shows that something switched it on.
    controls->SetActive(false);
    auto* presenter = GameObject::Create("Presenter")->AddComponent<gameplayController>();
    presenter->PlayerControllerUI = controls;
    // Gives the resume a volume to bring back that differs from the 0 heard during the pause.
    Prefs::SetFloat("MasterVolume", 0.6f);
    Frames(1);
    EXPECT_FALSE(controls->activeSelf()) << "hidden until the start";
    while (!rm().raceStarted()) Frames(1);
    EXPECT_TRUE(controls->activeSelf()) << "shown at \"GO!\"";

    // The same call pauses and resumes: the first takes Racing to Paused, the second takes it
    // back.
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::Paused);
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::Racing);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.6f);

    RunRace();
    EXPECT_FALSE(controls->activeSelf()) << "hidden once the race is over";
}

}  // namespace racetest

namespace racetest {

TEST_F(RaceEventsTest, AHeadlessRaceWhosePlayerCannotBeBuiltStopsWithAFailure) {
    Field(34, {30}, json::object());
    // The player's template no longer builds: a component type that does not exist.
    Write("templates/PlayerVehicles/Player.json", R"({"name": "Player", "components": [{"type": "NoSuchPart"}]})");
    // A template cached earlier would hide the file just written, and the vehicle would still
    // build.
    Resources::ClearCache();
    AppOptions& options = App::MutableOptions();
    // The options belong to the whole program, so the old value is remembered here and put back
    // before the results are checked.
    const bool wasHeadless = options.headless;
    options.headless = true;
    LogCapture log;
    ASSERT_TRUE(engine_->LoadSceneNow(0));
    Frames(2);
    options.headless = wasHeadless;
    EXPECT_TRUE(engine_->quitRequested());
    EXPECT_EQ(engine_->exitCode(), 1);
    // A report without this key yields an empty string, so a missing error shows up as a plain
    // mismatch.
    EXPECT_EQ(engine_->report().value("error", ""), "the player's vehicle could not be built");
    EXPECT_TRUE(log.Contains("could not be built; the race cannot start"));
    EXPECT_FALSE(rm().raceStarted());
}

}  // namespace racetest
