#pragma once
// The OpenGL 3.3 core backend. Create it with a current context (the window does); it draws what the
// render system hands it: sky, lit meshes with a directional light and a shadow map, transparent meshes,
// particles and 3D text, render textures, and the UI overlay.
#include <memory>
#include <string>

#include "platform/render/RenderBackend.h"

// nullptr, with a reason in `error`, when the context is older than 3.3 or a shader does not build.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string& error);
