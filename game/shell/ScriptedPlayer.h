#pragma once
// A player made of a script, for tools and tests: `--clicks "PlayButton@13,GarageButton@15,..."` clicks
// the named UI elements with the mouse through the real input and UI event path (pointer down over the
// element's centre in one frame, up in the next), each once the run's unscaled clock has reached its time
// and the element is on screen; "key:Escape@20" taps a key instead. The object carrying the player is kept
// across scene loads, so one script walks the whole game. The headless report lists what was clicked when
// ("clicks": [{"name", "at"}]) and what never came ("clicks_missed").
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class ScriptedPlayer : public Component {
public:
    struct Step {
        std::string name;  // object name, or "key:<KeyCode name>"
        double at = 0;     // unscaled seconds since the start of the run
    };
    // Parses "Name@S,Name@S"; false with `error` set on a malformed entry.
    static bool Parse(const std::string& text, std::vector<Step>& out, std::string& error);

    std::vector<Step> steps;
    template <class V> void Fields(V&) {}
    void Update() override;

private:
    void ReportMissed();
    bool reported_ = false;
    size_t next_ = 0;
    bool releaseNext_ = false;
    uint64_t seenFrame_ = 0;  // frame in which the current step's element was first found
};
