#pragma once
// The handlers of a UI event (a button's onClick, a toggle's onValueChanged). Two kinds:
//  - persistent calls set up in data, run in their order:
//      "onClick": [{"target": "uiManager", "method": "PauseBtnCallback"},
//                  {"target": "menu", "component": "MenuManager", "method": "AdjustLaps", "arg": -1}]
//    "target" is an object id of the same file, "method" a name in a component's Methods table (the first
//    component of the object that has it, or the one of type "component"), "arg" an optional fixed
//    argument; without "arg" a call receives the event's own value (the toggle's new state, the slider's
//    value). The loader rejects a target without such a method.
//  - listeners added by code, run after the persistent calls. RemoveAllListeners removes these only.
// Handlers may add or remove handlers while the event runs; the change applies from the next Invoke.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/data/Codec.h"
#include "platform/data/Registry.h"

class GameObject;

struct PersistentCall {
    Ref<GameObject> target;
    std::string component;  // type name, or "" for the first component with the method
    std::string method;
    bool hasArg = false;
    CallArg arg;
    // Runs the call with the fixed argument or, without one, `eventValue`. False (with an error line)
    // when the target is gone or has no such method.
    bool Run(const CallArg& eventValue) const;
};

namespace ui_detail {
CallArg ToCallArg();
CallArg ToCallArg(bool v);
CallArg ToCallArg(int v);
CallArg ToCallArg(float v);
CallArg ToCallArg(const std::string& v);
}  // namespace ui_detail

template <class... A>
class UIEvent {
public:
    using Listener = std::function<void(A...)>;
    std::vector<PersistentCall> persistent;

    int AddListener(Listener fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (listeners_[i].id == id) {
                listeners_.erase(listeners_.begin() + static_cast<long>(i));
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    int persistentCount() const { return static_cast<int>(persistent.size()); }

    void Invoke(A... args) {
        // Copies, so that a handler that edits the lists does not disturb this run.
        auto calls = persistent;
        auto ls = listeners_;
        CallArg value = ui_detail::ToCallArg(args...);
        for (const PersistentCall& c : calls) c.Run(value);
        for (auto& l : ls)
            if (l.fn) l.fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

namespace ui_detail {
void LoadCalls(const nlohmann::json& j, std::vector<PersistentCall>& calls, LoadContext& ctx);
nlohmann::json SaveCalls(const std::vector<PersistentCall>& calls, SaveContext& ctx);
void CopyCalls(const std::vector<PersistentCall>& s, std::vector<PersistentCall>& d, CopyContext& ctx);
}  // namespace ui_detail

template <class... A>
struct Codec<UIEvent<A...>> {
    static void Load(const nlohmann::json& j, UIEvent<A...>& v, LoadContext& ctx) {
        ui_detail::LoadCalls(j, v.persistent, ctx);
    }
    static nlohmann::json Save(const UIEvent<A...>& v, SaveContext& ctx) { return ui_detail::SaveCalls(v.persistent, ctx); }
    // Copies keep the persistent calls (redirected into the copied hierarchy), not code listeners.
    static void Copy(const UIEvent<A...>& s, UIEvent<A...>& d, CopyContext& ctx) {
        ui_detail::CopyCalls(s.persistent, d.persistent, ctx);
    }
};
