#pragma once
// A vehicle on show (the garage's turntable, the splash): the looks of a race vehicle template built under
// this object, dressed as the garage stored them. Only the parts that are seen are built (renderers,
// meshes, the livery): no body, wheels, controller, driver, sound or race record, so a vehicle on show
// neither falls, drives nor makes a noise, and whatever the template carries on it (a rider) is shown.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "vehicles/VehicleDescription.h"

class VehicleDisplay : public Component {
public:
    std::string vehicle;  // template path, e.g. "PlayerVehicles/Apex"
    template <class V> void Fields(V& v) { v("vehicle", vehicle); }

    void Awake() override { Build(); }

    // The built model (built on the first call); nullptr when the template cannot be had (logged).
    GameObject* Build();
    GameObject* model() const { return model_.get(); }
    // Reads the stored paint and rims again and puts them on the model (after the garage changed them).
    void Redress();
    const VehicleDescription& description() const { return description_; }

    // The seen parts of a template's object tree: every object with its placement, the components
    // that draw it and the livery; everything else left out.
    static nlohmann::json LooksOf(const nlohmann::json& object);

private:
    Ref<GameObject> model_;
    bool tried_ = false;
    VehicleDescription description_;
};
