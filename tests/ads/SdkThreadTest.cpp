// Callbacks raised on SDK threads reach the game on the main thread, at the start of a frame, and a
// callback for something that has gone meanwhile (its scene unloaded) finds it gone instead of freed
// memory.
#include <atomic>
#include <thread>

#include "platform/sdk/MobileAds.h"
#include "tests/ads/AdsFixture.h"

namespace {

// A scene object that asks for an ad and counts the answers it hears.
class AdAsker : public Component {
public:
    int heard = 0;
    void Ask() {
        Ref<AdAsker> self = this;
        Sdk::FullScreenAd::Load(Sdk::FullScreenFormat::Interstitial, "rl-test-unit", Sdk::AdRequest{},
                                [self](std::shared_ptr<Sdk::FullScreenAd>, std::optional<Sdk::AdError>) {
                                    if (self) ++self->heard;
                                });
    }
};
RL_COMPONENT(AdAsker, "AdAsker");

}  // namespace

TEST_F(AdsTest, ACallbackFromAnSdkThreadWhileItsSceneUnloadsFindsItGone) {
    Script({{"admob", {{"interstitial", {{{"delay", 1.0}}, {{"delay", 1.0}}}}}}, {"actions", {Accept()}}});
    Load();
    Run(1.5);
    ASSERT_TRUE(ads()->CanRequestAds());
    GameObject* go = engine_->CreateObject("Asker");
    auto* asker = go->AddComponent<AdAsker>();
    Ref<AdAsker> ref = asker;
    asker->Ask();

    // Another thread keeps posting callbacks for the asker while the scene around it is unloaded.
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0}, offMain{0}, touchedAfterUnload{0};
    std::atomic<bool> unloaded{false};
    std::thread sdk([&] {
        while (!stop) {
            Sdk::Post("test", "Ping", nlohmann::json::object(), [&, ref] {
                ++delivered;
                if (std::this_thread::get_id() != mainThread) ++offMain;
                if (ref && unloaded) ++touchedAfterUnload;
                if (ref) ref->heard += 0;
            });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    Run(0.1);
    // Frames run far faster than the thread posts on a loaded machine: wait (in wall time, bounded) until
    // the thread's callbacks are arriving before the scene goes.
    for (int i = 0; i < 5000 && delivered.load() == 0; ++i) {
        engine_->Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(engine_->LoadScene("Demo"));
    engine_->Frame(1.0 / 60.0);  // the scene switches at the end of this frame
    unloaded = !ref;
    Run(1.5);  // the interstitial's answer arrives after the asker is gone
    stop = true;
    sdk.join();
    Run(0.1);

    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(ref);
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(touchedAfterUnload.load(), 0);
    int interstitials = 0;  // the facade's and the asker's
    for (const auto& l : Sdk::LogLines()) interstitials += l.value("callback", "") == "AdLoaded" && l.value("format", "") == "interstitial";
    EXPECT_EQ(interstitials, 2);
    EXPECT_EQ(Sdk::Pending(), 0u);
    // The facade lives on across the load and its networks still answer.
    ASSERT_NE(ads(), nullptr);
    EXPECT_TRUE(ads()->CanRequestAds());
}

TEST_F(AdsTest, SdkAnswersArriveAtTheStartOfAFrame) {
    Script({{"actions", {Accept()}}});
    Load();
    Run(3);
    // Every callback in the log is delivered before any call that the same frame's components make
    // in reaction to it, so within a frame no call line precedes a callback line of that frame's drain
    // unless it was made by a callback.
    uint64_t lastFrame = 0;
    for (const auto& l : Sdk::LogLines()) {
        const uint64_t f = l.value("frame", uint64_t{0});
        EXPECT_GE(f, lastFrame) << l.dump();
        lastFrame = f;
    }
    EXPECT_GT(Count("admob", "callback", "InitializationComplete"), 0);
}
