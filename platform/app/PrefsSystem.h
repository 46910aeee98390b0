#pragma once
// Commits the preference store at scene loads, application pause and quit, and at most one second (real
// time) after a write.
#include "platform/core/Engine.h"

class PrefsSystem : public EngineSystem {
public:
    void FrameEnd() override;
    void SceneLoaded() override;
    void SceneUnloading() override;
    void ApplicationPause(bool paused) override;
    void ApplicationQuit() override;
    static constexpr double kMaxDelaySeconds = 1.0;

private:
    double pendingSince_ = -1;
};
