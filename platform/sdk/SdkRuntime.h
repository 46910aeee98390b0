#pragma once
// What the simulated ad and consent SDKs share: the fault script, the SDK log, and the way their answers
// reach the game.
//
// Threads. A network's answer (a load result, an initialisation, a reward) is worked out on the SDK
// thread, which posts the callback into a locked queue, exactly as a phone SDK calls back from its own
// thread (in the browser build, which has no threads, the same work runs on the frame: SetWorkOnFrame). The engine drains that queue on the main thread at one fixed point of the frame: the start of
// the frame, before any component runs (SdkSystem::FrameStart). Work due in a frame is handed to the SDK
// thread as one batch and the main thread waits for the batch, so the order of callbacks depends only on
// the simulated clock and a run stays deterministic. Post() may also be called from any other thread at
// any moment; such a callback is delivered at the next drain.
//
// Time is the engine's unscaled clock: ads keep counting while the game is paused (time scale 0).
//
// The log (--ad-log FILE) holds one JSON line per call into an SDK and one per callback delivered out of
// it, each with the frame number: {"frame":12,"sdk":"admob","call":"Initialize"}. A callback line says
// where it was raised ("raised_on": "sdk_thread" or "main"); it is always delivered on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Sdk {

// What the script says one load (and the ad it produced) does.
struct Outcome {
    std::string result = "fill";  // fill | nofill | error | neither (no ad and no error) | lost (no answer)
    double delay = 0.5;           // seconds until the answer
    bool duplicate = false;       // the answer arrives twice
    std::string show = "ok";      // ok | fail (the show call fails to open) | refuse (CanShowAd false)
    double watch = -1;            // seconds the player watches before closing; < 0: to the end
    std::string completion;       // secondary network: completed | skipped | unknown; empty: from watch
    int code = 3;
    std::string message = "No fill.";
    // An answer the SDK gives without asking the script (a request it cannot make).
    static Outcome Failure(int code, std::string message) {
        Outcome o;
        o.result = "error";
        o.delay = 0.1;
        o.code = code;
        o.message = std::move(message);
        return o;
    }
};

// Limits of the script, each named in the error that refuses a value past it.
inline constexpr std::size_t kMaxScriptBytes = 4u << 20;  // the file
inline constexpr double kMaxScriptSeconds = 1e6;          // "at", "delay", "watch": about eleven days
inline constexpr double kMaxScriptTimeScale = 100.0;      // the "timeScale" action's argument

// Loads the script (JSON) through the data files' reader: no throwing, no recursion, the depth limit,
// and every field typed and range-checked here, once, so that nothing reading the script later can meet
// a value of the wrong kind. False with a message naming the file, the line and the field, e.g.
// "ads.json, line 3, field \"admob.rewarded[1].delay\": expected a number of seconds, found a string";
// the previous script stays.
bool LoadScript(const std::string& path, std::string& error);
// The same checks on a document (tests); the message names the field.
bool SetScript(const nlohmann::json& script, std::string& error);
// A check of a section the SDKs do not read themselves (the game's "actions"). It returns false with the
// field's path ("actions[2].arg") and the reason when the script is not acceptable.
using ScriptCheck = std::function<bool(const nlohmann::json& script, std::string& field, std::string& reason)>;
void AddScriptCheck(ScriptCheck check);
// Field checks the script's checks share. Each returns false with `reason` set ("expected a number of
// seconds from 0 to 1e+06, found -1") when `v` is not of the kind asked for.
namespace ScriptField {
std::string Kind(const nlohmann::json& v);  // "a string", "an object", "the number 1e+300"...
bool Number(const nlohmann::json& v, double lo, double hi, const char* what, std::string& reason);
bool Seconds(const nlohmann::json& v, std::string& reason);
bool Integer(const nlohmann::json& v, std::string& reason);  // any 32-bit signed integer
bool Boolean(const nlohmann::json& v, std::string& reason);
bool Text(const nlohmann::json& v, std::string& reason);
bool OneOf(const nlohmann::json& v, const std::vector<std::string>& names, std::string& reason);
}  // namespace ScriptField
const nlohmann::json& Script();
// The next scripted outcome for a load of `format` on `network` ("admob", "vidnet"); each entry of the
// script's list is used once, in order, then loads fill after the default delay.
Outcome NextLoad(const std::string& network, const std::string& format);
// A scripted value of one section ("consent", "admob.init", ...), or null.
const nlohmann::json& Section(const std::string& dottedPath);

// The log.
bool OpenLog(const std::string& path);
void LogCall(const std::string& sdk, const std::string& call, nlohmann::json fields = nlohmann::json::object());
void LogCallback(const std::string& sdk, const std::string& callback, nlohmann::json fields = nlohmann::json::object());
// Every line written since the last Reset, in order (tests read it).
const std::vector<nlohmann::json>& LogLines();

// The simulated clock (unscaled seconds of the running engine) and frame.
double Now();
uint64_t Frame();

// Runs `work` on the SDK thread once `delay` seconds have passed. Main thread only.
void After(double delay, std::function<void()> work);
// Queues a callback for the main thread; any thread. `sdk` and `name` go into the log when it is
// delivered.
void Post(std::string sdk, std::string name, nlohmann::json fields, std::function<void()> callback);
// Runs due SDK work on the SDK thread, then every queued callback. The engine system calls it; tests may.
void Pump();
// Where the SDK work runs: on the SDK thread (the desktop's default), or on the frame itself, at the same
// point and in the same order (the browser build, which has one thread). Either way callbacks reach the
// game at the drain and the log is the same.
void SetWorkOnFrame(bool onFrame);
bool workOnFrame();
// Callbacks waiting in the queue (tests).
size_t Pending();

// Full-screen ads take the app to the background and back, as on a phone. The application layer
// installs its pause notification here.
void SetPauseHandler(std::function<void(bool)> handler);
void RaisePause(bool paused);

// Runs at the end of every Pump (the overlay's countdown and banners).
void AddFrameHook(std::function<void()> fn);

// Makes sure the running engine drains the queue every frame.
void Attach();
// Forgets every SDK's state, the script, the queue and the log (tests, and each new run).
void Reset();
// Run at Reset by each SDK to forget its own state.
void OnReset(std::function<void()> fn);

}  // namespace Sdk
