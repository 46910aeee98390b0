/*
 * Keeps the registered component types in two tables, looked up by name or by C++ type. The name
 * table owns the records and the type table points into it, so a record must stay in the first
 * while the second refers to it.
 */
#include "platform/core/ComponentType.h"

#include <cstdio>

namespace {
struct Tables {
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::map<std::type_index, ComponentType*> byType;
};
// Built on first use, so code running during static initialisation can already register types.
Tables& T() {
    static Tables t;
    return t;
}
}  // namespace

namespace ComponentTypes {

const ComponentType* Find(std::string_view name) {
    auto& t = T();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second.get();
}

const ComponentType* Find(std::type_index type) {
    auto& t = T();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> All() {
    std::vector<const ComponentType*> out;
    for (auto& [n, t] : T().byName) out.push_back(t.get());
    return out;
}

ComponentType& Add(std::unique_ptr<ComponentType> type) {
    auto& t = T();
    if (auto it = t.byName.find(type->name); it != t.byName.end()) {
        std::fprintf(stderr, "component type \"%s\" registered twice\n", type->name.c_str());
        return *it->second;
    }
    ComponentType* raw = type.get();
    t.byName.emplace(raw->name, std::move(type));
    // A class registered under two names is found by type as the later record.
    t.byType[raw->type] = raw;
    return *raw;
}

}  // namespace ComponentTypes
