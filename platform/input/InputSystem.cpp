/*
 * Connects the input state to the engine's life cycle. Creating the system resets the state and
 * loads the axis bindings if none were set before; after that, each frame start takes one sample,
 * and a pause releases the devices. The class delegates to input_detail functions, whose state
 * outlives any one InputSystem.
 */
#include "platform/input/InputSystem.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

namespace input_detail {
// Declared by hand, so these must match their definitions or linking fails.
void Reset();
void SetBindings(std::vector<AxisBinding> b);
const std::vector<AxisBinding>& Bindings();
bool BindingsLoaded();
void ReleaseDevices();
void Sample(float dt);
}  // namespace input_detail

InputSystem::InputSystem() {
    input_detail::Reset();
    if (!input_detail::BindingsLoaded()) LoadBindings();
}

InputSystem::~InputSystem() = default;

// Null when no engine is current, so callers that use the result must check it.
InputSystem* InputSystem::Get() {
    Engine* e = Engine::current();
    return e ? e->GetOrAddSystem<InputSystem>() : nullptr;
}

// Replaces the whole list or, on failure, empties it, so old bindings never linger.
bool InputSystem::LoadBindings() {
    const char* rel = "input/axes.json";
    auto text = Resources::ReadFile(rel);
    std::string file = Resources::Resolve(rel).value_or(rel);
    if (!text) {
        Log::Error("Input: cannot read {}; no named axes", file);
        input_detail::SetBindings({});
        return false;
    }
    try {
        AxisFile f;
        LoadContext ctx(file);
        LoadFields(f, nlohmann::json::parse(*text), ctx);
        for (size_t i = 0; i < f.axes.size(); ++i)
            if (f.axes[i].name.empty()) {
                ctx.object = "axes[" + std::to_string(i) + "]";
                ctx.Fail("name", "an axis needs a name");
            }
        input_detail::SetBindings(std::move(f.axes));
        return true;
    } catch (const std::exception& e) {
        Log::Error("Input: {}", e.what());
        input_detail::SetBindings({});
        return false;
    }
}

void InputSystem::SetBindings(std::vector<AxisBinding> b) { input_detail::SetBindings(std::move(b)); }
const std::vector<AxisBinding>& InputSystem::bindings() const { return input_detail::Bindings(); }

void InputSystem::FrameStart() { input_detail::Sample(Time::unscaledDeltaTime()); }

void InputSystem::ApplicationPause(bool paused) {
    if (paused) input_detail::ReleaseDevices();
}
