#pragma once
// The component registry. Each component type states its type name and its fields once; the scene
// loader, Instantiate and the dump command all use that description. The records themselves
// (platform/core/ComponentType.h) belong to the object model; this layer fills them from Fields.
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
#include "platform/core/ComponentType.h"
#include "platform/data/Codec.h"

class GameObject;

class Registry {
public:
    static const ComponentType* Find(std::string_view name) { return ComponentTypes::Find(name); }
    static const ComponentType* Find(std::type_index type) { return ComponentTypes::Find(type); }
    static std::vector<const ComponentType*> All() { return ComponentTypes::All(); }  // sorted by name
    static ComponentType& Add(std::unique_ptr<ComponentType> t) { return ComponentTypes::Add(std::move(t)); }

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
