#pragma once
// The component registry. Each component type states its type name and its fields once; the scene
// loader, Instantiate and the dump command all use that description.
//
//   class FinishPoint : public Component {
//   public:
//       float delay = 0.1f;
//       Ref<GameObject> target;
//       template <class V> void Fields(V& v) { v("delay", delay); v("target", target); }
//       static void Methods(MethodTable<FinishPoint>& m) { m("SwitchToFinishCam", &FinishPoint::SwitchToFinishCam); }
//       void SwitchToFinishCam();
//   };
//   RL_COMPONENT(FinishPoint, "FinishPoint");   // in FinishPoint.cpp
//
// Plain records (grouped settings) use the same Fields template and need no registration.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Codec.h"

class GameObject;

// The argument of a named call: none (scheduled calls), or one value (UI events set up in data).
using CallArg = std::variant<std::monostate, int, float, bool, std::string>;
using Method = std::function<void(Component&, const CallArg&)>;

class ComponentType {
public:
    std::string name;
    std::type_index type = typeid(void);
    uint8_t hooks = 0;
    std::function<std::unique_ptr<Component>()> make;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;  // throws DataError
    std::function<nlohmann::json(const Component&, SaveContext&)> save;
    std::function<void(const Component&, Component&, CopyContext&)> copy;
    std::function<std::vector<std::string>()> fieldNames;
    std::map<std::string, Method, std::less<>> methods;

    const Method* FindMethod(std::string_view n) const {
        auto it = methods.find(n);
        return it == methods.end() ? nullptr : &it->second;
    }
};

template <class T>
class MethodTable {
public:
    explicit MethodTable(ComponentType& t) : t_(t) {}
    void operator()(const char* name, void (T::*fn)()) {
        t_.methods[name] = [fn](Component& c, const CallArg&) { (static_cast<T&>(c).*fn)(); };
    }
    // Operations with one argument; a call without one passes the type's zero value.
    template <class A>
    void operator()(const char* name, void (T::*fn)(A)) {
        using V = std::decay_t<A>;
        t_.methods[name] = [fn](Component& c, const CallArg& a) {
            const V* v = std::get_if<V>(&a);
            V value = v ? *v : V{};
            // Data writes 1 for a float argument and 2.0 for an int one; both mean the number.
            if constexpr (std::is_same_v<V, float>) {
                if (const int* i = std::get_if<int>(&a)) value = static_cast<float>(*i);
            } else if constexpr (std::is_same_v<V, int>) {
                if (const float* f = std::get_if<float>(&a)) value = static_cast<int>(std::lround(*f));
            }
            (static_cast<T&>(c).*fn)(value);
        };
    }

private:
    ComponentType& t_;
};

class Registry {
public:
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    static std::vector<const ComponentType*> All();  // sorted by name
    static ComponentType& Add(std::unique_ptr<ComponentType> t);

    template <class T>
    static bool Register(const char* name) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->type = typeid(T);
        t->hooks = ComponentHooksOf<T>();
        t->make = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (requires(T& x, FieldLoader& v) { x.Fields(v); }) {
            t->load = [](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                LoadFields(static_cast<T&>(c), j, ctx);
            };
            t->save = [](const Component& c, SaveContext& ctx) {
                return SaveFields(const_cast<T&>(static_cast<const T&>(c)), ctx);
            };
            t->copy = [](const Component& s, Component& d, CopyContext& ctx) {
                CopyFields(const_cast<T&>(static_cast<const T&>(s)), static_cast<T&>(d), ctx);
            };
            t->fieldNames = [] {
                FieldNameCollector names;
                T probe;
                probe.Fields(names);
                return names.names;
            };
        } else {
            t->load = [](Component&, const nlohmann::json& j, LoadContext& ctx) {
                if (!j.is_object()) return;
                for (auto it = j.begin(); it != j.end(); ++it)
                    if (it.key() != "type" && it.key() != "enabled") ctx.Fail(it.key(), "unknown field");
            };
            t->save = [](const Component&, SaveContext&) { return nlohmann::json::object(); };
            t->copy = [](const Component&, Component&, CopyContext&) {};
            t->fieldNames = [] { return std::vector<std::string>{}; };
        }
        ComponentType& added = Add(std::move(t));
        if constexpr (requires(MethodTable<T>& m) { T::Methods(m); }) {
            MethodTable<T> m(added);
            T::Methods(m);
        }
        return true;
    }
};

#define RL_CONCAT_(a, b) a##b
#define RL_CONCAT(a, b) RL_CONCAT_(a, b)
// Registers component type T under its data name.
#define RL_COMPONENT(T, NAME) \
    [[maybe_unused]] static const bool RL_CONCAT(rl_registered_, __COUNTER__) = ::Registry::Register<T>(NAME)
