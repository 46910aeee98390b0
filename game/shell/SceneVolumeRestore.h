#pragma once
// Brings the stored volume ("MasterVolume") back when the next scene has loaded, after a result screen
// silenced the game. A race scene's sound manager sets the volume itself as well; a scene without one (the
// menu, a ramp restart) would otherwise stay silent.
#include "platform/core/Engine.h"

class SceneVolumeRestore : public EngineSystem {
public:
    // Arms the restore on the current engine; the next scene load sets the volume and disarms it.
    static void ArmForNextScene();
    bool armed() const { return armed_; }
    void SceneLoaded() override;

private:
    bool armed_ = false;
};
