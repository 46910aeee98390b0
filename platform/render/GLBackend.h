#pragma once
// The OpenGL backend, for OpenGL 3.3 core and OpenGL ES 3.0 (WebGL2) alike. Create it with a current context (the window does); it draws what the
// render system hands it: sky, lit meshes with a directional light and a shadow map, transparent meshes,
// particles and 3D text, render textures, and the UI overlay.
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/RenderBackend.h"

// The two kinds of context the backend draws with; the picture is the same on both.
enum class GLProfile { Core33, ES30 };
// The kind a context is, from its GL_VERSION string; the backend checks this at start-up and logs it.
GLProfile ChooseGLProfile(std::string_view glVersion);
// Whether a context of that kind and version has what the backend uses (3.3 core, or ES 3.0).
bool GLContextIsEnough(GLProfile profile, int major, int minor);
const char* GLProfileName(GLProfile profile);

// nullptr, with a reason in `error`, when the context is too old for its kind or a shader does not build.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string& error);
