#pragma once
// Turns SDL events into input-system feed calls: keys, text, mouse, touches, game controllers (SDL's
// controller API) and accelerometers. The window calls Handle for every event it polls, and Open at
// start-up. Mouse and touch positions arrive in window coordinates and leave as drawable pixels from the
// bottom-left corner.
union SDL_Event;

namespace SdlInput {
// Opens the controllers and the first accelerometer already present.
void Open();
void Close();
// `scale` = drawable pixels per window coordinate; `height` = drawable height in pixels.
void Handle(const SDL_Event& e, float scale, int height);
}  // namespace SdlInput
