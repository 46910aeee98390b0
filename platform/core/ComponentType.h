#pragma once
// What the object model knows of a component class: its data name, which per-frame hooks it overrides,
// how to make one, how to copy one into a copied hierarchy, and the operations callable by name
// (scheduled calls, UI events in data). The data layer (platform/data/Registry.h) fills these records
// from each class's Fields and Methods, and adds loading and saving.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/Component.h"

class GameObject;
class LoadContext;
struct SaveContext;

// Original -> copy, objects and components, while a live hierarchy is copied; references that point into
// the copied hierarchy are redirected to the copies.
struct CopyContext {
    std::map<const Object*, Object*> map;
    template <class T>
    T* Remap(T* p) const {
        if (!p) return nullptr;
        auto it = map.find(static_cast<const Object*>(p));
        return it == map.end() ? p : static_cast<T*>(it->second);
    }
};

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

// The table of every registered component type, by data name and by C++ type.
namespace ComponentTypes {
const ComponentType* Find(std::string_view name);
const ComponentType* Find(std::type_index type);
std::vector<const ComponentType*> All();  // sorted by name
// Two registrations under one name is a programming error; the first is kept and returned.
ComponentType& Add(std::unique_ptr<ComponentType> t);
}  // namespace ComponentTypes
