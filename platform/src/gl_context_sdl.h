#pragma once

#include "platform/gl_context.h"

#include <memory>
#include <string>

struct SDL_Window;

// A context SDL makes for its OpenGL window, made current through SDL so that SDL's own renderer
// on the same window notices the switch and takes its context back. Null, with the reason,
// when the window is not an OpenGL one or SDL refuses a 3.3 core context.
std::unique_ptr<CGLContext> CreateSdlWindowGLContext(SDL_Window* window, std::string& why);
