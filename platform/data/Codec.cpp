/*
 * Turns JSON into the math, colour, layer and template field values and back, and holds the error
 * and deferral half of LoadContext. Loaders report bad input through LoadContext::Fail, which
 * throws DataError with the file, object and field path, so a load stops at its first error.
 * References to other objects cannot be looked up while objects are still being read; they are
 * queued with Defer and run by ResolveDeferred once all exist. Savers write a form that the
 * matching loader accepts.
 */
#include "platform/data/Codec.h"

#include <fmt/format.h>

#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"

using nlohmann::json;

// The article is part of the text because callers append it straight after "found ". Signed and
// unsigned integers read the same, since that split is only how the parser stores them.
const char* JsonTypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "something else";
    }
}

// `j` must already be known to be an integer. The unsigned case is tested on its own because
// 18446744073709551615 read as int64_t would become -1 and pass for a small signed type.
bool IntegerFits(const json& j, int64_t lo, uint64_t hi) {
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        return std::cmp_greater_equal(u, lo) && u <= hi;
    }
    const int64_t i = j.get<int64_t>();
    return i >= lo && std::cmp_less_equal(i, hi);
}

// Index entries such as "[2]" attach without a dot: "wheels", "[2]", "radius" gives
// "wheels[2].radius".
std::string LoadContext::FieldPath() const {
    std::string s;
    for (const auto& p : path_) {
        if (!s.empty() && p[0] != '[') s += '.';
        s += p;
    }
    return s;
}

// `field` names a member that is not on the path stack, such as an unknown key; leave it empty
// when the path already ends at the culprit.
void LoadContext::Fail(std::string_view field, std::string_view message) const {
    std::string path = FieldPath();
    if (!field.empty()) path += (path.empty() ? "" : ".") + std::string(field);
    std::string where = object.empty() ? std::string() : fmt::format(", object {}", Log::Quote(object));
    if (!path.empty()) where += fmt::format(", field {}", Log::Quote(path));
    throw DataError(fmt::format("{}{}: {}", file_, where, message));
}

// Keeps the object name and path of this moment, because both will have moved on by the time
// `resolve` runs and may need to report an error.
void LoadContext::Defer(std::function<void(LoadContext&)> resolve) {
    deferred_.push_back({object, path_, std::move(resolve)});
}

void LoadContext::ResolveDeferred() {
    // The queue is moved out first, so a resolver that calls Defer does not grow the vector being
    // walked.
    auto list = std::move(deferred_);
    deferred_.clear();
    for (auto& d : list) {
        object = d.object;
        path_ = d.path;
        d.fn(*this);
    }
    path_.clear();
}

namespace {
float Num(const json& j, LoadContext& ctx) {
    float f = 0;
    Codec<float>::Load(j, f, ctx);
    return f;
}

// `out` must have room for `maxN` floats. Only j.size() of them are written, so a caller with minN
// below maxN has to preset the rest.
void NumArray(const json& j, float* out, size_t minN, size_t maxN, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN)
        ctx.Fail(fmt::format("expected {} as an array of {} numbers", what, minN == maxN ? std::to_string(minN)
                                                                                      : fmt::format("{} to {}", minN, maxN)));
    for (size_t i = 0; i < j.size(); ++i) out[i] = Num(j[i], ctx);
}
}  // namespace

void Codec<std::vector<bool>>::Load(const json& j, std::vector<bool>& v, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array of booleans");
    v.clear();
    for (auto& x : j) {
        if (!x.is_boolean()) ctx.Fail("expected an array of booleans");
        v.push_back(x.get<bool>());
    }
}

void Codec<Vec2>::Load(const json& j, Vec2& v, LoadContext& ctx) {
    float f[2];
    NumArray(j, f, 2, 2, ctx, "a 2D vector");
    v = {f[0], f[1]};
}
json Codec<Vec2>::Save(const Vec2& v, SaveContext&) { return json::array({v.x, v.y}); }

void Codec<Vec3>::Load(const json& j, Vec3& v, LoadContext& ctx) {
    float f[3];
    NumArray(j, f, 3, 3, ctx, "a vector");
    v = {f[0], f[1], f[2]};
}
json Codec<Vec3>::Save(const Vec3& v, SaveContext&) { return json::array({v.x, v.y, v.z}); }

// An object is taken as raw components and normalized, so hand-written values need not have unit
// length. An array is taken as Euler angles in degrees.
void Codec<Quat>::Load(const json& j, Quat& v, LoadContext& ctx) {
    if (j.is_object()) {
        for (const char* k : {"x", "y", "z", "w"})
            if (!j.contains(k)) ctx.Fail(std::string("quaternion lacks \"") + k + "\"");
        v = Quat{Num(j["x"], ctx), Num(j["y"], ctx), Num(j["z"], ctx), Num(j["w"], ctx)}.Normalized();
        return;
    }
    float f[3];
    NumArray(j, f, 3, 3, ctx, "a rotation (Euler degrees)");
    v = Quat::Euler(f[0], f[1], f[2]);
}
json Codec<Quat>::Save(const Quat& v, SaveContext&) {
    Vec3 e = v.EulerAngles();
    return json::array({e.x, e.y, e.z});
}

void Codec<Color>::Load(const json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Reads the two digits at `i` as one byte scaled to 0..1: "80" is 8 * 16 + 0 = 128, giving
        // about 0.502.
        auto hex = [&](size_t i) {
            auto digit = [&](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                // Fail never returns, so this path needs no value.
                ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            };
            return static_cast<float>(digit(s[i]) * 16 + digit(s[i + 1])) / 255.0f;
        };
        v = Color{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    // Alpha is preset to 1, so an array of three numbers gives an opaque colour.
    float f[4] = {1, 1, 1, 1};
    NumArray(j, f, 3, 4, ctx, "a colour");
    v = {f[0], f[1], f[2], f[3]};
}
json Codec<Color>::Save(const Color& v, SaveContext&) { return json::array({v.r, v.g, v.b, v.a}); }

void Codec<LayerMask>::Load(const json& j, LayerMask& v, LoadContext& ctx) {
    if (j.is_number_integer()) {
        // The bit pattern as an unsigned or a signed 32-bit number (-1 is every layer).
        if (!IntegerFits(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()))
            ctx.Fail(fmt::format("layer mask {} out of range of 32 bits", j.dump()));
        // -1 and 4294967295 both end up as 0xffffffff; the conversion to uint32_t wraps modulo
        // 2^32.
        v.value = j.is_number_unsigned() ? static_cast<uint32_t>(j.get<uint64_t>()) : static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    if (!j.is_array()) ctx.Fail("expected a layer mask: an integer or a list of layer names");
    // Starts from no layers and adds each named one, so an empty list yields a mask that contains
    // nothing.
    v.value = 0;
    for (auto& n : j) {
        // A non-string entry also becomes -1, so both errors share the check below.
        int l = n.is_string() ? Layers::NameToLayer(n.get<std::string>()) : -1;
        if (l < 0) ctx.Fail(n.is_string() ? "unknown layer " + n.dump() : std::string("a layer name must be a string"));
        v.value |= Layers::Mask(l);
    }
}
json Codec<LayerMask>::Save(const LayerMask& v, SaveContext&) { return v.value; }

void Codec<LayerField>::Load(const json& j, LayerField& v, LoadContext& ctx) {
    if (j.is_number_integer()) {
        if (!IntegerFits(j, 0, Layers::Count - 1)) ctx.Fail("layer out of range 0..31");
        v.value = static_cast<int>(j.get<int64_t>());
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a layer name or index");
    int l = Layers::NameToLayer(j.get<std::string>());
    if (l < 0) ctx.Fail("unknown layer " + Log::Quote(j.get<std::string>()));
    v.value = l;
}
// A layer without a name is saved as its index, which Load accepts as well.
json Codec<LayerField>::Save(const LayerField& v, SaveContext&) {
    auto n = Layers::LayerToName(v.value);
    return n.empty() ? json(v.value) : json(std::string(n));
}

// The template is requested on every call; nothing is cached here, and an empty path never reaches
// Resources.
const Template* TemplateRef::get() const { return path.empty() ? nullptr : Resources::LoadTemplate(path); }

void Codec<TemplateRef>::Load(const json& j, TemplateRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v.path.clear();
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a template path");
    v.path = j.get<std::string>();
    if (!Resources::TemplateExists(v.path)) ctx.Fail("no template " + Log::Quote(v.path) + " under assets/templates");
}
// No template is written as null, which Load turns back into an empty path.
json Codec<TemplateRef>::Save(const TemplateRef& v, SaveContext&) { return v.path.empty() ? json() : json(v.path); }

// Never returns null: an unset `lookup` and an unknown reference both end in Fail.
GameObject* codec_detail::ResolveObject(LoadContext& ctx, const std::string& ref) {
    GameObject* go = ctx.lookup ? ctx.lookup(ref) : nullptr;
    if (!go) ctx.Fail("no object " + Log::Quote(ref) + " in this file");
    return go;
}

// Without an `idOf` callback the object's own name serves as the reference. `go` must not be null
// then; Codec<Ref<T>>::Save writes null references itself before coming here.
std::string codec_detail::RefText(const GameObject* go, SaveContext& ctx) {
    return ctx.idOf ? ctx.idOf(go) : go->name;
}

void codec_detail::FailMissingComponent(LoadContext& ctx, const std::string& ref, const char* type) {
    ctx.Fail(fmt::format("object {} has no component of the field's type ({})", Log::Quote(ref), type));
}
