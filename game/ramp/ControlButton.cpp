#include "game/ramp/ControlButton.h"

#include "game/ramp/RampRules.h"
#include "vehicles/TouchControls.h"
#include "platform/ui/Image.h"

RL_COMPONENT(ControlButton, "ControlButton");

void ControlButton::Update() {
    if (!touch_) touch_ = FindObjectOfType<TouchControls>();
    int entry = RampRules::NextControlSprite(touch_ ? touch_->mode() : TouchControls::TouchButtons);
    if (entry < 0) return;
    const auto at = static_cast<size_t>(entry);
    // The icon and the word change together, each only when its list has the entry.
    if (at < controls.size())
        if (Image* image = GetComponent<Image>()) image->sprite = controls[at];
    if (at < captions.size())
        if (Text* t = caption.get()) t->text = captions[at];
}
