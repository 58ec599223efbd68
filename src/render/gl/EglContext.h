// An OpenGL context with no window and no X server: EGL on Mesa's surfaceless platform. The
// screenshot mode and the GL tests render into a framebuffer object of this context.
#pragma once

#include <string>

namespace lf {

class EglContext {
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    enum class Api { DesktopFirst, GlesOnly };
    // Creates an OpenGL 3.3 core context (falling back to OpenGL ES 3.0; GlesOnly: ES 3.0 only, to
    // check that the renderer stays within what phones offer) and makes it current. False, with
    // error() saying why, when no such context can be made.
    bool Create(Api api = Api::DesktopFirst);
    void Destroy();
    bool valid() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

}  // namespace lf
