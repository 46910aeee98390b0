/*
 * Plays scripted ad and consent behaviour against the engine's clock. A JSON script is checked in
 * full before it is stored, and NextLoad then deals out its outcomes one load at a time. Work
 * given to After waits as a timer until Pump hands the due ones to the SDK thread as one batch,
 * waits for them, and then logs and runs the callbacks they queued through Post. Everything shares
 * the single State behind S(); the callback queue has its own mutex because Post may come from
 * another thread, while script and timers rely on main-thread use.
 */
#include "platform/sdk/SdkRuntime.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/JsonFile.h"

namespace Sdk {
namespace {

// A piece of work waiting for the clock. due is an absolute time on the Now() scale, not a
// remaining delay, and seq orders timers that share the same due time.
struct Timer {
    double due;
    uint64_t seq;
    std::function<void()> work;
};
// One queued answer. fields already holds "raised_on" by the time it is stored, and fn may be
// empty, in which case the delivery is logged and nothing is called.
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

// Hands one batch at a time from Run to Loop. busy_ is the handshake: Run raises it with the batch
// in place, Loop lowers it when the last item is done. Both flags and batch_ change only under m_.
class SdkThread {
public:
    // quit_ is set under the lock so that Loop cannot miss it between testing its condition and
    // going to sleep. The join is required because destroying a std::thread that is still joinable
    // ends the program.
    ~SdkThread() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    // Read at the start of each Run, so a change applies from the next batch.
    bool onFrame = kWorkOnFrameByDefault;
    // Blocks the caller until the whole batch has run, which keeps SDK work and main-thread code
    // from overlapping.
    void Run(std::vector<std::function<void()>> batch) {
        if (batch.empty()) return;
        if (onFrame) {
            // Makes Post record "sdk_thread" although this is the main thread, so the log matches
            // a threaded run.
            t_sdkWork = true;
            for (auto& w : batch) w();
            t_sdkWork = false;
            return;
        }
        std::unique_lock<std::mutex> lock(m_);
        // Started by the first batch that needs it, so a run that stays on the frame never creates
        // a thread. The new thread cannot get past m_ until the wait below releases it, by which
        // time batch_ and busy_ are set.
        if (!t_.joinable()) t_ = std::thread([this] { Loop(); });
        batch_ = std::move(batch);
        busy_ = true;
        cv_.notify_all();
        // Waiting releases m_, which is what lets Loop pick up the batch.
        cv_.wait(lock, [this] { return !busy_; });
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_);
        while (true) {
            // The condition is tested before sleeping, so a batch or a quit announced before this
            // thread got here is still seen.
            cv_.wait(lock, [this] { return quit_ || busy_; });
            if (quit_) return;
            // The batch is taken out so that m_ can be released while the work runs; only the
            // handshake needs the lock.
            auto batch = std::move(batch_);
            lock.unlock();
            t_sdkWork = true;
            for (auto& w : batch) w();
            t_sdkWork = false;
            lock.lock();
            // Lowered only after the last item, with the lock held again, so Run cannot return
            // while work is still going on.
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
    // Keyed by the dotted list name. After two loads from "admob.rewarded" its value is 2, the
    // index of the entry to use next.
    std::map<std::string, size_t> used;  // entries of each outcome list used so far
    std::vector<Timer> timers;
    uint64_t nextSeq = 1;
    // Guards queue and nothing else in this struct.
    std::mutex queueMutex;
    std::vector<Callback> queue;
    std::vector<nlohmann::json> lines;
    std::ofstream logFile;
    std::string logPath;
    std::function<void(bool)> pauseHandler;
    std::vector<std::function<void()>> resets, frameHooks;
    Engine* attached = nullptr;
    // Starts as the thread that first calls S(); Attach sets it again whenever an engine is
    // running.
    std::thread::id mainThread = std::this_thread::get_id();
    // Declared last so that it is destroyed first: the SDK thread is joined while the queue and
    // its mutex still exist.
    SdkThread thread;
};
// Built on first use, so registrations such as OnReset work whenever they are made, even before
// main.
State& S() {
    static State s;
    return s;
}
// Section returns a reference, so "not in the script" needs a null value that outlives the call.
const nlohmann::json kNull;

// The line is kept in memory whether or not a file is open. Flushing after each line leaves the
// finished lines on disk if the program then dies.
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

// The script's checker: walks the document once and stops at the first field that is wrong, keeping its
// path in the form the JSON reader reports ("admob.rewarded[1].delay").
struct Checker {
    std::string field, reason;

    // Returns false so that a check can record the failure and leave in one statement.
    bool Fail(const std::string& at, std::string why) {
        field = at;
        reason = std::move(why);
        return false;
    }
    // An object whose keys are all in `keys`.
    bool Object(const nlohmann::json& v, const std::string& at, const std::vector<std::string>& keys) {
        if (!v.is_object()) return Fail(at, "expected an object, found " + ScriptField::Kind(v));
        for (const auto& [key, value] : v.items())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string list;
                for (const auto& k : keys) list += (list.empty() ? "" : ", ") + k;
                return Fail(at.empty() ? key : at + "." + key, "unknown field (expected " + list + ")");
            }
        return true;
    }

    // Every field of an outcome is optional, and NextLoad supplies the defaults. An empty list
    // passes and behaves like a missing one.
    bool Outcomes(const nlohmann::json& list, const std::string& at) {
        if (!list.is_array()) return Fail(at, "expected a list of outcomes, found " + ScriptField::Kind(list));
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& e = list[i];
            const std::string here = at + "[" + std::to_string(i) + "]";
            if (!Object(e, here, {"result", "delay", "duplicate", "show", "watch", "completion", "code", "message"}))
                return false;
            std::string why;
            if (e.contains("result") && !ScriptField::OneOf(e["result"], {"fill", "nofill", "error", "neither", "lost"}, why))
                return Fail(here + ".result", why);
            if (e.contains("delay") && !ScriptField::Seconds(e["delay"], why)) return Fail(here + ".delay", why);
            if (e.contains("duplicate") && !ScriptField::Boolean(e["duplicate"], why)) return Fail(here + ".duplicate", why);
            if (e.contains("show") && !ScriptField::OneOf(e["show"], {"ok", "fail", "refuse"}, why)) return Fail(here + ".show", why);
            // A negative watch means "to the end".
            if (e.contains("watch") &&
                !ScriptField::Number(e["watch"], -kMaxScriptSeconds, kMaxScriptSeconds, "a number of seconds", why))
                return Fail(here + ".watch", why);
            if (e.contains("completion") && !ScriptField::OneOf(e["completion"], {"completed", "skipped", "unknown"}, why))
                return Fail(here + ".completion", why);
            if (e.contains("code") && !ScriptField::Integer(e["code"], why)) return Fail(here + ".code", why);
            if (e.contains("message") && !ScriptField::Text(e["message"], why)) return Fail(here + ".message", why);
        }
        return true;
    }

    // Shared by both networks: the caller passes the result names it accepts and whether
    // "duplicate" is a known key.
    bool Init(const nlohmann::json& v, const std::string& at, const std::vector<std::string>& results, bool duplicates) {
        std::vector<std::string> keys{"result", "delay"};
        if (duplicates) keys.push_back("duplicate");
        if (!Object(v, at, keys)) return false;
        std::string why;
        if (v.contains("result") && !ScriptField::OneOf(v["result"], results, why)) return Fail(at + ".result", why);
        if (v.contains("delay") && !ScriptField::Seconds(v["delay"], why)) return Fail(at + ".delay", why);
        if (v.contains("duplicate") && !ScriptField::Boolean(v["duplicate"], why)) return Fail(at + ".duplicate", why);
        return true;
    }

    bool Network(const nlohmann::json& v, const std::string& net) {
        std::vector<std::string> keys{"banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "native", "init"};
        if (net == "admob") keys.push_back("nativeRegisterFail");
        if (!Object(v, net, keys)) return false;
        for (const auto& [key, value] : v.items()) {
            const std::string at = net + "." + key;
            if (key == "init") {
                // The networks differ here: admob can be "ok" or "lost" and may answer twice,
                // while the other can be "ok", "fail" or "fail_once" and a "duplicate" key is
                // refused as unknown.
                const bool ok = net == "admob" ? Init(value, at, {"ok", "lost"}, true) : Init(value, at, {"ok", "fail", "fail_once"}, false);
                if (!ok) return false;
            } else if (key == "nativeRegisterFail") {
                if (!value.is_array()) return Fail(at, "expected a list of asset names, found " + ScriptField::Kind(value));
                std::string why;
                for (size_t i = 0; i < value.size(); ++i)
                    if (!ScriptField::Text(value[i], why)) return Fail(at + "[" + std::to_string(i) + "]", why);
            } else if (!Outcomes(value, at)) {
                return false;
            }
        }
        return true;
    }

    bool Consent(const nlohmann::json& v) {
        if (!Object(v, "consent", {"region", "updateError", "form", "delay"})) return false;
        std::string why;
        if (v.contains("region") && !ScriptField::OneOf(v["region"], {"eea", "other"}, why)) return Fail("consent.region", why);
        if (v.contains("updateError") && !ScriptField::Text(v["updateError"], why)) return Fail("consent.updateError", why);
        if (v.contains("form") && !ScriptField::OneOf(v["form"], {"accept", "decline", "dismiss", "error"}, why))
            return Fail("consent.form", why);
        if (v.contains("delay") && !ScriptField::Seconds(v["delay"], why)) return Fail("consent.delay", why);
        return true;
    }

    // Checks the top level, then descends into the sections that are present. A missing section is
    // not an error.
    bool Script(const nlohmann::json& script) {
        // The empty path marks a fault of the whole document; SetScript and LoadScript then print
        // the reason without naming a field.
        if (!script.is_object()) return Fail("", "the ad script must be a JSON object, found " + ScriptField::Kind(script));
        if (!Object(script, "", {"comment", "consent", "admob", "vidnet", "actions"})) return false;
        std::string why;
        if (script.contains("comment") && !ScriptField::Text(script["comment"], why)) return Fail("comment", why);
        if (script.contains("consent") && !Consent(script["consent"])) return false;
        for (const char* net : {"admob", "vidnet"})
            if (script.contains(net) && !Network(script[net], net)) return false;
        // Only the list itself is checked here. What its entries may hold is left to the checks
        // added through AddScriptCheck.
        if (script.contains("actions") && !script["actions"].is_array())
            return Fail("actions", "expected a list of actions, found " + ScriptField::Kind(script["actions"]));
        return true;
    }
};

// Kept apart from State, so Reset does not remove the registered checks.
std::vector<ScriptCheck>& Checks() {
    static std::vector<ScriptCheck> checks;
    return checks;
}

// Every check, the SDKs' first; the first failure wins.
bool CheckScript(const nlohmann::json& script, std::string& field, std::string& reason) {
    Checker c;
    if (!c.Script(script)) {
        field = c.field;
        reason = c.reason;
        return false;
    }
    // These run only once the built-in checks have passed, so they can count on an object whose
    // "actions", if present, is a list.
    for (const ScriptCheck& check : Checks())
        if (!check(script, field, reason)) return false;
    return true;
}

}  // namespace

namespace ScriptField {

// Numbers are printed with their value, so a range error shows what was out of range; other kinds
// are only named.
std::string Kind(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "a list";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "the number " + v.dump();
        default: return "a value of another kind";
    }
}

// Both ends of the range are accepted, and whole and fractional numbers alike.
bool Number(const nlohmann::json& v, double lo, double hi, const char* what, std::string& reason) {
    // Compared as doubles: an integer past 2^53 only moves further out of the range.
    if (v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi) return true;
    reason = fmt::format("expected {} from {:g} to {:g}, found {}", what, lo, hi, Kind(v));
    return false;
}

bool Seconds(const nlohmann::json& v, std::string& reason) {
    return Number(v, 0.0, kMaxScriptSeconds, "a number of seconds", reason);
}

// A fractional type is refused even when its value is whole, such as 3.0. Unsigned values take
// their own branch because a very large one could turn negative if read as int64_t.
bool Integer(const nlohmann::json& v, std::string& reason) {
    // Unsigned values are compared as unsigned, signed ones as signed: exact for every 64-bit value.
    if (v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                               : v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX)
        return true;
    reason = fmt::format("expected an integer from {} to {}, found {}", INT32_MIN, INT32_MAX, Kind(v));
    return false;
}

bool Boolean(const nlohmann::json& v, std::string& reason) {
    if (v.is_boolean()) return true;
    reason = "expected true or false, found " + Kind(v);
    return false;
}

bool Text(const nlohmann::json& v, std::string& reason) {
    if (v.is_string()) return true;
    reason = "expected a string, found " + Kind(v);
    return false;
}

bool OneOf(const nlohmann::json& v, const std::vector<std::string>& names, std::string& reason) {
    if (v.is_string() && std::find(names.begin(), names.end(), v.get_ref<const std::string&>()) != names.end()) return true;
    std::string list;
    // Commas between the names and "or" before the last: two names give "eea or other", three give
    // "ok, fail or refuse".
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    // A wrong string is quoted so that a misspelling is visible; a value that is not a string is
    // described by its kind.
    reason = "expected " + list + ", found " + (v.is_string() ? Log::Quote(v.get_ref<const std::string&>()) : Kind(v));
    return false;
}

}  // namespace ScriptField

// Applies to scripts set from now on; the current script is not checked again.
void AddScriptCheck(ScriptCheck check) { Checks().push_back(std::move(check)); }

// Nothing is stored until every check has passed, so a refused document leaves the current script
// and its progress as they were. Accepting one starts all outcome lists from their first entry.
bool SetScript(const nlohmann::json& script, std::string& error) {
    std::string field, reason;
    if (!CheckScript(script, field, reason)) {
        error = field.empty() ? reason : "field \"" + Log::Clip(field) + "\": " + reason;
        return false;
    }
    S().script = script;
    S().used.clear();
    return true;
}

// Reading, parsing and checking each return early with error set, before the stored script is
// touched. The text is kept next to the parsed document because the line number is looked up in
// it.
bool LoadScript(const std::string& path, std::string& error) {
    std::string text;
    if (!JsonFile::ReadFile(path, kMaxScriptBytes, text, error)) return false;
    nlohmann::json j;
    if (!JsonFile::Parse(text, path, j, error)) return false;
    std::string field, reason;
    if (!CheckScript(j, field, reason)) {
        if (field.empty()) {
            error = path + ": " + reason;
        } else {
            // A result of 0 means no line to report, and the message then goes straight from the
            // path to the field.
            const size_t line = JsonFile::LineOf(text, field);
            error = fmt::format("{}{}, field \"{}\": {}", path, line > 0 ? fmt::format(", line {}", line) : std::string(),
                                Log::Clip(field), reason);
        }
        return false;
    }
    S().script = std::move(j);
    S().used.clear();
    return true;
}

const nlohmann::json& Script() { return S().script; }

// Follows the path one key at a time: "admob.init" looks up "admob" in the script, then "init" in
// that. The reference points into the stored script, so it must not be held across SetScript,
// LoadScript or Reset.
const nlohmann::json& Section(const std::string& dotted) {
    const nlohmann::json* j = &S().script;
    size_t start = 0;
    while (start <= dotted.size()) {
        size_t dot = dotted.find('.', start);
        std::string key = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Covers both a missing key and a path that goes on below a value that is not an object.
        if (!j->is_object() || !j->contains(key)) return kNull;
        j = &(*j)[key];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *j;
}

// A missing or used-up list gives the default Outcome, a fill after 0.5 seconds. With two entries
// in the list, the third load is the first to get it. The fields are read without type checks
// because the script was checked when it was stored.
Outcome NextLoad(const std::string& network, const std::string& format) {
    Outcome o;
    const nlohmann::json& list = Section(network + "." + format);
    if (!list.is_array()) return o;
    size_t& used = S().used[network + "." + format];
    if (used >= list.size()) return o;
    // The entry counts as used from here, whatever later becomes of the load.
    const nlohmann::json& e = list[used++];
    o.result = e.value("result", o.result);
    o.delay = e.value("delay", o.delay);
    o.duplicate = e.value("duplicate", false);
    o.show = e.value("show", o.show);
    o.watch = e.value("watch", o.watch);
    o.completion = e.value("completion", o.completion);
    // The fallback code and message depend on the result: {"result":"error"} gives 0 and "Internal
    // error.", while {"result":"nofill"} keeps 3 and "No fill.". Values in the script override
    // either.
    o.code = e.value("code", o.result == "error" ? 0 : o.code);
    o.message = e.value("message", o.result == "error" ? std::string("Internal error.") : o.message);
    return o;
}

// Empties an existing file. Lines logged earlier stay in memory and are not copied into it.
bool OpenLog(const std::string& path) {
    State& s = S();
    // Opening a stream that is already open fails, so the old file has to be closed first.
    if (s.logFile.is_open()) s.logFile.close();
    s.logFile.open(path, std::ios::trunc);
    s.logPath = path;
    return s.logFile.is_open();
}

// The extra fields are copied in last, so one named "frame", "sdk" or "call" replaces the standard
// value.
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

// Stays at 0 without an engine, so only work scheduled with no delay comes due then.
double Now() {
    Engine* e = Engine::current();
    return e ? e->unscaledTime() : 0.0;
}

uint64_t Frame() {
    Engine* e = Engine::current();
    return e ? e->frameCount() : 0;
}

// Attaches first, so that with an engine running there is a system to pump the timer. A negative
// delay counts as 0; at time 2.0 a delay of 0.5 comes due at 2.5 and runs in the first Pump from
// then on.
void After(double delay, std::function<void()> work) {
    Attach();
    State& s = S();
    s.timers.push_back({Now() + std::max(0.0, delay), s.nextSeq++, std::move(work)});
}

// Only queues: even when called on the main thread, the callback runs in a later drain and never
// inside this call.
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

// The order of the steps matters: timers, then callbacks, then frame hooks. An answer posted by
// work that came due now is thus delivered in this same call, and the hooks see its effects.
void Pump() {
    State& s = S();
    // Work that is due, in due order (ties in the order it was scheduled), on the SDK thread.
    const double now = Now();
    // Due timers are taken out before any work runs. A callback that calls After with no delay
    // therefore adds to the list after this scan, and its work waits for the next Pump.
    std::vector<Timer> due;
    for (size_t i = 0; i < s.timers.size();) {
        // The small margin absorbs rounding: work due at 0.1 + 0.2, stored slightly above 0.3,
        // still runs when the clock reads 0.3.
        if (s.timers[i].due <= now + 1e-9) {
            due.push_back(std::move(s.timers[i]));
            // The next timer moves into slot i, so i stays put on this branch.
            s.timers.erase(s.timers.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // std::sort does not keep equal elements in order, so seq is what makes ties come out as
    // scheduled.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    std::vector<std::function<void()>> batch;
    for (auto& t : due) batch.push_back(std::move(t.work));
    s.thread.Run(std::move(batch));
    // Then the callbacks, on the main thread. A callback may queue more; those wait for the next frame.
    std::vector<Callback> ready;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        // Taking the whole queue at once lets the lock go before any callback runs; a callback
        // that calls Post would otherwise block on the mutex its own thread holds.
        ready.swap(s.queue);
    }
    for (auto& c : ready) {
        // Logged before the call, so SDK calls made inside the callback appear after it in the
        // log.
        LogCallback(c.sdk, c.name, std::move(c.fields));
        if (c.fn) c.fn();
    }
    for (auto& hook : s.frameHooks) hook();
}

void AddFrameHook(std::function<void()> fn) { S().frameHooks.push_back(std::move(fn)); }

void SetPauseHandler(std::function<void(bool)> handler) { S().pauseHandler = std::move(handler); }

// An installed handler replaces the engine's own notification. With neither a handler nor an
// engine, nothing happens.
void RaisePause(bool paused) {
    if (S().pauseHandler) S().pauseHandler(paused);
    else if (Engine* e = Engine::current()) e->SendApplicationPause(paused);
}

// Cheap to repeat, as After does: the system is added only if the engine lacks one. Call it from
// the main thread, since the calling thread is recorded as such and Post compares against it.
void Attach() {
    Engine* e = Engine::current();
    if (!e) return;
    if (!e->GetSystem<SdkSystem>()) e->AddSystem<SdkSystem>();
    S().attached = e;
    S().mainThread = std::this_thread::get_id();
}

// The function stays registered and runs at every later Reset, in the order of registration.
void OnReset(std::function<void()> fn) { S().resets.push_back(std::move(fn)); }

// Clears the data of a run but keeps what was installed: script checks, frame hooks, the pause
// handler, the reset functions and an open log file. Timers are dropped without running and queued
// callbacks without being delivered.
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
    // Run last, so each SDK's own reset starts from an already empty script, timer list and queue.
    for (auto& fn : s.resets) fn();
}

}  // namespace Sdk
