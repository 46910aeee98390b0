/*
 * Loads, saves, copies and runs the persistent calls of UI events. LoadCalls reads the entries at
 * once but defers finding each target object, then checks that it has the method. Run looks the
 * method up again by name at each call, so it copes with a target or component that has gone
 * since. FindMethod serves both, which keeps the load check and the run in agreement.
 */
#include "platform/ui/UIEvent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using nlohmann::json;

// An event without a value yields an empty argument, which a call without a fixed one then
// receives.
CallArg ui_detail::ToCallArg() { return {}; }
CallArg ui_detail::ToCallArg(bool v) { return v; }
CallArg ui_detail::ToCallArg(int v) { return v; }
CallArg ui_detail::ToCallArg(float v) { return v; }
CallArg ui_detail::ToCallArg(const std::string& v) { return v; }

namespace {
// The component of `go` that runs `method`: of type `component` when named, else the first that has it.
std::pair<Component*, const Method*> FindMethod(GameObject* go, const std::string& component, const std::string& method) {
    // Components are tried in the object's order, so the first match wins when several have the
    // method.
    for (auto& c : go->components()) {
        const ComponentType* t = c->type();
        if (!t) continue;
        if (!component.empty() && t->name != component) continue;
        if (const Method* m = t->FindMethod(method)) return {c.get(), m};
    }
    return {nullptr, nullptr};
}
}  // namespace

bool PersistentCall::Run(const CallArg& eventValue) const {
    GameObject* go = target.get();
    // A failed call is logged and returns false; UIEvent::Invoke ignores the result and goes on
    // with the next call.
    if (!go) {
        Log::Error("UI event: the target of \"{}\" no longer exists", method);
        return false;
    }
    auto [comp, m] = FindMethod(go, component, method);
    if (!m) {
        Log::Error("UI event: no component of \"{}\" has a method \"{}\"", go->name, method);
        return false;
    }
    (*m)(*comp, hasArg ? arg : eventValue);
    return true;
}

void ui_detail::LoadCalls(const json& j, std::vector<PersistentCall>& calls, LoadContext& ctx) {
    calls.clear();
    // A null value means no calls, and the list has already been emptied.
    if (j.is_null()) return;
    if (!j.is_array())
        ctx.Fail(std::string("expected a list of calls [{\"target\", \"method\", \"arg\"}], found ") + JsonTypeName(j));
    // Sized once up front: the deferred steps keep pointers to these elements, so the vector must
    // not reallocate or be resized before they have run.
    calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        ctx.Push("[" + std::to_string(i) + "]");
        const json& e = j[i];
        if (!e.is_object()) ctx.Fail(std::string("expected a call object, found ") + JsonTypeName(e));
        PersistentCall& call = calls[i];
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            if (k == "target") {
                // Only the type is checked here. The target is resolved after the key loop, when
                // method and component are known whatever their order.
                if (!v.is_string()) ctx.Fail(k, "expected an object id (string)");
            } else if (k == "method") {
                if (!v.is_string() || v.get<std::string>().empty()) ctx.Fail(k, "expected a method name");
                call.method = v.get<std::string>();
            } else if (k == "component") {
                if (!v.is_string()) ctx.Fail(k, "expected a component type name");
                call.component = v.get<std::string>();
                if (!Registry::Find(call.component)) ctx.Fail(k, "unknown component type \"" + call.component + "\"");
            } else if (k == "arg") {
                call.hasArg = true;
                // Integers are tested before general numbers because is_number accepts both: 2 is
                // stored as an int, 2.0 as a float.
                if (v.is_boolean()) call.arg = v.get<bool>();
                else if (v.is_number_integer()) call.arg = v.get<int>();
                else if (v.is_number()) call.arg = v.get<float>();
                else if (v.is_string()) call.arg = v.get<std::string>();
                else ctx.Fail(k, "expected a number, true/false or a string");
            } else {
                ctx.Fail(k, "unknown key (target, method, component, arg)");
            }
        }
        // Reading e["target"] below needs the key to exist, so this code relies on Fail not
        // returning.
        if (!e.contains("target")) ctx.Fail("target", "missing");
        if (!e.contains("method")) ctx.Fail("method", "missing");
        std::string ref = e["target"].get<std::string>();
        ctx.Push("target");
        PersistentCall* p = &call;
        // The id is captured by value because ref ends with this iteration, while the step runs
        // later.
        ctx.Defer([p, ref](LoadContext& c) {
            GameObject* go = codec_detail::ResolveObject(c, ref);
            if (!FindMethod(go, p->component, p->method).second)
                c.Fail(fmt::format("object \"{}\" has no component{} with a method \"{}\"", ref,
                                   p->component.empty() ? "" : " " + p->component, p->method));
            p->target = go;
        });
        // Two pops match the pushes of the index and of "target".
        ctx.Pop();
        ctx.Pop();
    }
}

json ui_detail::SaveCalls(const std::vector<PersistentCall>& calls, SaveContext& ctx) {
    json a = json::array();
    for (const PersistentCall& c : calls) {
        json o = json::object();
        o["target"] = c.target ? json(codec_detail::RefText(c.target.get(), ctx)) : json(nullptr);
        if (!c.component.empty()) o["component"] = c.component;
        o["method"] = c.method;
        if (c.hasArg) std::visit([&](auto&& v) {
                using V = std::decay_t<decltype(v)>;
                // An empty argument has no JSON form, so "arg" is left out.
                if constexpr (!std::is_same_v<V, std::monostate>) o["arg"] = v;
            }, c.arg);
        a.push_back(o);
    }
    return a;
}

void ui_detail::CopyCalls(const std::vector<PersistentCall>& s, std::vector<PersistentCall>& d, CopyContext& ctx) {
    // The assignment also copies the source's targets, so each one is then replaced by what the
    // copy context maps it to.
    d = s;
    for (size_t i = 0; i < s.size(); ++i) d[i].target = ctx.Remap(s[i].target.get());
}
