/*
 * Turns the UI's quad list into GL draws over the finished frame. Init builds the shader, vertex
 * layout and textures once; after that each Draw refreshes the two atlas textures if their sources
 * changed, grows the shared index buffer if needed, streams the frame's vertices and issues one
 * indexed draw per visible batch. The Impl struct owns the GL objects and remembers what was last
 * uploaded, which is how Draw skips unchanged atlases. Init must succeed before Draw does
 * anything, and a GL context must be current for both and for destruction afterwards.
 */
#include "render/gl/GlUiPass.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "render/gl/GlApi.h"

#include "platform/Log.h"
#include "platform/ui/ITextShaper.h"
#include "platform/ui/UiAtlas.h"
#include "render/common/UiDrawList.h"
#include "render/gl/PngReader.h"

namespace lf {
namespace {

// Maps pixel positions to clip space: on a 1920 wide screen x = 480 becomes 480 / 1920 * 2 - 1 =
// -0.5. Y is not flipped, so y = 0 is the bottom edge, the same origin glScissor uses. The sources
// carry no #version line because Init puts one in front for the GL flavour in use.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aTexture;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vTexture;
void main() {
    vUv = aUv;
    vColor = aColor;
    vTexture = aTexture;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Both atlases are sampled on every fragment (no texture reads in branches, which ES forbids for
// implicit derivatives); the quad's texture number picks one.
const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
in float vTexture;
uniform sampler2D uAtlas;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
    vec4 image = texture(uAtlas, vUv);
    float coverage = texture(uGlyphs, vUv).r;
    vec4 t = vTexture < 0.5 ? vec4(1.0) : (vTexture < 1.5 ? image : vec4(coverage));
    fragColor = vColor * t;
}
)";

// Returns 0 on failure, after logging the compiler's message and deleting the shader, so the
// caller has nothing to free for a failed stage.
GLuint CompileStage(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        Log::Errorf("UI renderer: shader: {}", buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Sizes and generations here describe what the GL objects hold now, so they must change together
// with the uploads.
struct GlUiPass::Impl {
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, atlasTex = 0, glyphTex = 0;
    GLint uScreen = -1;
    // Allocated size of the vertex buffer, which only grows; the bytes used in a frame may be
    // fewer.
    size_t vboBytes = 0;
    // Number of quads the index buffer already covers.
    size_t indexQuads = 0;
    uint32_t atlasGeneration = 0;
    // Compared by address only, to notice that the shaper handed over a different image; it is
    // never read through.
    const GlyphAtlasImage* glyphSource = nullptr;
    uint32_t glyphGeneration = 0;
    int glyphW = 0, glyphH = 0;
    std::vector<uint8_t> scratch;
    std::vector<uint32_t> indices;

    // Init creates the other objects only after the program has linked, so a zero program means
    // there is nothing to delete and no GL call is made.
    ~Impl() {
        if (!program) return;
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        GLuint buffers[] = {vbo, ibo};
        glDeleteBuffers(2, buffers);
        GLuint textures[] = {atlasTex, glyphTex};
        glDeleteTextures(2, textures);
    }

    // Uploads to whichever texture unit is active, and returns without binding anything when the
    // generation is unchanged, so the caller must bind the texture itself.
    void UploadAtlas() {
        uint32_t gen = UiAtlas::MainGeneration();
        const UiAtlas& atlas = UiAtlas::Main();
        // Read after Main(), so if that call changes the generation, the new value is the one
        // compared and stored.
        gen = UiAtlas::MainGeneration();
        if (gen == atlasGeneration) return;
        // Stored before the image is read: a PNG that fails to load is logged once and not tried
        // again until the generation changes.
        atlasGeneration = gen;
        int w = 1, h = 1;
        scratch.assign(4, 255);  // a white texel when there is no image: sprites draw as plain quads
        if (atlas.loaded() && !atlas.imagePath().empty()) {
            std::string error;
            std::vector<uint8_t> px;
            if (ReadPng(atlas.imagePath().string(), w, h, px, &error)) {
                if (static_cast<float>(w) != atlas.size().x || static_cast<float>(h) != atlas.size().y)
                    Log::Warningf("UI atlas: {} is {}x{} but its description says {}x{}",
                                  atlas.imagePath().string(), w, h, atlas.size().x, atlas.size().y);
                // Premultiplied once here, so filtering between a sprite and its transparent border stays
                // clean (no dark fringes) and blending is (ONE, ONE_MINUS_SRC_ALPHA) throughout.
                for (size_t i = 0; i + 3 < px.size(); i += 4) {
                    unsigned a = px[i + 3];
                    // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600
                    // + 127) / 255 = 100. Alpha itself is left as it was.
                    for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
                }
                scratch = std::move(px);
            } else {
                Log::Errorf("UI atlas: {}; sprites are drawn as plain quads", error);
                // The size must match the single white texel still in scratch, or glTexImage2D
                // would read past its end.
                w = h = 1;
            }
        }
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
        // The atlas texture's minifying filter reads mipmaps, so the chain has to be rebuilt after
        // each upload.
        glGenerateMipmap(GL_TEXTURE_2D);
    }

    // Sends the whole image when the source or its size changed, otherwise only the rows marked
    // dirty. With no image yet, the texture keeps its previous content.
    void UploadGlyphs(ITextShaper& shaper) {
        GlyphAtlasImage* img = shaper.mutableAtlas();
        if (!img || img->width <= 0) return;
        glBindTexture(GL_TEXTURE_2D, glyphTex);
        // Rows are tightly packed single bytes; the default alignment of 4 would skew an image
        // whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (img != glyphSource || img->width != glyphW || img->height != glyphH) {
            glyphSource = img;
            glyphW = img->width, glyphH = img->height;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, glyphW, glyphH, 0, GL_RED, GL_UNSIGNED_BYTE,
                         img->pixels.data());
            // The full upload covers every pending row. Clearing the range in the shaper's own
            // image keeps the next frame from sending them again.
            img->dirtyTop = img->dirtyBottom = 0;
            return;
        }
        if (img->dirtyBottom > img->dirtyTop) {
            int top = std::max(0, img->dirtyTop), bottom = std::min(glyphH, img->dirtyBottom);
            // The dirty range excludes its bottom row: rows 10 to 18 of a 512 wide atlas send 8
            // rows, starting at byte 10 * 512 = 5120.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, glyphW, bottom - top, GL_RED, GL_UNSIGNED_BYTE,
                            img->pixels.data() + static_cast<size_t>(top) * static_cast<size_t>(glyphW));
            img->dirtyTop = img->dirtyBottom = 0;
        }
    }

    // The index pattern is the same for any list, so it is rebuilt only when a frame has more
    // quads than before. The vertex array must be bound, since the element buffer binding is
    // stored in it.
    void EnsureIndices(size_t quads) {
        if (quads <= indexQuads) return;
        // Growing past double keeps rebuilds rare: the first small list gets 1024 quads, and a
        // later one of 1025 gets 2 * 1024 + 1024 = 3072.
        size_t want = std::max(quads, indexQuads * 2 + 1024);
        indices.resize(want * 6);
        for (size_t q = 0; q < want; ++q) {
            uint32_t b = static_cast<uint32_t>(q * 4);
            uint32_t* i = &indices[q * 6];
            // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 has b = 4 and
            // yields 4, 5, 6 and 4, 6, 7. Each quad's four vertices must therefore be consecutive
            // and run around its outline.
            i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b, i[4] = b + 2, i[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        indexQuads = want;
    }
};

GlUiPass::GlUiPass() : impl_(std::make_unique<Impl>()) {}
GlUiPass::~GlUiPass() = default;

// Calling it again after success does nothing. A failure leaves the program at 0, so Draw stays a
// no-op and Init may be tried again.
bool GlUiPass::Init(bool desktopGl) {
    Impl& I = *impl_;
    if (I.program) return true;
    // GLSL wants #version before anything else, and ES has no default float precision in fragment
    // shaders.
    const std::string header =
        desktopGl ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
    GLuint vs = CompileStage(GL_VERTEX_SHADER, header + kUiVS);
    GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, header + kUiFS) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The linked program keeps what it needs; the attached shaders are only marked for deletion
    // and go away with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        Log::Errorf("UI renderer: shader link: {}", buf);
        glDeleteProgram(p);
        return false;
    }
    I.program = p;
    I.uScreen = glGetUniformLocation(p, "uScreen");
    glUseProgram(p);
    // Sampler uniforms hold texture unit numbers. They stay with the program, so Draw only has to
    // bind the atlas to unit 0 and the glyphs to unit 1.
    glUniform1i(glGetUniformLocation(p, "uAtlas"), 0);
    glUniform1i(glGetUniformLocation(p, "uGlyphs"), 1);

    glGenVertexArrays(1, &I.vao);
    glBindVertexArray(I.vao);
    glGenBuffers(1, &I.vbo);
    glGenBuffers(1, &I.ibo);
    // glVertexAttribPointer records the buffer bound at that moment, so the vertex buffer must be
    // bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalized: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glEnableVertexAttribArray(3);
    // Not normalized, because the shader compares the plain number with 0.5 and 1.5: 0 is
    // untextured, 1 the image, 2 the glyphs.
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, texture)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.ibo);
    glBindVertexArray(0);

    GLuint textures[2];
    glGenTextures(2, textures);
    I.atlasTex = textures[0], I.glyphTex = textures[1];
    glBindTexture(GL_TEXTURE_2D, I.atlasTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Glyphs are drawn one texel per pixel: no mipmaps, and linear only for scaled (punching) text.
    glBindTexture(GL_TEXTURE_2D, I.glyphTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The shader samples both textures for every quad, so a single zero texel stands in until the
    // shaper has an image; glyph quads are invisible meanwhile.
    const uint8_t none = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &none);
    return true;
}

// Leaves the program in use, depth test and culling off, and blending on, so whatever draws next
// must set the state it needs.
void GlUiPass::Draw(const UiDrawList& list, ITextShaper& shaper, int width, int height, int& drawCalls) {
    Impl& I = *impl_;
    if (!I.program || list.Empty() || width <= 0 || height <= 0) return;
    glActiveTexture(GL_TEXTURE0);
    I.UploadAtlas();
    glActiveTexture(GL_TEXTURE1);
    I.UploadGlyphs(shaper);
    glActiveTexture(GL_TEXTURE0);
    // Bound again because the uploads may have returned early, leaving other textures on these
    // units.
    glBindTexture(GL_TEXTURE_2D, I.atlasTex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, I.glyphTex);
    glActiveTexture(GL_TEXTURE0);

    glUseProgram(I.program);
    glUniform2f(I.uScreen, static_cast<float>(width), static_cast<float>(height));
    // Bound before the index buffer is touched, so that the binding lands in this vertex array and
    // not in another one.
    glBindVertexArray(I.vao);
    I.EnsureIndices(list.QuadCount());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    const size_t bytes = list.vertices.size() * sizeof(UiVertex);
    // Doubling avoids a new size on each small growth: with 1000 bytes allocated, a need of 1200
    // allocates 2000.
    if (bytes > I.vboBytes) I.vboBytes = std::max(bytes, I.vboBytes * 2);
    // Orphaned every frame: the driver need not wait for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.vboBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.vertices.data());

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Premultiplied colour; the target's alpha stays opaque.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Mirrors the GL scissor state to avoid needless switches. It starts false, so the test must
    // be off on entry.
    bool scissor = false;
    for (const UiBatch& b : list.batches) {
        if (b.quadCount == 0) continue;
        if (b.scissor.enabled) {
            // An empty clip hides the whole batch. A negative size would also be a GL error that
            // leaves the previous batch's rectangle in force.
            if (b.scissor.width <= 0 || b.scissor.height <= 0) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST), scissor = true;
            glScissor(b.scissor.x, b.scissor.y, b.scissor.width, b.scissor.height);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // The offset is in bytes: a batch starting at quad 10 begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++drawCalls;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace lf
