/*
 * Creates OpenGL 3.3 core contexts that need no window or surface, using EGL's surfaceless
 * platform. Creation finds the library, opens the shared display, checks the extensions, chooses a
 * configuration where one is needed, then makes the context and binds it to the calling thread.
 * The first step that fails puts its reason in why and ends with a null result.
 */
#include "platform/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace {

// Every context shares the one surfaceless display, initialised once and kept for the life of
// the process: terminating it unloads the driver, and making it again costs as much as the
// first time.
EGLDisplay SharedDisplay = EGL_NO_DISPLAY;

// Owns its context but not the display, which the other contexts go on using.
class CSurfacelessGLContext final : public CGLContext {
public:
    explicit CSurfacelessGLContext(EGLContext context) : m_Context(context) {}
    ~CSurfacelessGLContext() override {
        // EGL puts off destroying a context while it is current, so it is unbound from this thread
        // first.
        if (eglGetCurrentContext() == m_Context)
            eglMakeCurrent(SharedDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(SharedDisplay, m_Context);
    }
    bool MakeCurrent() override {
        if (eglGetCurrentContext() == m_Context) return true;
        return eglMakeCurrent(SharedDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
    }

private:
    EGLContext m_Context;
};

bool OpenDisplay(std::string& why) {
    if (SharedDisplay != EGL_NO_DISPLAY) return true;
    // Asked without a display, because platform support is a property of the EGL library itself.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        why = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        why = "the surfaceless EGL display cannot be initialised";
        return false;
    }
    // Stored only once initialised, so a failed attempt leaves it unset and a later call tries
    // again.
    SharedDisplay = display;
    return true;
}

} // namespace

std::unique_ptr<CGLContext> CreateSurfacelessGLContext(std::string& why) {
    // libepoxy finds libEGL at run time; without it there is no context to make.
    if (!epoxy_has_egl()) {
        why = "no EGL library";
        return nullptr;
    }
    if (!OpenDisplay(why)) return nullptr;
    EGLDisplay display = SharedDisplay;
    // The first extension lets MakeCurrent bind without surfaces, and the second allows the
    // version and profile attributes used below. Binding the API is needed because EGL starts out
    // with OpenGL ES.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_create_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
        why = "EGL cannot make a desktop OpenGL context without a surface";
        return nullptr;
    }
    // A null configuration is accepted where the no-config extension exists; otherwise the first
    // one able to draw desktop OpenGL is taken.
    EGLConfig config = nullptr;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
            why = "EGL offers no OpenGL configuration";
            return nullptr;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION_KHR,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION_KHR,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT_KHR,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        why = "EGL cannot make an OpenGL 3.3 core context";
        return nullptr;
    }
    // Owned from here on, so the early return below destroys the context too.
    auto result = std::make_unique<CSurfacelessGLContext>(context);
    if (!result->MakeCurrent()) {
        why = "the OpenGL context cannot be made current";
        return nullptr;
    }
    return result;
}
