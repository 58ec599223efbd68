// The OpenGL entry points: through libepoxy on the desktop (desktop GL or GLES, whichever the context
// is), Emscripten's OpenGL ES 3.0 headers over WebGL 2 in the browser. GlIsDesktop and GlVersion say
// what the current context is (version as major * 10 + minor).
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
namespace lf {
inline bool GlIsDesktop() {
    return false;
}
inline int GlVersion() {
    return 30;  // WebGL 2 is OpenGL ES 3.0
}
}  // namespace lf
#else
#include <epoxy/gl.h>
namespace lf {
inline bool GlIsDesktop() {
    return epoxy_is_desktop_gl();
}
inline int GlVersion() {
    return epoxy_gl_version();
}
}  // namespace lf
#endif
