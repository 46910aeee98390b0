/*
 * Maps asset names to files under one root folder and returns their text or parsed templates. A
 * name that is empty, absolute or holds a ".." part is turned away before it is joined to the
 * root: Resolve logs this, Exists just answers false. LoadTemplate looks in the cache first, then
 * goes through Resolve, ReadFile and ParseTemplate, and keeps only what parsed. The root and the
 * cache are shared by all calls, and changing the root empties the cache.
 */
#include "platform/data/Resources.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/JsonFile.h"

namespace fs = std::filesystem;

namespace {
std::string DefaultRoot() {
    if (const char* env = std::getenv("RAMPLINE_ASSETS"); env && *env) return env;
    // Next to the executable: build/rampline -> ../assets
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The build list marks the right folder, so an unrelated "assets" directory is passed
        // over. For /a/build/rampline this tries /a/build/assets, then /a/assets, and stops before
        // the filesystem root.
        for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
            if (fs::is_regular_file(p / "assets" / "scenes" / "build.json", ec)) return (p / "assets").string();
        }
    }
#ifdef RAMPLINE_ASSETS
    return RAMPLINE_ASSETS;
#else
    return "assets";
#endif
}

std::string& RootRef() {
    // Worked out on first use and then kept, so later changes to the environment variable have no
    // effect.
    static std::string root = DefaultRoot();
    return root;
}

std::map<std::string, std::unique_ptr<Template>, std::less<>>& Cache() {
    static std::map<std::string, std::unique_ptr<Template>, std::less<>> cache;
    return cache;
}
}  // namespace

std::string Template::name() const {
    auto it = root.find("name");
    // A missing or non-string name falls back to the same default the scene loader gives an
    // unnamed object.
    return it != root.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
}

void Resources::SetRoot(std::string dir) {
    RootRef() = std::move(dir);
    // Destroys the cached templates, so pointers LoadTemplate returned earlier dangle.
    ClearCache();
}

const std::string& Resources::Root() { return RootRef(); }

std::optional<std::string> Resources::Resolve(std::string_view rel) {
    fs::path p(rel);
    if (rel.empty() || p.is_absolute()) {
        Log::Error("Resource name refused (not a path inside assets): {}", Log::Quote(rel));
        return std::nullopt;
    }
    // Compares whole path parts: "a..b.txt" passes, "a/../b.txt" does not.
    for (const auto& part : p)
        if (part == "..") {
            Log::Error("Resource name refused (not a path inside assets): {}", Log::Quote(rel));
            return std::nullopt;
        }
    return (fs::path(Root()) / p).string();
}

bool Resources::Exists(std::string_view rel) {
    fs::path p(rel);
    if (rel.empty() || p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(Root()) / p, ec);
}

std::optional<std::string> Resources::ReadFile(std::string_view rel) {
    auto path = Resolve(rel);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file yields an empty string, which stays distinct from the nullopt of one that
    // cannot be opened.
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    std::string rel = "text/" + std::string(name) + ".txt";
    auto text = ReadFile(rel);
    if (!text) Log::Error("Text resource {} not found ({})", Log::Quote(name), Log::Clip(rel));
    return text;
}

std::unique_ptr<Template> Resources::ParseTemplate(std::string_view text, std::string_view path, const std::string& file,
                                                  std::string& error) {
    auto t = std::make_unique<Template>();
    t->path = std::string(path);
    t->file = file;
    if (!JsonFile::Parse(text, file, t->root, error)) return nullptr;
    if (!t->root.is_object()) {
        error = file + ": a template must be one object";
        return nullptr;
    }
    return t;
}

bool Resources::TemplateExists(std::string_view path) {
    return Exists("templates/" + std::string(path) + ".json");
}

const Template* Resources::LoadTemplate(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::string rel = "templates/" + std::string(path) + ".json";
    // Resolved here as well as in ReadFile, so a refused name is not also reported as not found.
    auto file = Resolve(rel);
    if (!file) return nullptr;
    auto text = ReadFile(rel);
    if (!text) {
        Log::Error("Template {} not found ({})", Log::Quote(path), Log::Clip(*file));
        return nullptr;
    }
    std::string error;
    std::unique_ptr<Template> t = ParseTemplate(*text, path, *file, error);
    if (!t) {
        Log::Error("{}", error);
        return nullptr;
    }
    const Template* raw = t.get();
    // Failures are not stored, so the next call tries the file again.
    cache.emplace(std::string(path), std::move(t));
    return raw;
}

void Resources::ClearCache() { Cache().clear(); }
