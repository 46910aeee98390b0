#pragma once
// The finish trigger: 0.1 s after the car touches it the finish camera takes over, the level counts as
// passed, and the complete panel follows 0.4 s later. Only the first contact of a run counts.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class FinishPoint : public Component {
public:
    static constexpr float kCameraDelay = 0.1f;  // game seconds from the contact to the finish camera
    static constexpr float kPanelDelay = 0.4f;   // game seconds from the finish camera to the panel

    void OnTriggerEnter(Collider* other) override;
    void SwitchToFinishCam();

private:
    bool reached_ = false;  // this finish was reached (guards runs without a level handler)
};
