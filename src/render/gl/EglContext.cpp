/*
 * Opens Mesa's surfaceless EGL display and makes a context current on it with no surface bound, so
 * drawing has to go to a framebuffer object. Create works through its list of attempts in order
 * and stops at the first context that can be both created and made current. When none works it
 * terminates the display again and leaves the reason in error_. Destroy undoes a success and also
 * runs from the destructor.
 */
#include "render/gl/EglContext.h"

#include <epoxy/egl.h>

namespace lf {

EglContext::~EglContext() {
    Destroy();
}

bool EglContext::Create(Api api) {
    // A repeated call keeps the existing context, even when api differs; call Destroy first to
    // switch.
    if (context_) return true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
        error_ = "no surfaceless EGL display (is Mesa's EGL installed?)";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        error_ = "eglInitialize failed";
        return false;
    }
    // Set only once eglInitialize has succeeded, because Destroy takes a non-null display_ as one
    // it must terminate.
    display_ = dpy;

    struct Attempt {
        EGLenum api;
        EGLint renderable;
        EGLint attribs[9];
    };
    const Attempt attempts[] = {
        {EGL_OPENGL_API,
         EGL_OPENGL_BIT,
         {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
          EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE}},
        {EGL_OPENGL_ES_API,
         EGL_OPENGL_ES3_BIT,
         {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE}},
    };
    for (const Attempt& a : attempts) {
        if (api == Api::GlesOnly && a.api != EGL_OPENGL_ES_API) continue;
        // The bound API decides which kind of context eglCreateContext makes, so this has to come
        // first.
        if (!eglBindAPI(a.api)) continue;
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, a.renderable, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The surfaceless platform may offer no pbuffer configs; any config of the API will do.
        if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) {
            const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, a.renderable, EGL_NONE};
            if (!eglChooseConfig(dpy, anyAttribs, &config, 1, &count) || count == 0) config = nullptr;
        }
        EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, a.attribs);
        if (ctx == EGL_NO_CONTEXT) continue;
        if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
            eglDestroyContext(dpy, ctx);
            continue;
        }
        context_ = ctx;
        return true;
    }
    error_ = "no OpenGL 3.3 core or OpenGL ES 3.0 context on the surfaceless EGL display";
    eglTerminate(dpy);
    display_ = nullptr;
    return false;
}

void EglContext::Destroy() {
    if (!display_) return;
    // A context that is still current would outlive eglDestroyContext, so it is released first.
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
    eglTerminate(static_cast<EGLDisplay>(display_));
    context_ = display_ = nullptr;
}

}  // namespace lf
