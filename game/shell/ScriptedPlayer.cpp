/*
 * Parses a comma-separated list of timed steps and plays them back as scripted mouse and key
 * input. The option hook parses the list before the run and puts the steps on an object that
 * survives scene loads. Update then handles at most one step per frame in list order, so a step
 * whose element is missing holds back every later one. The list of missed steps is rewritten after
 * each step, so it is current whenever the run ends.
 */
#include "game/shell/ScriptedPlayer.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCode.h"
#include "platform/ui/RectTransform.h"

RL_COMPONENT(ScriptedPlayer, "ScriptedPlayer");

bool ScriptedPlayer::Parse(const std::string& text, std::vector<Step>& out, std::string& error) {
    size_t start = 0;
    // With <= an empty text or a trailing comma still yields an empty item, which is then refused.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        // The last @ splits the item, so a name may itself contain one: "a@b@3" gives the name
        // "a@b" and 3 seconds.
        size_t at = item.rfind('@');
        if (at == std::string::npos || at == 0) {
            error = "\"" + item + "\" is not NAME@SECONDS";
            return false;
        }
        try {
            size_t n = 0;
            double s = std::stod(item.substr(at + 1), &n);
            // The number must use up all the text after the @: "3s" fails because n is 1 and the
            // text is 2 long. The form !(s >= 0) also refuses NaN, which s < 0 would let through.
            // The throw lands in the catch below, as do the exceptions of stod.
            if (n != item.size() - at - 1 || !(s >= 0)) throw 0;
            const size_t colon = item.find(':');
            const std::string kind = colon == std::string::npos || colon > at ? "" : item.substr(0, colon);
            if ((kind == "key" || kind == "hold" || kind == "release") &&
                KeyCodeFromName(item.substr(colon + 1, at - colon - 1)) == KeyCode::None) {
                error = "unknown key in \"" + item + "\"";
                return false;
            }
            out.push_back({item.substr(0, at), s});
        } catch (...) {
            error = "\"" + item + "\" has no time in seconds after the @";
            return false;
        }
        start = end + 1;
    }
    return true;
}

void ScriptedPlayer::ReportMissed() {
    nlohmann::json missed = nlohmann::json::array();
    for (size_t i = next_; i < steps.size(); ++i) missed.push_back(steps[i].name);
    Engine::current()->report()["clicks_missed"] = missed;
}

void ScriptedPlayer::Update() {
    if (!reported_) {
        reported_ = true;
        ReportMissed();
    }
    // The button went down in the frame before; this frame only lifts it, so the next step starts
    // one frame later at the earliest.
    if (releaseNext_) {
        Input::Script().SetMouseButton(0, false);
        releaseNext_ = false;
        return;
    }
    if (next_ >= steps.size()) return;
    const Step& s = steps[next_];
    const double now = Engine::current()->unscaledTime();
    // The small tolerance lets a step that is due right now run despite floating-point rounding.
    if (now + 1e-9 < s.at) return;
    if (s.name.rfind("key:", 0) == 0) {
        Input::Script().TapKey(KeyCodeFromName(s.name.substr(4)));
    } else if (s.name.rfind("hold:", 0) == 0) {
        Input::Script().PressKey(KeyCodeFromName(s.name.substr(5)));  // held until its release: step
    } else if (s.name.rfind("release:", 0) == 0) {
        Input::Script().ReleaseKey(KeyCodeFromName(s.name.substr(8)));
    } else {
        GameObject* go = GameObject::Find(s.name);
        RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
        // Not on screen yet: try again next frame. Something that has just appeared is laid out in the
        // next frame, so it is clicked one frame after it was first seen.
        const uint64_t frame = Engine::current()->frameCount();
        if (!rt) {
            seenFrame_ = 0;
            return;
        }
        // 0 stands for "not found yet": an element first found in frame 120 is clicked in frame
        // 121.
        if (seenFrame_ == 0) seenFrame_ = frame;
        if (frame == seenFrame_) return;
        seenFrame_ = 0;
        Vec2 c[4];
        rt->GetScreenCorners(c);
        Input::Script().SetMousePosition((c[0] + c[2]) * 0.5f);
        Input::Script().SetMouseButton(0, true);
        releaseNext_ = true;
    }
    Engine::current()->report()["clicks"].push_back({{"name", s.name}, {"at", std::round(now * 1000.0) / 1000.0}});
    ++next_;
    ReportMissed();
}

namespace {
int ApplyClicks(Engine&, AppOptions& o) {
    auto it = o.extra.find("clicks");
    if (it == o.extra.end()) return 0;
    std::vector<ScriptedPlayer::Step> steps;
    std::string error;
    if (!ScriptedPlayer::Parse(it->second, steps, error)) {
        std::fprintf(stderr, "rampline: --clicks: %s\n", error.c_str());
        return 2;
    }
    GameObject* go = GameObject::Create("ScriptedPlayer");
    DontDestroyOnLoad(go);
    go->AddComponent<ScriptedPlayer>()->steps = std::move(steps);
    return 0;
}

[[maybe_unused]] const bool registered = [] {
    App::AddGameOption("clicks", "LIST  scripted clicks on UI elements: NAME@SECONDS,... (key:NAME@SECONDS taps a key, hold:NAME@SECONDS holds it until release:NAME@SECONDS)");
    App::SetBeforeRun(ApplyClicks);
    return true;
}();
}  // namespace
