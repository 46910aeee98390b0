/*
 * Registers TextMesh; waking one makes sure the render system exists.
 */
#include "platform/render/TextMesh.h"

#include "platform/render/RenderSystem.h"

RL_COMPONENT(TextMesh, "TextMesh");

void TextMesh::Awake() { RenderSystem::Get(); }
