#include "platform/data/SceneLoader.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneSource.h"
#include "platform/data/JsonFile.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"

using nlohmann::json;

namespace {

const std::set<std::string, std::less<>> kObjectKeys = {"name", "id", "tag", "layer", "active", "position",
                                                         "rotation", "scale", "template", "overrides", "comment",
                                                         "components", "children"};

// What one load may build. The depth counts the whole hierarchy above an object, through templates and
// the parent it is built under, so nothing that walks a hierarchy recursively goes deeper than this.
// The count stops a few small templates that each hold many copies of the next from multiplying into
// billions of objects.
// Components are limited the same way, per object (the shipped data has at most 5 on one object) and per
// load: load and update costs grow linearly with them (bench/component_scale_bench), so the limit is what
// a load may cost, about a second at 400 000.
constexpr int kMaxHierarchyDepth = 64;
constexpr size_t kMaxObjects = 200000;
constexpr size_t kMaxComponentsPerObject = 256;
constexpr size_t kMaxComponents = 400000;

// What one load has built so far, templates included.
struct Counts {
    size_t objects = 0;
    size_t components = 0;
};

// Counts t itself and all its ancestors; null, the parent of a root object, gives 0.
int HierarchyDepth(const Transform* t) {
    int d = 0;
    for (; t; t = t->parent()) ++d;
    return d;
}

class Builder {
public:
    Builder(std::string file, int depth, Counts* built = nullptr)
        : ctx_(std::move(file)), depth_(depth), built_(built ? built : &ownCount_) {
        ctx_.lookup = [this](std::string_view ref) { return Lookup(ref); };
    }

    // Where the builder is, for an error it did not raise itself: ", object \"X\"".
    std::string Where() const { return ctx_.object.empty() ? std::string() : fmt::format(", object {}", Log::Quote(ctx_.object)); }

    GameObject* Build(const json& j, Transform* parent) {
        Engine& e = *Engine::current();
        if (!j.is_object()) ctx_.Fail("an object must be a JSON object");
        if (HierarchyDepth(parent) >= kMaxHierarchyDepth)
            ctx_.Fail("children", fmt::format("objects nested deeper than {} levels", kMaxHierarchyDepth));
        if (++built_->objects > kMaxObjects) ctx_.Fail(fmt::format("more than {} objects in one load", kMaxObjects));
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) ctx_.Fail("name", "expected a string");
            name = it->get<std::string>();
        }
        ctx_.object = name;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kObjectKeys.count(it.key())) ctx_.Fail(it.key(), "unknown object key");

        GameObject* go = nullptr;
        if (auto it = j.find("template"); it != j.end()) {
            if (!it->is_string()) ctx_.Fail("template", "expected a template path");
            if (depth_ > 16) ctx_.Fail("template", "templates nested too deeply (a template that contains itself?)");
            if (!Resources::TemplateExists(it->get<std::string>()))
                ctx_.Fail("template", "cannot load template " + Log::Quote(it->get<std::string>()) + ": no such file under assets/templates");
            const Template* t = Resources::LoadTemplate(it->get<std::string>());
            if (!t) ctx_.Fail("template", "cannot load template " + Log::Quote(it->get<std::string>()));
            Builder inner(t->file, depth_ + 1, built_);
            go = inner.BuildRoot(t->root, parent);  // throws with the template's file on error
            if (j.contains("name")) go->name = name;
            ctx_.object = go->name;
        } else {
            go = e.CreateStaged(name, parent);
        }
        if (!parent) roots_.push_back(go);
        all_.push_back(go);

        if (auto it = j.find("id"); it != j.end()) {
            if (!it->is_string()) ctx_.Fail("id", "expected a string");
            go->id = it->get<std::string>();
            if (ids_.count(go->id)) ctx_.Fail("id", "duplicate id " + Log::Quote(go->id));
            ids_[go->id] = go;
        }
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) ctx_.Fail("tag", "expected a string");
            go->tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            ctx_.Push("layer");
            LayerField l;
            Codec<LayerField>::Load(*it, l, ctx_);
            ctx_.Pop();
            go->SetLayer(l.value);
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) ctx_.Fail("active", "expected true or false");
            go->SetActive(it->get<bool>());
        }
        Transform* t = go->transform();
        if (auto it = j.find("position"); it != j.end()) t->SetLocalPosition(Load<Vec3>("position", *it));
        if (auto it = j.find("rotation"); it != j.end()) t->SetLocalRotation(Load<Quat>("rotation", *it));
        if (auto it = j.find("scale"); it != j.end()) t->SetLocalScale(Load<Vec3>("scale", *it));

        if (auto it = j.find("overrides"); it != j.end()) {
            if (!it->is_object()) ctx_.Fail("overrides", "expected an object of component type -> fields");
            for (auto o = it->begin(); o != it->end(); ++o) {
                Component* target = nullptr;
                for (auto& c : go->components())
                    if (c->type() && c->type()->name == o.key()) {
                        target = c.get();
                        break;
                    }
                if (!target) ctx_.Fail("overrides." + o.key(), "the template has no such component on its root");
                ctx_.Push("overrides." + o.key());
                target->type()->load(*target, *o, ctx_);
                ctx_.Pop();
            }
        }
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) ctx_.Fail("components", "expected an array");
            // Checked before anything is built: the object's own (from a template) and the listed ones.
            if (go->components().size() + it->size() > kMaxComponentsPerObject)
                ctx_.Fail("components", fmt::format("{} components on one object, more than the {} an object may have",
                                                    go->components().size() + it->size(), kMaxComponentsPerObject));
            for (size_t i = 0; i < it->size(); ++i) {
                if (++built_->components > kMaxComponents)
                    ctx_.Fail(fmt::format("components[{}]", i), fmt::format("more than {} components in one load", kMaxComponents));
                AddComponent(*go, (*it)[i], i);
            }
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) ctx_.Fail("children", "expected an array");
            for (auto& c : *it) {
                Build(c, go->transform());
                ctx_.object = go->name;
            }
        }
        return go;
    }

    // A template's root: build it and resolve the references inside the template.
    GameObject* BuildRoot(const json& j, Transform* parent) {
        GameObject* go = Build(j, parent);
        // Has to happen while this builder is alive, because lookups go through its ids_ and all_.
        // References in a template therefore see only the template's own objects, not those of the
        // file using it.
        ctx_.ResolveDeferred();
        return go;
    }

    // Call once, after the last top-level Build, so that a reference in the first object can point
    // to the last one.
    void Finish() { ctx_.ResolveDeferred(); }
    const std::vector<GameObject*>& roots() const { return roots_; }

private:
    template <class T>
    T Load(const char* field, const json& j) {
        T v{};
        // The pushed name becomes part of the field path in error messages. A throw skips the Pop,
        // which does no harm because the build is abandoned.
        ctx_.Push(field);
        Codec<T>::Load(j, v, ctx_);
        ctx_.Pop();
        return v;
    }

    void AddComponent(GameObject& go, const json& j, size_t index) {
        std::string field = fmt::format("components[{}]", index);
        if (!j.is_object()) ctx_.Fail(field, "expected an object with a \"type\"");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) ctx_.Fail(field + ".type", "missing component type");
        const ComponentType* ct = Registry::Find(type->get<std::string>());
        if (!ct) ctx_.Fail(field + ".type", "unknown component type " + Log::Quote(type->get<std::string>()));
        Component* c = go.AddComponent(*ct);
        ctx_.Push(field + "(" + ct->name + ")");
        if (auto en = j.find("enabled"); en != j.end()) {
            if (!en->is_boolean()) ctx_.Fail("enabled", "expected true or false");
            c->SetEnabled(en->get<bool>());
        }
        // "type" and "enabled" belong to the loader; the component's own fields are the rest.
        json fields = j;
        fields.erase("type");
        fields.erase("enabled");
        ct->load(*c, fields, ctx_);
        ctx_.Pop();
    }

    GameObject* Lookup(std::string_view ref) {
        size_t slash = ref.find('/');
        std::string head(ref.substr(0, slash));
        GameObject* go = nullptr;
        if (auto it = ids_.find(head); it != ids_.end()) {
            go = it->second;
        } else {
            // An object without an id may be named, when the name is unique in the file. The names are
            // indexed as objects are added, so each lookup costs the same however many objects the file
            // has (a walk of every object per reference made a file of repeated children quadratic).
            for (; named_ < all_.size(); ++named_) {
                auto [at, added] = byName_.try_emplace(all_[named_]->name, all_[named_]);
                if (!added) at->second = nullptr;  // the name is not unique
            }
            auto named = byName_.find(head);
            if (named == byName_.end() || !named->second) return nullptr;
            go = named->second;
        }
        if (!go || slash == std::string_view::npos) return go;
        Transform* t = go->transform()->Find(ref.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }

    LoadContext ctx_;
    int depth_;
    Counts ownCount_;
    Counts* built_;  // what this load built, templates included
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> all_;
    std::map<std::string, GameObject*, std::less<>> ids_;
    // Objects by name, null for a name several objects have; all_[0, named_) are in it.
    std::unordered_map<std::string, GameObject*> byName_;
    size_t named_ = 0;
};

}  // namespace

bool SceneLoader::BuildObjects(const json& objects, const std::string& file, std::vector<GameObject*>& roots,
                               std::string& error) {
    Engine& e = *Engine::current();
    // Taken before anything is built, so a failure discards exactly what this load added and
    // leaves earlier objects alone.
    size_t mark = e.objectCount();
    Builder b(file, 0);
    try {
        if (!objects.is_array()) throw DataError(file + ": \"objects\" must be an array");
        for (auto& o : objects) {
            b.Build(o, nullptr);
        }
        b.Finish();
    } catch (const DataError& ex) {
        error = ex.what();
        e.DiscardStagedFrom(mark);
        return false;
    } catch (const std::exception& ex) {
        // Nothing in the loader should throw anything else; if a library does, the file still gets the
        // blame, not the game.
        error = fmt::format("{}{}: {}", file, b.Where(), ex.what());
        e.DiscardStagedFrom(mark);
        return false;
    }
    // Written only on success; after an error the caller's vector is unchanged.
    roots = b.roots();
    return true;
}

bool SceneLoader::BuildScene(const std::string& sceneName, std::vector<GameObject*>& roots, std::string& error) {
    std::string rel = "scenes/" + sceneName + ".json";
    auto path = Resources::Resolve(rel);
    auto text = Resources::ReadFile(rel);
    // If the name was refused there is no resolved path, so the message falls back to the relative
    // one.
    if (!path || !text) {
        error = fmt::format("Scene '{}' has no file {}", sceneName, path.value_or(rel));
        return false;
    }
    return BuildSceneText(*text, *path, roots, error);
}

bool SceneLoader::BuildSceneText(std::string_view text, const std::string& file, std::vector<GameObject*>& roots,
                                 std::string& error) {
    json j;
    if (!JsonFile::Parse(text, file, j, error)) return false;
    if (!j.is_object() || !j.contains("objects")) {
        error = fmt::format("{}: a scene file must be an object with \"objects\"", file);
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "comment") {
            error = fmt::format("{}: unknown key {}", file, Log::Quote(it.key()));
            return false;
        }
    return BuildObjects(j["objects"], file, roots, error);
}

GameObject* SceneLoader::BuildTemplate(const Template& t, Transform* parent, std::string& error) {
    Engine& e = *Engine::current();
    // The parent exists before this mark, so a failed template is removed from under it while the
    // parent stays.
    size_t mark = e.objectCount();
    Builder b(t.file, 0);
    try {
        return b.BuildRoot(t.root, parent);
    } catch (const DataError& ex) {
        error = ex.what();
        e.DiscardStagedFrom(mark);
        return nullptr;
    } catch (const std::exception& ex) {
        error = fmt::format("{}{}: {}", t.file, b.Where(), ex.what());
        e.DiscardStagedFrom(mark);
        return nullptr;
    }
}

// An empty result can mean a failure or an empty "scenes" array; only error tells them apart. It
// is not cleared on success, so pass it in empty.
std::vector<std::string> SceneLoader::ReadBuildList(std::string& error) {
    auto text = Resources::ReadFile("scenes/build.json");
    if (!text) {
        error = Resources::Root() + "/scenes/build.json: missing";
        return {};
    }
    const std::string file = Resources::Root() + "/scenes/build.json";
    json j;
    if (!JsonFile::Parse(*text, file, j, error)) return {};
    try {
        // The order matters: indexing is reached only for an object that has the key. On a
        // non-object it would throw a library error instead of this message.
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw DataError("\"scenes\" must be an array of names");
        std::vector<std::string> out;
        for (auto& s : j["scenes"]) {
            if (!s.is_string()) throw DataError("\"scenes\" must be an array of names");
            out.push_back(s.get<std::string>());
        }
        return out;
    } catch (const std::exception& ex) {
        error = file + ": " + ex.what();
        return {};
    }
}

namespace {
// Writes a value only where it differs from the default, relying on the loader to leave that
// default when the key is absent. Objects made from templates are written out in full, with no
// "template" or "overrides" key.
json DumpObject(const GameObject* go, SaveContext& ctx) {
    json o = json::object();
    o["name"] = go->name;
    if (!go->id.empty()) o["id"] = go->id;
    if (go->tag != "Untagged") o["tag"] = go->tag;
    if (go->layer() != 0) o["layer"] = Codec<LayerField>::Save(LayerField{go->layer()}, ctx);
    if (!go->activeSelf()) o["active"] = false;
    const Transform* t = go->transform();
    if (t->localPosition() != Vec3{}) o["position"] = Codec<Vec3>::Save(t->localPosition(), ctx);
    if (!(t->localRotation() == Quat{})) o["rotation"] = Codec<Quat>::Save(t->localRotation(), ctx);
    if (t->localScale() != Vec3::one()) o["scale"] = Codec<Vec3>::Save(t->localScale(), ctx);
    json comps = json::array();
    for (auto& c : go->components()) {
        // A component without a registered type has no name the loader could find again, so it is
        // left out.
        if (!c->type()) continue;
        json cj = c->type()->save(*c, ctx);
        json out = json::object();
        out["type"] = c->type()->name;
        if (!c->enabled()) out["enabled"] = false;
        // update replaces existing keys, so a saved field called "type" or "enabled" would win
        // over the values set above.
        out.update(cj);
        comps.push_back(out);
    }
    if (!comps.empty()) o["components"] = comps;
    if (t->childCount() > 0) {
        json ch = json::array();
        for (Transform* c : t->children()) ch.push_back(DumpObject(c->gameObject(), ctx));
        o["children"] = ch;
    }
    return o;
}
}  // namespace

json SceneLoader::Dump(const std::vector<GameObject*>& roots) {
    SaveContext ctx;
    // Produces references in the form Builder::Lookup reads: an id, or an id or name followed by a
    // path.
    ctx.idOf = [](const GameObject* go) {
        if (!go->id.empty()) return go->id;
        // Nearest ancestor with an id, then the path below it.
        std::string path = go->name;
        // For FinishCam under Body under an object with id "car", path grows from "FinishCam" to
        // "Body/FinishCam" and the result is "car/Body/FinishCam". With no id on the way up, the
        // path starts at the topmost object's name, which resolves only if that name is unique.
        for (const Transform* t = go->transform()->parent(); t; t = t->parent()) {
            if (!t->gameObject()->id.empty()) return t->gameObject()->id + "/" + path;
            path = t->gameObject()->name + "/" + path;
        }
        return path;
    };
    json objects = json::array();
    for (GameObject* r : roots) objects.push_back(DumpObject(r, ctx));
    // The inner braces form a key and value pair, so this makes an object with one member, not an
    // array.
    return json{{"objects", objects}};
}

namespace {
// The engine builds scenes and templates through this loader.
[[maybe_unused]] const bool installed = [] {
    // Runs during static initialization, so the engine can reach these two functions without
    // calling this loader by name.
    SceneSource::Install({&SceneLoader::BuildScene, &SceneLoader::BuildTemplate});
    return true;
}();
}  // namespace
