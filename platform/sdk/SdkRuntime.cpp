#include "platform/sdk/SdkRuntime.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Sdk {
namespace {

struct Timer {
    double due;
    uint64_t seq;
    std::function<void()> work;
};
struct Callback {
    std::string sdk, name;
    nlohmann::json fields;
    std::function<void()> fn;
};

// Set while SDK work runs, on whichever thread runs it: a callback posted then was raised on the SDK's side.
thread_local bool t_sdkWork = false;

// The SDK thread: runs one batch of work at a time while the main thread waits for it. Where there are no
// threads (the browser build) or a test asks for it, the batch runs on the frame instead, in the same
// place and order, so the callbacks and the log come out the same.
#ifdef __EMSCRIPTEN__
constexpr bool kWorkOnFrameByDefault = true;
#else
constexpr bool kWorkOnFrameByDefault = false;
#endif

class SdkThread {
public:
    ~SdkThread() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    bool onFrame = kWorkOnFrameByDefault;
    void Run(std::vector<std::function<void()>> batch) {
        if (batch.empty()) return;
        if (onFrame) {
            t_sdkWork = true;
            for (auto& w : batch) w();
            t_sdkWork = false;
            return;
        }
        std::unique_lock<std::mutex> lock(m_);
        if (!t_.joinable()) t_ = std::thread([this] { Loop(); });
        batch_ = std::move(batch);
        busy_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return !busy_; });
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_);
        while (true) {
            cv_.wait(lock, [this] { return quit_ || busy_; });
            if (quit_) return;
            auto batch = std::move(batch_);
            lock.unlock();
            t_sdkWork = true;
            for (auto& w : batch) w();
            t_sdkWork = false;
            lock.lock();
            busy_ = false;
            cv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::thread t_;
    std::vector<std::function<void()>> batch_;
    bool busy_ = false, quit_ = false;
};

struct State {
    nlohmann::json script = nlohmann::json::object();
    std::map<std::string, size_t> used;  // entries of each outcome list used so far
    std::vector<Timer> timers;
    uint64_t nextSeq = 1;
    std::mutex queueMutex;
    std::vector<Callback> queue;
    std::vector<nlohmann::json> lines;
    std::ofstream logFile;
    std::string logPath;
    std::function<void(bool)> pauseHandler;
    std::vector<std::function<void()>> resets, frameHooks;
    Engine* attached = nullptr;
    std::thread::id mainThread = std::this_thread::get_id();
    SdkThread thread;
};
State& S() {
    static State s;
    return s;
}
const nlohmann::json kNull;

void Write(nlohmann::json line) {
    State& s = S();
    if (s.logFile.is_open()) {
        s.logFile << line.dump() << '\n';
        s.logFile.flush();
    }
    s.lines.push_back(std::move(line));
}

nlohmann::json Head() {
    nlohmann::json j = nlohmann::json::object();
    j["frame"] = Frame();
    return j;
}

// The engine system that drains the queue at the start of every frame.
class SdkSystem : public EngineSystem {
public:
    void FrameStart() override { Pump(); }
};

bool CheckOutcomeList(const nlohmann::json& list, const std::string& where, std::string& error) {
    if (!list.is_array()) {
        error = where + ": expected a list of outcomes";
        return false;
    }
    static const std::vector<std::string> results{"fill", "nofill", "error", "neither", "lost"};
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            error = at + ": expected an object";
            return false;
        }
        if (e.contains("result") &&
            (!e["result"].is_string() || std::find(results.begin(), results.end(), e["result"].get<std::string>()) == results.end())) {
            error = at + ".result: expected fill, nofill, error, neither or lost";
            return false;
        }
        for (const char* num : {"delay", "watch"})
            if (e.contains(num) && !e[num].is_number()) {
                error = at + "." + num + ": expected a number";
                return false;
            }
    }
    return true;
}

}  // namespace

bool SetScript(const nlohmann::json& script, std::string& error) {
    if (!script.is_object()) {
        error = "the ad script must be a JSON object";
        return false;
    }
    static const std::vector<std::string> top{"comment", "consent", "admob", "vidnet", "actions", "privacy"};
    for (const auto& [key, value] : script.items())
        if (std::find(top.begin(), top.end(), key) == top.end()) {
            error = "unknown section \"" + key + "\" (expected consent, admob, vidnet, privacy, actions)";
            return false;
        }
    for (const char* net : {"admob", "vidnet"}) {
        if (!script.contains(net)) continue;
        if (!script[net].is_object()) {
            error = std::string(net) + ": expected an object";
            return false;
        }
        static const std::vector<std::string> formats{"banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "native"};
        for (const auto& [format, value] : script[net].items()) {
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) continue;
            if (!CheckOutcomeList(value, std::string(net) + "." + format, error)) return false;
        }
    }
    if (script.contains("actions") && !script["actions"].is_array()) {
        error = "actions: expected a list";
        return false;
    }
    S().script = script;
    S().used.clear();
    return true;
}

bool LoadScript(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the ad script " + path;
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    if (!SetScript(j, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

const nlohmann::json& Script() { return S().script; }

const nlohmann::json& Section(const std::string& dotted) {
    const nlohmann::json* j = &S().script;
    size_t start = 0;
    while (start <= dotted.size()) {
        size_t dot = dotted.find('.', start);
        std::string key = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!j->is_object() || !j->contains(key)) return kNull;
        j = &(*j)[key];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *j;
}

Outcome NextLoad(const std::string& network, const std::string& format) {
    Outcome o;
    const nlohmann::json& list = Section(network + "." + format);
    if (!list.is_array()) return o;
    size_t& used = S().used[network + "." + format];
    if (used >= list.size()) return o;
    const nlohmann::json& e = list[used++];
    o.result = e.value("result", o.result);
    o.delay = e.value("delay", o.delay);
    o.duplicate = e.value("duplicate", false);
    o.show = e.value("show", o.show);
    o.watch = e.value("watch", o.watch);
    o.completion = e.value("completion", o.completion);
    o.code = e.value("code", o.result == "error" ? 0 : o.code);
    o.message = e.value("message", o.result == "error" ? std::string("Internal error.") : o.message);
    return o;
}

bool OpenLog(const std::string& path) {
    State& s = S();
    if (s.logFile.is_open()) s.logFile.close();
    s.logFile.open(path, std::ios::trunc);
    s.logPath = path;
    return s.logFile.is_open();
}

void LogCall(const std::string& sdk, const std::string& call, nlohmann::json fields) {
    nlohmann::json j = Head();
    j["sdk"] = sdk;
    j["call"] = call;
    for (auto& [k, v] : fields.items()) j[k] = v;
    Write(std::move(j));
}

void LogCallback(const std::string& sdk, const std::string& callback, nlohmann::json fields) {
    nlohmann::json j = Head();
    j["sdk"] = sdk;
    j["callback"] = callback;
    for (auto& [k, v] : fields.items()) j[k] = v;
    Write(std::move(j));
}

const std::vector<nlohmann::json>& LogLines() { return S().lines; }

double Now() {
    Engine* e = Engine::current();
    return e ? e->unscaledTime() : 0.0;
}

uint64_t Frame() {
    Engine* e = Engine::current();
    return e ? e->frameCount() : 0;
}

void After(double delay, std::function<void()> work) {
    Attach();
    State& s = S();
    s.timers.push_back({Now() + std::max(0.0, delay), s.nextSeq++, std::move(work)});
}

void Post(std::string sdk, std::string name, nlohmann::json fields, std::function<void()> callback) {
    State& s = S();
    // Where the callback was raised: the log shows it was brought over to the main thread.
    fields["raised_on"] = !t_sdkWork && std::this_thread::get_id() == s.mainThread ? "main" : "sdk_thread";
    std::lock_guard<std::mutex> lock(s.queueMutex);
    s.queue.push_back({std::move(sdk), std::move(name), std::move(fields), std::move(callback)});
}

void SetWorkOnFrame(bool onFrame) { S().thread.onFrame = onFrame; }
bool workOnFrame() { return S().thread.onFrame; }

size_t Pending() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.queueMutex);
    return s.queue.size();
}

void Pump() {
    State& s = S();
    // Work that is due, in due order (ties in the order it was scheduled), on the SDK thread.
    const double now = Now();
    std::vector<Timer> due;
    for (size_t i = 0; i < s.timers.size();) {
        if (s.timers[i].due <= now + 1e-9) {
            due.push_back(std::move(s.timers[i]));
            s.timers.erase(s.timers.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    std::vector<std::function<void()>> batch;
    for (auto& t : due) batch.push_back(std::move(t.work));
    s.thread.Run(std::move(batch));
    // Then the callbacks, on the main thread. A callback may queue more; those wait for the next frame.
    std::vector<Callback> ready;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        ready.swap(s.queue);
    }
    for (auto& c : ready) {
        LogCallback(c.sdk, c.name, std::move(c.fields));
        if (c.fn) c.fn();
    }
    for (auto& hook : s.frameHooks) hook();
}

void AddFrameHook(std::function<void()> fn) { S().frameHooks.push_back(std::move(fn)); }

void SetPauseHandler(std::function<void(bool)> handler) { S().pauseHandler = std::move(handler); }

void RaisePause(bool paused) {
    if (S().pauseHandler) S().pauseHandler(paused);
    else if (Engine* e = Engine::current()) e->SendApplicationPause(paused);
}

void Attach() {
    Engine* e = Engine::current();
    if (!e) return;
    if (!e->GetSystem<SdkSystem>()) e->AddSystem<SdkSystem>();
    S().attached = e;
    S().mainThread = std::this_thread::get_id();
}

void OnReset(std::function<void()> fn) { S().resets.push_back(std::move(fn)); }

void Reset() {
    State& s = S();
    s.script = nlohmann::json::object();
    s.used.clear();
    s.timers.clear();
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.queue.clear();
    }
    s.lines.clear();
    for (auto& fn : s.resets) fn();
}

}  // namespace Sdk
