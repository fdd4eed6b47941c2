/*
 * Makes an OpenGL 3.3 core context for an SDL window and wraps it in a CGLContext.
 * CreateSdlWindowGLContext checks the window, asks for the version through SDL's global
 * attributes, puts them back, and hands context and window to the wrapper. From then on the
 * wrapper owns the context, switches to it on request and deletes it at the end.
 */
#include "gl_context_sdl.h"

#include <SDL.h>

namespace {

class CSdlWindowGLContext final : public CGLContext {
public:
    CSdlWindowGLContext(SDL_Window* window, SDL_GLContext context)
        : m_pWindow(window), m_Context(context) {}
    ~CSdlWindowGLContext() override {
        if (SDL_GL_GetCurrentContext() == m_Context) SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_Context);
    }
    bool MakeCurrent() override {
        return SDL_GL_GetCurrentContext() == m_Context ||
               SDL_GL_MakeCurrent(m_pWindow, m_Context) == 0;
    }

private:
    // Not owned: the window must outlive this object, whose destructor may still pass it to SDL.
    SDL_Window* m_pWindow;
    SDL_GLContext m_Context;
};

} // namespace

std::unique_ptr<CGLContext> CreateSdlWindowGLContext(SDL_Window* window, std::string& why) {
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        why = "the window is not an OpenGL window";
        return nullptr;
    }
    // The attributes hold for contexts made from now on: the renderer's own is made already,
    // and the ones it makes later get the values it found.
    int major = 0;
    int minor = 0;
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // Restored before the result is checked, so a failed creation leaves the attributes as found
    // too.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    if (!context) {
        why = std::string("SDL cannot make an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<CSdlWindowGLContext>(window, context);
}
