#pragma once

#include <memory>
#include <string>

// An OpenGL 3.3 core context the Direct3D stand-in draws with. It renders into framebuffers of
// its own, so it needs no window: the frame reaches the screen through the screen surface.
class CGLContext {
public:
    virtual ~CGLContext() = default;
    // Makes the context current on this thread; false when the window system refuses.
    virtual bool MakeCurrent() = 0;
};

// A context on EGL's surfaceless platform (Mesa; its software driver serves machines without a
// GPU). Null, with the reason in `why`, when EGL, the platform or a 3.3 core context is missing.
std::unique_ptr<CGLContext> CreateSurfacelessGLContext(std::string& why);
