#pragma once
// How field values travel between JSON, live components and copies. Codec<T> has Load (JSON -> value,
// throwing DataError with the file, object and field), Save (value -> JSON) and Copy (value -> value,
// redirecting references into a copied hierarchy). Types with a `template <class V> void Fields(V&)`
// member are records and load as JSON objects; enums load from their index or, with RL_ENUM_NAMES, their
// name. Other modules add codecs for their own types by specialising Codec.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/ComponentType.h"
#include "platform/core/Layers.h"
#include "platform/core/Limits.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

class GameObject;
class Component;
class Template;

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class LoadContext {
public:
    explicit LoadContext(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    std::string object;  // name of the object being loaded
    void Push(std::string_view field) { path_.emplace_back(field); }
    void Pop() { path_.pop_back(); }
    std::string FieldPath() const;
    [[noreturn]] void Fail(std::string_view field, std::string_view message) const;
    [[noreturn]] void Fail(std::string_view message) const { Fail({}, message); }
    // References are resolved once every object of the file exists.
    void Defer(std::function<void(LoadContext&)> resolve);
    void ResolveDeferred();
    // Looks up "id" or "id/child/path" among the objects of the file.
    std::function<GameObject*(std::string_view)> lookup;

private:
    std::string file_;
    std::vector<std::string> path_;
    struct Deferred {
        std::string object;
        std::vector<std::string> path;
        std::function<void(LoadContext&)> fn;
    };
    std::vector<Deferred> deferred_;
};

struct SaveContext {
    std::function<std::string(const GameObject*)> idOf;  // reference text for an object
};

template <class T> struct EnumNames;  // specialise with RL_ENUM_NAMES
#define RL_ENUM_NAMES(E, ...)                                                 \
    template <> struct EnumNames<E> {                                        \
        static constexpr std::array names = {__VA_ARGS__};                   \
    }

struct FieldNameCollector {
    std::vector<std::string> names;
    template <class F> void operator()(const char* n, F&) { names.emplace_back(n); }
    template <class F> void operator()(const char* n, F& f, const FieldLimit&) { (*this)(n, f); }
};

namespace codec_detail {
// Whether a loaded value is inside its limit: a number, or each coordinate of a vector.
inline bool Within(double v, const FieldLimit& l) { return v >= l.lo && v <= l.hi; }
template <class F> bool Within(const F& v, const FieldLimit& l) {
    if constexpr (std::is_arithmetic_v<F>) return Within(static_cast<double>(v), l);
    else return Within(v.x, l) && Within(v.y, l) && Within(v.z, l);
}
template <class F> std::string Shown(const F& v) {
    if constexpr (std::is_arithmetic_v<F>) return fmt::format("{}", v);
    else return fmt::format("[{}, {}, {}]", v.x, v.y, v.z);
}
}  // namespace codec_detail

template <class T> concept HasFields = requires(T& t, FieldNameCollector& v) { t.Fields(v); };
template <class T> concept HasEnumNames = requires { EnumNames<T>::names; };

template <class T> struct Codec;

class FieldLoader {
public:
    FieldLoader(const nlohmann::json& j, LoadContext& ctx) : j_(j), ctx_(ctx) {}
    template <class F> void operator()(const char* name, F& field) {
        auto it = j_.find(name);
        if (it == j_.end()) return;
        ++consumed;
        ctx_.Push(name);
        Codec<F>::Load(*it, field, ctx_);
        ctx_.Pop();
    }
    // A field that sizes memory or work: loaded, then held to its limit.
    template <class F> void operator()(const char* name, F& field, const FieldLimit& limit) {
        if (!j_.contains(name)) return;
        (*this)(name, field);
        if (!codec_detail::Within(field, limit))
            ctx_.Fail(name, fmt::format("{} is past the limit of {} ({:g} to {:g})", codec_detail::Shown(field), limit.what,
                                        limit.lo, limit.hi));
    }
    size_t consumed = 0;

private:
    const nlohmann::json& j_;
    LoadContext& ctx_;
};

class FieldSaver {
public:
    explicit FieldSaver(SaveContext& ctx) : ctx_(ctx) {}
    template <class F> void operator()(const char* name, F& field) { out[name] = Codec<F>::Save(field, ctx_); }
    template <class F> void operator()(const char* name, F& field, const FieldLimit&) { (*this)(name, field); }
    nlohmann::json out = nlohmann::json::object();

private:
    SaveContext& ctx_;
};

struct FieldSlots {
    struct Slot {
        void* ptr;
        void (*copy)(const void*, void*, CopyContext&);
    };
    std::vector<Slot> slots;
    template <class F> void operator()(const char*, F& field) {
        slots.push_back({&field, [](const void* s, void* d, CopyContext& c) {
                             Codec<F>::Copy(*static_cast<const F*>(s), *static_cast<F*>(d), c);
                         }});
    }
    template <class F> void operator()(const char* name, F& field, const FieldLimit&) { (*this)(name, field); }
};

template <class T>
void LoadFields(T& obj, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object");
    FieldLoader v(j, ctx);
    obj.Fields(v);
    size_t extra = 0;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() == "type" || it.key() == "enabled") ++extra;
    if (v.consumed + extra != j.size()) {
        FieldNameCollector names;
        obj.Fields(names);
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type" || it.key() == "enabled") continue;
            bool known = false;
            for (auto& n : names.names) known = known || n == it.key();
            if (!known) ctx.Fail(it.key(), "unknown field");
        }
    }
}

template <class T>
nlohmann::json SaveFields(T& obj, SaveContext& ctx) {
    FieldSaver v(ctx);
    obj.Fields(v);
    return std::move(v.out);
}

template <class T>
void CopyFields(T& src, T& dst, CopyContext& ctx) {
    FieldSlots s, d;
    src.Fields(s);
    dst.Fields(d);
    for (size_t i = 0; i < s.slots.size() && i < d.slots.size(); ++i) s.slots[i].copy(s.slots[i].ptr, d.slots[i].ptr, ctx);
}

const char* JsonTypeName(const nlohmann::json& j);
// Whether the JSON integer `j` lies within lo..hi, comparing signed and unsigned values exactly (a JSON
// integer past INT64_MAX is held unsigned).
bool IntegerFits(const nlohmann::json& j, int64_t lo, uint64_t hi);

// Numbers, strings, enums, records.
template <class T>
struct Codec {
    static void Load(const nlohmann::json& j, T& v, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) ctx.Fail(std::string("expected true or false, found ") + JsonTypeName(j));
            v = j.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) ctx.Fail(std::string("expected an integer, found ") + JsonTypeName(j));
            if (!IntegerFits(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()))
                ctx.Fail(fmt::format("integer {} out of range {} to {}", j.dump(), std::numeric_limits<T>::min(),
                                     std::numeric_limits<T>::max()));
            v = static_cast<T>(j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>()));
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!j.is_number()) ctx.Fail(std::string("expected a number, found ") + JsonTypeName(j));
            const double d = j.get<double>();
            // JSON has no infinities; a number past the type's range would become one.
            if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
                ctx.Fail(fmt::format("number {} out of range of a {}-bit float", j.dump(), sizeof(T) * 8));
            v = static_cast<T>(d);
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) ctx.Fail(std::string("expected a string, found ") + JsonTypeName(j));
            v = j.get<std::string>();
        } else if constexpr (std::is_enum_v<T>) {
            if (j.is_number_integer()) {
                using U = std::underlying_type_t<T>;
                int64_t lo = std::numeric_limits<U>::min();
                uint64_t hi = std::numeric_limits<U>::max();
                if constexpr (HasEnumNames<T>) {
                    lo = 0;
                    hi = EnumNames<T>::names.size() - 1;
                }
                if (!IntegerFits(j, lo, hi)) {
                    if constexpr (HasEnumNames<T>)
                        ctx.Fail(fmt::format("enumeration value {} out of range 0 to {} ({} to {})", j.dump(), hi,
                                             EnumNames<T>::names.front(), EnumNames<T>::names.back()));
                    ctx.Fail(fmt::format("enumeration value {} out of range", j.dump()));
                }
                v = static_cast<T>(j.is_number_unsigned() ? static_cast<U>(j.get<uint64_t>()) : static_cast<U>(j.get<int64_t>()));
                return;
            }
            if constexpr (HasEnumNames<T>) {
                if (j.is_string()) {
                    auto s = j.get<std::string>();
                    for (size_t i = 0; i < EnumNames<T>::names.size(); ++i)
                        if (s == EnumNames<T>::names[i]) {
                            v = static_cast<T>(i);
                            return;
                        }
                    ctx.Fail("unknown value \"" + s + "\"");
                }
            }
            ctx.Fail(std::string("expected an enumeration value, found ") + JsonTypeName(j));
        } else if constexpr (HasFields<T>) {
            LoadFields(v, j, ctx);
        } else {
            static_assert(sizeof(T) == 0, "no Codec for this field type");
        }
    }
    static nlohmann::json Save(const T& v, SaveContext& ctx) {
        if constexpr (std::is_enum_v<T>) {
            if constexpr (HasEnumNames<T>) {
                auto i = static_cast<size_t>(v);
                if (i < EnumNames<T>::names.size()) return EnumNames<T>::names[i];
            }
            return static_cast<int>(v);
        } else if constexpr (HasFields<T>) {
            return SaveFields(const_cast<T&>(v), ctx);
        } else {
            return v;
        }
    }
    static void Copy(const T& s, T& d, CopyContext& ctx) {
        if constexpr (HasFields<T> && !std::is_enum_v<T>) {
            d = s;
            CopyFields(const_cast<T&>(s), d, ctx);
        } else {
            d = s;
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Load(const nlohmann::json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) ctx.Fail(std::string("expected an array, found ") + JsonTypeName(j));
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.Push("[" + std::to_string(i) + "]");
            Codec<T>::Load(j[i], v[i], ctx);
            ctx.Pop();
        }
    }
    static nlohmann::json Save(const std::vector<T>& v, SaveContext& ctx) {
        auto a = nlohmann::json::array();
        for (const T& x : v) a.push_back(Codec<T>::Save(x, ctx));
        return a;
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, CopyContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) Codec<T>::Copy(s[i], d[i], ctx);
    }
};

// std::vector<bool> has no addressable elements.
template <>
struct Codec<std::vector<bool>> {
    static void Load(const nlohmann::json& j, std::vector<bool>& v, LoadContext& ctx);
    static nlohmann::json Save(const std::vector<bool>& v, SaveContext&) { return v; }
    static void Copy(const std::vector<bool>& s, std::vector<bool>& d, CopyContext&) { d = s; }
};

#define RL_DECLARE_CODEC(T)                                                     \
    template <>                                                                 \
    struct Codec<T> {                                                           \
        static void Load(const nlohmann::json& j, T& v, LoadContext& ctx);      \
        static nlohmann::json Save(const T& v, SaveContext& ctx);               \
        static void Copy(const T& s, T& d, CopyContext&) { d = s; }             \
    }

RL_DECLARE_CODEC(Vec2);
RL_DECLARE_CODEC(Vec3);
RL_DECLARE_CODEC(Quat);   // [x°, y°, z°] Euler angles, or {"x","y","z","w"}
RL_DECLARE_CODEC(Color);  // [r, g, b(, a)] in 0..1, or "#rrggbb(aa)"

// A set of layers: an integer bit mask or a list of layer names.
struct LayerMask {
    uint32_t value = Layers::All;
    bool Contains(int layer) const { return (value >> layer) & 1u; }
};
RL_DECLARE_CODEC(LayerMask);

// A layer index, from its name or number.
struct LayerField {
    int value = 0;
};
RL_DECLARE_CODEC(LayerField);

// A template by resource path ("PlayerVehicles/Car"). Checked to exist at load.
struct TemplateRef {
    std::string path;
    const Template* get() const;  // nullptr (with an error line) when it cannot be loaded
    explicit operator bool() const { return !path.empty(); }
};
RL_DECLARE_CODEC(TemplateRef);

namespace codec_detail {
GameObject* ResolveObject(LoadContext& ctx, const std::string& ref);
std::string RefText(const GameObject* go, SaveContext& ctx);
void FailMissingComponent(LoadContext& ctx, const std::string& ref, const char* type);
template <class T, class G> T* GetComp(G* go) { return go->template GetComponent<T>(); }
}  // namespace codec_detail

// References: the id of an object of the same file ("car", or a path below it: "car/FinishCam"), or null.
// A Ref to a component type resolves to that component on the object.
template <class T>
struct Codec<Ref<T>> {
    static void Load(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
        v = nullptr;
        if (j.is_null()) return;
        if (!j.is_string()) ctx.Fail(std::string("expected an object reference (string), found ") + JsonTypeName(j));
        std::string ref = j.get<std::string>();
        Ref<T>* target = &v;
        ctx.Defer([target, ref](LoadContext& c) {
            GameObject* go = codec_detail::ResolveObject(c, ref);
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = go;
            } else {
                T* comp = codec_detail::GetComp<T>(go);
                if (!comp) codec_detail::FailMissingComponent(c, ref, typeid(T).name());
                *target = comp;
            }
        });
    }
    static nlohmann::json Save(const Ref<T>& v, SaveContext& ctx) {
        T* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) return codec_detail::RefText(p, ctx);
        else return codec_detail::RefText(p->gameObject(), ctx);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& ctx) { d = ctx.Remap(s.get()); }
};
