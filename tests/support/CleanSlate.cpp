// Linked into every test program: before each test the process-wide state a test can leave behind is put
// back, so that a test never depends on how the one before it ended (an assertion that failed half-way
// skips whatever clean-up the test itself meant to do).
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

namespace {

class CleanSlate : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        Input::Script().Reset();
        Input::ResetInputAxes();
        Resources::SetRoot(RAMPLINE_ASSETS);
        Resources::ClearCache();
        if (Prefs::IsOpen()) Prefs::Close();
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1.0f);
    }
};

[[maybe_unused]] const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanSlate);
    return true;
}();

}  // namespace
