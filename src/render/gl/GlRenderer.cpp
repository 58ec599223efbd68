/*
 * Draws one frame of a 3D scene with OpenGL, then labels, UI, debug text and a banner on top, and
 * can read the result back as an image. Init needs a current context and builds the programs, mesh
 * buffers, font atlas and UI pass; Render does nothing until it has succeeded. Render has a draw
 * list built, packs the frame's instances into one shared buffer, and runs passes whose order
 * matters: opaque, crowd, sky, shadows, transparent, ribbons, overlay markers, then screen space.
 * Passes hand GL state such as depth writes, culling and blending on to the next, so moving one
 * means checking its neighbours. The framebuffer class gives an offscreen target that can be
 * multisampled, resolved before its pixels are read.
 */
#include "render/gl/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "render/gl/GlApi.h"

#include "platform/Log.h"
#include "platform/Time.h"
#include "render/common/MeshLibrary.h"
#include "render/common/RichText.h"
#include "render/common/UiDrawList.h"
#include "render/gl/FontAtlas.h"
#include "render/gl/FreeTypeShaper.h"
#include "render/gl/GlUiPass.h"

namespace lf {
namespace {

// Shader bodies are written once; the header picks desktop GLSL 3.30 or GLSL ES 3.00.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec3 vWorld;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat3 m3 = mat3(model);
    // Normals through a rotation-and-scale matrix: divide by the squared axis lengths.
    vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
    vNormal = normalize(m3 * (aNormal / max(s2, vec3(1e-8))));
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vec3 base = mix(iColor.rgb * aTint.rgb, aTint.rgb, aTint.a);
    vColor = vec4(base, iColor.a);
    vEmission = iEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

// uLightDir points towards the light and is used as it comes, so it must have unit length. The
// ambient term blends from a warm tone for normals facing down to a cool one for normals facing
// up: n.y = -1 gives hemi 0, n.y = 1 gives hemi 1.
const char* kLitFS = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
in vec3 vWorld;
uniform vec3 uLightDir;
uniform vec3 uCameraPos;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, uLightDir), 0.0);
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.36, 0.34, 0.33), vec3(0.58, 0.62, 0.70), hemi);
    vec3 lit = vColor.rgb * (ambient + sun * vec3(0.66, 0.63, 0.57));
    // A faint rim towards the sky keeps dark team colours readable against the ground.
    vec3 v = normalize(uCameraPos - vWorld);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge * 0.12;
    fragColor = vec4(lit + vEmission + rim, vColor.a);
}
)";

// Lays a unit quad flat in the model's XZ plane. Corners run from -0.5 to 0.5, so vUv runs from -1
// to 1 and the fragment shader can use its length as a radius. Locations 3 to 7 match the lit
// shader, which lets BindInstances serve both.
const char* kShadowVS = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vUv = aCorner * 2.0;
    vColor = iColor;
    gl_Position = uViewProj * (model * vec4(aCorner.x, 0.0, aCorner.y, 1.0));
}
)";

// Full strength up to radius 0.35, then a smooth fade to nothing at 1. At r = 0.675, halfway
// between, smoothstep gives 0.5 and the alpha is halved. The quad's corners lie at about 1.41, so
// its square outline stays invisible.
const char* kShadowFS = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv);
    float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, r));
    fragColor = vec4(vColor.rgb, a);
}
)";

// Vertices arrive in world space with their final colour, so there is no model matrix and no
// lighting. The ribbons and the crowd share this program.
const char* kRibbonVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kRibbonFS = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Maps target pixels to clip space with the origin at the bottom left and y upwards: on an 800
// pixel wide target x = 0 gives -1, 400 gives 0 and 800 gives 1. Text layout has to use the same
// upward y.
const char* kTextVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The atlas has a single channel, so red is the glyph's coverage and scales the alpha. With uSolid
// at 1 the sampled value drops out, which lets plain rectangles use the same program and vertex
// format.
const char* kTextFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
uniform float uSolid;
out vec4 fragColor;
void main() {
    float a = mix(texture(uAtlas, vUv).r, 1.0, uSolid);
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Makes one oversized triangle from the vertex number alone: ids 0, 1 and 2 give (-1,-1), (3,-1)
// and (-1,3), which covers the whole screen. The depth sits just short of the far plane, so it
// passes against a cleared depth buffer but loses to nearer geometry.
const char* kSkyVS = R"(
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.99999, 1.0);
}
)";

const char* kSkyFS = R"(
in float vHeight;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uBottom, uTop, vHeight), 1.0); }
)";

// Plain GL names without a destructor, so copying one into the map is harmless; ~GlRenderer
// deletes them.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// Position in target pixels, atlas coordinates, then colour. Init describes this layout to GL with
// offsets counted in floats, so a change here must be made there too.
struct TextVertex {
    float x, y, u, v, r, g, b, a;
};

// Returns 0 on failure with the compiler's message in `log`, cut to the buffer's size, and the
// shader object already deleted. On success the caller owns the shader.
GLuint Compile(GLenum type, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Holds the GL objects and the per-frame scratch vectors, which are cleared rather than recreated
// so that their memory is reused from frame to frame.
struct GlRenderer::Impl {
    // Set as the last step of Init. Render, glInfo and the destructor's GL clean-up all depend on
    // it.
    bool ready = false;
    bool desktop = true;
    GLuint lit = 0, shadow = 0, ribbon = 0, text = 0, sky = 0;
    std::unordered_map<std::string, GpuMesh> meshes;
    GLuint instanceVbo = 0;
    // Size of the instance buffer in bytes, not in instances.
    size_t instanceCapacity = 0;
    GLuint shadowVao = 0, shadowVbo = 0;
    GLuint ribbonVao = 0, ribbonVbo = 0;
    GLuint crowdVao = 0, crowdVbo = 0, crowdIbo = 0;
    size_t crowdQuads = 0;  // quads the index buffer holds
    GLuint textVao = 0, textVbo = 0, atlasTex = 0;
    GLuint emptyVao = 0;
    FontAtlas font;
    bool fontOk = false;
    // Filled twice a frame: first with the labels, then with the overlay and banner text.
    std::vector<TextVertex> textVerts;
    std::vector<TextVertex> solidVerts;  // overlay backgrounds
    std::vector<InstanceData> upload;
    // The UI: its draw data, its pass, and the shaper its labels are measured and drawn with.
    UiDrawListBuilder uiBuilder;
    GlUiPass uiPass;
    FreeTypeShaper shaper;
    bool shaperInstalled = false;

    // Has to run between laying text out and drawing it, so that any change to the atlas made
    // during layout reaches the texture before it is sampled. The mipmaps are rebuilt because the
    // minifying filter reads them.
    void UploadFontIfDirty() {
        if (!font.dirty()) return;
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        // Atlas rows are tightly packed single bytes; the default alignment of 4 would misread
        // rows whose width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, GL_RED,
                        GL_UNSIGNED_BYTE, font.pixels().data());
        glGenerateMipmap(GL_TEXTURE_2D);
        font.ClearDirty();
    }

    // Puts the version header in front of both bodies, since #version has to come before any other
    // code, so `desktop` must be set before this is called. Returns 0 after logging when a stage
    // fails to compile or the link fails.
    GLuint Program(const char* vs, const char* fs) {
        std::string header = desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
        std::string log;
        GLuint v = Compile(GL_VERTEX_SHADER, header + vs, log);
        if (!v) {
            Log::Errorf("Renderer: vertex shader: {}", log);
            return 0;
        }
        GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, log);
        if (!f) {
            Log::Errorf("Renderer: fragment shader: {}", log);
            glDeleteShader(v);
            return 0;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        // Deleting an attached shader just marks it; GL frees it once the program goes, so nothing
        // else has to keep track of the two stages.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buf[2048];
            glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
            Log::Errorf("Renderer: shader link: {}", buf);
            glDeleteProgram(p);
            return 0;
        }
        return p;
    }

    // Points the instance attributes (3..8) of the bound VAO at byte offset `offset` of the
    // instance buffer; batches share one buffer, so this is set per draw.
    void BindInstances(size_t offset, bool withEmission) {
        // glVertexAttribPointer records the buffer bound at that moment, so this bind has to come
        // before the pointers are set.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // A mat4 takes four attribute slots, one for each column of four floats. For i = 2 that is
        // location 5, 32 bytes past the start of `model`. The divisor of 1 advances the attribute
        // once per instance instead of once per vertex.
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(static_cast<GLuint>(3 + i));
            glVertexAttribPointer(
                static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                reinterpret_cast<void*>(offset + offsetof(InstanceData, model) + sizeof(float) * 4 * i));
            glVertexAttribDivisor(static_cast<GLuint>(3 + i), 1);
        }
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(offset + offsetof(InstanceData, color)));
        glVertexAttribDivisor(7, 1);
        // The shadow shader declares nothing at location 8, so its draw leaves the emission out.
        if (withEmission) {
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offset + offsetof(InstanceData, emission)));
            glVertexAttribDivisor(8, 1);
        }
    }

    // Replaces the buffer's whole contents, so it is called once a frame with everything that will
    // be drawn instanced; a second call would discard data that later draws still point into.
    void Upload(const std::vector<InstanceData>& data) {
        size_t bytes = data.size() * sizeof(InstanceData);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (bytes > instanceCapacity) {
            // At least doubles, so a slowly growing scene does not force a larger size every
            // frame: with 1000 bytes held, a need for 1200 gives 2000, while a need for 5000 gives
            // 5000.
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
    }

    // Lays out a rich-text string centred on `anchor` (align 0) or starting there (align -1, the
    // anchor is then the top-left corner). Adds an outline first when `outline`.
    void AddText(const std::string& s, Vector2 anchor, float pixelSize, Color color, int align,
                 bool outline) {
        // Without a usable font text is silently dropped and the rest of the frame still draws.
        if (!fontOk || s.empty()) return;
        std::vector<TextRun> runs = ParseRichText(s);
        // Font units to pixels, chosen so that a line at run scale 1 is `pixelSize` high.
        const float base = pixelSize / font.lineHeight();
        // Corners are relative to the start of the line and the first baseline, with y upwards.
        // The real position is added later, because centring needs the finished line widths.
        struct Quad {
            float x0, y0, x1, y1;
            Glyph g;
            Color c;
        };
        std::vector<Quad> quads;
        // One entry per line in both vectors: the line's width and the index of its first quad.
        // They must grow together, as the drawing loop uses one index for both.
        std::vector<float> lineWidths{0};
        std::vector<size_t> lineStart{0};
        float penX = 0;
        int line = 0;
        float maxScale = 0;
        for (const TextRun& run : runs) {
            float sc = base * run.scale;
            maxScale = std::max(maxScale, run.scale);
            // A run's own colour replaces the text colour, but its alpha is multiplied by the
            // caller's, so fading the whole text fades coloured runs as well.
            Color c =
                run.hasColor ? Color{run.color.r, run.color.g, run.color.b, run.color.a * color.a} : color;
            // An icon run yields a single quad and moves the pen like a letter. It takes a gold
            // colour unless the run sets one, not the colour of the surrounding text.
            if (run.sprite >= 0) {
                Glyph g = font.GetIcon(run.sprite);
                Color ic = run.hasColor ? c : Color{1.0f, 0.82f, 0.2f, color.a};
                // The quad's top edge: down by the lines already finished, up by the glyph's
                // bearing. With 20 pixel lines and a scaled bearing of 15, a glyph on the second
                // line (line = 1) has its top at -5.
                float y1 = -line * font.lineHeight() * base + g.bearingY * sc;
                quads.push_back({penX + g.bearingX * sc, y1 - g.height * sc,
                                 penX + (g.bearingX + g.width) * sc, y1, g, ic});
                penX += g.advance * sc;
                lineWidths.back() = penX;
                continue;
            }
            size_t i = 0;
            while (i < run.text.size()) {
                // Moves `i` past the bytes it decoded; nothing else in the loop advances it.
                char32_t cp = NextCodePoint(run.text, i);
                if (cp == U'\n') {
                    // Closes the current line and opens the next, whose quads begin at the present
                    // count. Two newlines in a row give two equal starts, so the empty line draws
                    // nothing but still takes up height.
                    lineWidths.back() = penX;
                    lineWidths.push_back(0);
                    lineStart.push_back(quads.size());
                    penX = 0;
                    ++line;
                    continue;
                }
                Glyph g = font.GetGlyph(cp);
                // Glyphs without a picture, such as a space, add no quad but still move the pen.
                if (g.width > 0) {
                    float y1 = -line * font.lineHeight() * base + g.bearingY * sc;
                    quads.push_back({penX + g.bearingX * sc, y1 - g.height * sc,
                                     penX + (g.bearingX + g.width) * sc, y1, g, c});
                }
                penX += g.advance * sc;
                lineWidths.back() = penX;
            }
        }
        if (quads.empty()) return;
        // An end marker, so line l always owns the quads from lineStart[l] up to lineStart[l + 1],
        // the last line included.
        lineStart.push_back(quads.size());
        float lineH = font.lineHeight() * base;
        float totalH = lineH * static_cast<float>(lineWidths.size());
        // Baseline of the first line: centred text sits with its box's middle on the anchor.
        float top = align == 0 ? anchor.y + totalH * 0.5f : anchor.y;
        // The first baseline lies one ascender below the top, taken at the largest run scale in
        // the string so that an enlarged run gets room. Scales below 1 do not pull the text
        // upwards.
        float baseline = top - font.ascender() * base * std::max(1.0f, maxScale);
        // Outline thickness in pixels, 7% of the text size but at least 1.2: text of 10 gets 1.2,
        // text of 40 gets 2.8.
        float ow = outline ? std::max(1.2f, pixelSize * 0.07f) : 0;
        // The diagonals use 0.7, roughly 1/sqrt(2), so the outline is about equally thick all
        // round.
        static const Vector2 dirs[8] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                        {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        // Pass 0 lays down the outlines of the whole string before pass 1 adds the fills; done
        // glyph by glyph, a letter's outline would darken the neighbour already drawn. An outlined
        // glyph costs 9 quads, or 54 vertices.
        for (int pass = outline ? 0 : 1; pass < 2; ++pass) {
            for (size_t l = 0; l + 1 < lineStart.size(); ++l) {
                float x0 = align == 0 ? anchor.x - lineWidths[l] * 0.5f : anchor.x;
                for (size_t q = lineStart[l]; q < lineStart[l + 1]; ++q) {
                    const Quad& Q = quads[q];
                    auto emit = [&](Vector2 off, Color c) {
                        float ax = x0 + Q.x0 + off.x, bx = x0 + Q.x1 + off.x;
                        float ay = baseline + Q.y0 + off.y, by = baseline + Q.y1 + off.y;
                        // The upper edge `by` takes v0 and the lower edge `ay` takes v1: texture v
                        // grows down the glyph while screen y grows up.
                        TextVertex v[4] = {{ax, ay, Q.g.u0, Q.g.v1, c.r, c.g, c.b, c.a},
                                           {bx, ay, Q.g.u1, Q.g.v1, c.r, c.g, c.b, c.a},
                                           {bx, by, Q.g.u1, Q.g.v0, c.r, c.g, c.b, c.a},
                                           {ax, by, Q.g.u0, Q.g.v0, c.r, c.g, c.b, c.a}};
                        textVerts.insert(textVerts.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
                    };
                    if (pass == 0) {
                        // The outline's alpha follows the glyph's, so both fade out together.
                        Color oc{0.08f, 0.09f, 0.14f, 0.8f * Q.c.a};
                        for (auto d : dirs) emit(d * ow, oc);
                    } else {
                        emit({0, 0}, Q.c);
                    }
                }
            }
        }
    }

    // Goes to its own vector because uSolid is set per draw call, so rectangles and glyphs cannot
    // share one. The texture coordinates are unused there.
    void AddRect(float x0, float y0, float x1, float y1, Color c) {
        TextVertex v[4] = {{x0, y0, 0, 0, c.r, c.g, c.b, c.a},
                           {x1, y0, 0, 0, c.r, c.g, c.b, c.a},
                           {x1, y1, 0, 0, c.r, c.g, c.b, c.a},
                           {x0, y1, 0, 0, c.r, c.g, c.b, c.a}};
        solidVerts.insert(solidVerts.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }

    // Depth test and blending are left to the caller. An empty list costs no draw call, and a
    // filled one replaces the buffer's contents, so one buffer serves several draws in a frame.
    void DrawTextVerts(const std::vector<TextVertex>& verts, bool solid, int width, int height,
                       int& drawCalls) {
        if (verts.empty()) return;
        glUseProgram(text);
        glUniform2f(glGetUniformLocation(text, "uScreen"), static_cast<float>(width),
                    static_cast<float>(height));
        glUniform1f(glGetUniformLocation(text, "uSolid"), solid ? 1.0f : 0.0f);
        glUniform1i(glGetUniformLocation(text, "uAtlas"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        glBindVertexArray(textVao);
        glBindBuffer(GL_ARRAY_BUFFER, textVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(TextVertex)),
                     verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        ++drawCalls;
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// Needs the GL context still current once Init has succeeded, as it deletes GL objects.
GlRenderer::~GlRenderer() {
    Impl& I = *impl_;
    // The current shaper is global and may point into this object, so it is reset before the
    // member dies. The address check leaves alone a shaper that someone else has installed since.
    if (I.shaperInstalled && &CurrentTextShaper() == &I.shaper) SetTextShaper(nullptr);
    if (!I.ready) return;
    for (auto& [name, m] : I.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    GLuint buffers[] = {I.instanceVbo, I.shadowVbo, I.ribbonVbo, I.textVbo, I.crowdVbo, I.crowdIbo};
    glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
    GLuint vaos[] = {I.shadowVao, I.ribbonVao, I.textVao, I.emptyVao, I.crowdVao};
    glDeleteVertexArrays(static_cast<GLsizei>(std::size(vaos)), vaos);
    glDeleteTextures(1, &I.atlasTex);
    for (GLuint p : {I.lit, I.shadow, I.ribbon, I.text, I.sky}) glDeleteProgram(p);
}

std::string GlRenderer::glInfo() const {
    if (!impl_->ready) return "not initialised";
    // glGetString can return null, which must not reach std::string.
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + " / " + str(GL_VERSION);
}

// Calling it again after success does nothing and returns true. A missing font or text shaper is
// tolerated; an old context, a shader that does not build or a failing UI pass is not.
bool GlRenderer::Init() {
    Impl& I = *impl_;
    if (I.ready) return true;
    I.desktop = GlIsDesktop();
    int version = GlVersion();
    if ((I.desktop && version < 33) || (!I.desktop && version < 30)) {
        Log::Errorf("Renderer: needs OpenGL 3.3 or OpenGL ES 3.0, the context offers {}.{}", version / 10,
                    version % 10);
        return false;
    }
    I.lit = I.Program(kLitVS, kLitFS);
    I.shadow = I.Program(kShadowVS, kShadowFS);
    I.ribbon = I.Program(kRibbonVS, kRibbonFS);
    I.text = I.Program(kTextVS, kTextFS);
    I.sky = I.Program(kSkyVS, kSkyFS);
    // Checked after all five are built, so a single run logs the errors of every broken program.
    if (!I.lit || !I.shadow || !I.ribbon || !I.text || !I.sky) return false;

    glGenBuffers(1, &I.instanceVbo);
    for (const std::string& name : KnownMeshNames()) {
        MeshData data = BuildMesh(name);
        GpuMesh m;
        glGenVertexArrays(1, &m.vao);
        // The vertex array records the attribute setup and index buffer below, so a draw needs
        // just this one bind. Instance attributes are absent here because their offset changes
        // from draw to draw.
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        // The tint's alpha chooses how it meets the instance colour in the lit shader: 0
        // multiplies the two, 1 uses the tint alone, and values between blend.
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
        glGenBuffers(1, &m.ibo);
        // The index buffer binding belongs to the vertex array, so that array must still be bound
        // here.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        I.meshes[name] = m;
    }

    // Two triangles forming a unit square around the origin, six corners without an index buffer.
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &I.shadowVao);
    glBindVertexArray(I.shadowVao);
    glGenBuffers(1, &I.shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, I.shadowVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glGenVertexArrays(1, &I.ribbonVao);
    glBindVertexArray(I.ribbonVao);
    glGenBuffers(1, &I.ribbonVbo);
    // The buffer gets no storage yet. The attributes refer to it by name, so Render can fill it
    // afresh each frame without setting them again.
    glBindBuffer(GL_ARRAY_BUFFER, I.ribbonVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, color)));

    // The crowd: quads of coloured corners, drawn through a shared index list (two triangles a quad).
    glGenVertexArrays(1, &I.crowdVao);
    glBindVertexArray(I.crowdVao);
    glGenBuffers(1, &I.crowdVbo);
    glBindBuffer(GL_ARRAY_BUFFER, I.crowdVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    glGenBuffers(1, &I.crowdIbo);
    // Stays attached to crowdVao; Render later fills the index buffer just by binding that array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.crowdIbo);

    glGenVertexArrays(1, &I.textVao);
    glBindVertexArray(I.textVao);
    glGenBuffers(1, &I.textVbo);
    glBindBuffer(GL_ARRAY_BUFFER, I.textVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    // Offsets follow TextVertex: two floats of position, then u and v from float 2, then the
    // colour from float 4.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(4 * sizeof(float)));

    // The sky takes no attributes, yet a core profile refuses to draw without a vertex array
    // bound, so it gets an empty one.
    glGenVertexArrays(1, &I.emptyVao);
    glBindVertexArray(0);

    I.fontOk = I.font.Init();
    glGenTextures(1, &I.atlasTex);
    glBindTexture(GL_TEXTURE_2D, I.atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is made once at full size; later updates overwrite it in place through
    // UploadFontIfDirty.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, I.font.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);
    // The upload above already carried the current pixels, so the first frame need not repeat it.
    I.font.ClearDirty();
    if (!I.uiPass.Init(I.desktop)) return false;
    // UI labels are measured and drawn with real fonts from here on (the null shaper until now).
    if (I.shaper.Init()) {
        // Hands out a pointer to a member, which is why shaperInstalled tells the destructor to
        // take it back.
        SetTextShaper(&I.shaper);
        I.shaperInstalled = true;
    }
    I.ready = true;
    return true;
}

// Draws into whatever framebuffer is bound, so bind the target first. Frames are counted even when
// it returns early; the other statistics then keep their last values.
void GlRenderer::Render(const Camera* camera, int width, int height) {
    Impl& I = *impl_;
    ++stats_.frames;
    if (!I.ready || width <= 0 || height <= 0) return;
    auto t0 = std::chrono::steady_clock::now();
    // The builder reads the options, so the time has to be set before Build.
    options_.time = Time::time();
    const DrawList& L = builder_.Build(camera, options_);
    auto t1 = std::chrono::steady_clock::now();

    int drawCalls = 0;
    long triangles = 0;
    double uiBuildMs = 0;
    glViewport(0, 0, width, height);
    glClearColor(L.clearColor.r, L.clearColor.g, L.clearColor.b, 1);
    glClearDepthf(1.0f);
    // glClear obeys the depth mask, so writes must be on or the old depth would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    auto drawSky = [&] {
        // Sky: the camera's background colour at the top, paler towards the horizon. Drawn after the
        // opaque scene at the far plane, so only pixels nothing covers are filled.
        glUseProgram(I.sky);
        Color c = L.clearColor;
        // The lower colour is halfway to white, so a channel of 0.4 becomes 0.7. The upper one
        // keeps its blue and loses a little red and green, 0.4 becoming 0.34 and 0.36.
        glUniform3f(glGetUniformLocation(I.sky, "uTop"), c.r * 0.85f, c.g * 0.9f, c.b);
        glUniform3f(glGetUniformLocation(I.sky, "uBottom"), c.r * 0.5f + 0.5f, c.g * 0.5f + 0.5f,
                    c.b * 0.5f + 0.5f);
        glBindVertexArray(I.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
    };
    glDisable(GL_BLEND);
    // Without a camera there is no scene; the sky alone becomes the backdrop for the screen-space
    // parts.
    if (!L.hasCamera) {
        glDisable(GL_DEPTH_TEST);
        drawSky();
    }

    if (L.hasCamera) {
        // Applied right to left: world to view first, then projection.
        Matrix4 viewProj = L.projection * L.view;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        // Our world is left-handed: a face that looks at the camera winds clockwise on screen.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);

        // All instances of the frame in one upload; batches and shadows index into it.
        I.upload.clear();
        // Byte offsets parallel to L.batches, with an entry even for empty batches, so drawBatch
        // can use the batch index. Batches of 3 and 2 instances start at 0 and 3 instance sizes,
        // and the shadows follow at 5.
        std::vector<size_t> offsets;
        for (auto& b : L.batches) {
            offsets.push_back(I.upload.size() * sizeof(InstanceData));
            I.upload.insert(I.upload.end(), b.instances.begin(), b.instances.end());
        }
        size_t shadowOffset = I.upload.size() * sizeof(InstanceData);
        I.upload.insert(I.upload.end(), L.shadows.begin(), L.shadows.end());
        I.Upload(I.upload);

        glUseProgram(I.lit);
        glUniformMatrix4fv(glGetUniformLocation(I.lit, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
        const Vector3 light = kSunDirection;  // matches the blob shadows and the crowd
        glUniform3f(glGetUniformLocation(I.lit, "uLightDir"), light.x, light.y, light.z);
        glUniform3f(glGetUniformLocation(I.lit, "uCameraPos"), L.cameraPosition.x, L.cameraPosition.y,
                    L.cameraPosition.z);

        // Expects the lit program to be in use. An unknown mesh name falls back to "cube", which
        // must therefore be among KnownMeshNames, as the result is used unchecked.
        auto drawBatch = [&](size_t i) {
            const MeshBatch& b = L.batches[i];
            if (b.instances.empty()) return;
            auto it = I.meshes.find(b.mesh);
            if (it == I.meshes.end()) it = I.meshes.find("cube");
            const GpuMesh& m = it->second;
            glBindVertexArray(m.vao);
            I.BindInstances(offsets[i], true);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instances.size()));
            ++drawCalls;
            triangles += static_cast<long>(m.indexCount / 3) * static_cast<long>(b.instances.size());
        };
        for (size_t i = 0; i < L.batches.size(); ++i)
            if (!L.batches[i].transparent && !L.batches[i].overlay) drawBatch(i);
        // Stays off through the sky too: its triangle winds counter-clockwise, which counts as a
        // back face here.
        glDisable(GL_CULL_FACE);
        if (!L.crowd.empty()) {
            // The tiniest units, lit already: one plain draw, no instances.
            glUseProgram(I.ribbon);
            glUniformMatrix4fv(glGetUniformLocation(I.ribbon, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
            glBindVertexArray(I.crowdVao);
            const size_t quads = L.crowd.size() / 4;
            // Indices depend only on the quad's number, so they are rebuilt only when the crowd
            // outgrows them, with half as much again to spare: 100 quads make room for 150, or 900
            // indices. Quad 1 uses 4, 5, 6 and 4, 6, 7. The upload reaches crowdIbo through the
            // vertex array bound above.
            if (quads > I.crowdQuads) {
                I.crowdQuads = quads + quads / 2;
                std::vector<uint32_t> indices;
                indices.reserve(I.crowdQuads * 6);
                for (uint32_t q = 0; q < I.crowdQuads; ++q)
                    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                             GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, I.crowdVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(L.crowd.size() * sizeof(ColorVertex)),
                         L.crowd.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
            ++drawCalls;
            triangles += static_cast<long>(quads * 2);
        }
        // The sky leaves the depth buffer untouched, so what is drawn afterwards is tested against
        // the scene alone.
        glDepthMask(GL_FALSE);
        drawSky();
        glEnable(GL_CULL_FACE);

        // Blob shadows over the opaque scene: depth-tested so objects hide them, never written.
        glEnable(GL_BLEND);
        // Colour blends by source alpha, while the alpha factors of zero and one keep the target's
        // own alpha.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // keep the target opaque
        glDepthMask(GL_FALSE);
        if (!L.shadows.empty()) {
            glDisable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pulls the quads slightly towards the viewer in depth, so they do not flicker against
            // ground in the same plane.
            glPolygonOffset(-1, -1);
            glUseProgram(I.shadow);
            glUniformMatrix4fv(glGetUniformLocation(I.shadow, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
            glBindVertexArray(I.shadowVao);
            I.BindInstances(shadowOffset, false);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(L.shadows.size()));
            ++drawCalls;
            glDisable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_CULL_FACE);
        }

        // Uniforms stay with their program, so the matrix, light and camera set earlier still
        // hold. Transparent batches are drawn in list order with depth writes off: they are hidden
        // by solid objects but not by each other.
        glUseProgram(I.lit);
        for (size_t i = 0; i < L.batches.size(); ++i)
            if (L.batches[i].transparent && !L.batches[i].overlay) drawBatch(i);

        if (!L.ribbons.empty()) {
            glDisable(GL_CULL_FACE);
            glUseProgram(I.ribbon);
            glUniformMatrix4fv(glGetUniformLocation(I.ribbon, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
            glBindVertexArray(I.ribbonVao);
            glBindBuffer(GL_ARRAY_BUFFER, I.ribbonVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(L.ribbons.size() * sizeof(ColorVertex)),
                         L.ribbons.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(L.ribbons.size()));
            ++drawCalls;
            triangles += static_cast<long>(L.ribbons.size() / 3);
        }
        // World UI over everything, as the labels are: a fresh depth buffer keeps the pieces of one
        // marker in order without letting roofs hide them.
        bool anyOverlay = std::any_of(L.batches.begin(), L.batches.end(),
                                      [](const MeshBatch& b) { return b.overlay && !b.instances.empty(); });
        if (anyOverlay) {
            // Writes have been off since the sky; they must be back on for the clear to work and
            // for the markers to sort among themselves.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_CULL_FACE);
            glUseProgram(I.lit);
            for (size_t i = 0; i < L.batches.size(); ++i)
                if (L.batches[i].overlay) drawBatch(i);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
    }

    // Screen space: labels (far first), then the overlay and the banner.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // keep the target opaque
    I.textVerts.clear();
    I.solidVerts.clear();
    // Labels are placed for the draw list's screen size and rescaled to the real target: from
    // 1280x720 to 2560x1440 both factors are 2 and a label at x = 100 moves to 200. An empty
    // screen size leaves positions as they are.
    float sx = L.screenSize.x > 0 ? static_cast<float>(width) / L.screenSize.x : 1.0f;
    float sy = L.screenSize.y > 0 ? static_cast<float>(height) / L.screenSize.y : 1.0f;
    for (const TextItem& t : L.texts)
        I.AddText(t.text, {t.screen.x * sx, t.screen.y * sy}, t.pixelSize * sy, t.color, 0, true);
    I.UploadFontIfDirty();
    I.DrawTextVerts(I.textVerts, false, width, height, drawCalls);
    // The vector is used again for the overlay and banner; without this the labels would be drawn
    // a second time, over the UI.
    I.textVerts.clear();

    // The UI over the scene and its labels; the debug overlay and the banner over the UI.
    auto t0ui = std::chrono::steady_clock::now();
    const UiDrawList& ui = I.uiBuilder.Build(width, height);
    auto t1ui = std::chrono::steady_clock::now();
    I.uiPass.Draw(ui, CurrentTextShaper(), width, height, drawCalls);
    // Sets the state again instead of relying on what the UI pass leaves behind.
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // keep the target opaque
    uiBuildMs = std::chrono::duration<double, std::milli>(t1ui - t0ui).count();
    // One 55th of the height but at least 14 pixels: 1080 gives about 19.6, 720 would give 13.1
    // and so uses 14.
    float overlayPx = std::max(14.0f, static_cast<float>(height) / 55.0f);
    if (!overlay_.empty()) {
        float w = 0;
        // The width is estimated, not measured: 0.55 of the text size per byte. Characters of
        // several bytes make the box wider than needed.
        for (auto& line : overlay_) w = std::max(w, static_cast<float>(line.size()) * overlayPx * 0.55f);
        // Line steps plus padding: at 20 pixels, 4 lines need 4 * 25 + 12 = 112.
        float h = overlayPx * 1.25f * static_cast<float>(overlay_.size()) + overlayPx * 0.6f;
        I.AddRect(0, static_cast<float>(height) - h, w + overlayPx, static_cast<float>(height),
                  {0, 0, 0, 0.55f});
        // With align -1 this is the top of a line rather than its baseline, so it starts just
        // below the screen's upper edge and steps down.
        float y = static_cast<float>(height) - overlayPx * 0.3f;
        for (auto& line : overlay_) {
            I.AddText(line, {overlayPx * 0.5f, y}, overlayPx, {0.9f, 1.0f, 0.9f, 1}, -1, false);
            y -= overlayPx * 1.25f;
        }
    }
    // Centred a little above the middle, since y counts from the bottom. The size follows the
    // shorter side, so a 1280x720 target gives text of about 103 pixels.
    if (!banner_.empty())
        I.AddText(banner_, {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.62f},
                  static_cast<float>(std::min(width, height)) / 7.0f, bannerColor_, 0, true);
    I.UploadFontIfDirty();
    // The background goes first so the text lies on top of it.
    I.DrawTextVerts(I.solidVerts, true, width, height, drawCalls);
    I.DrawTextVerts(I.textVerts, false, width, height, drawCalls);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    // Waits for the GPU, so drawMs then covers the actual drawing; otherwise it measures little
    // more than handing over the commands.
    if (finish_) glFinish();
    auto t2 = std::chrono::steady_clock::now();

    stats_.drawCalls = drawCalls;
    stats_.instances = static_cast<int>(L.InstanceCount());
    // Counted in a long and capped at the largest int, so a huge scene cannot turn negative.
    stats_.triangles = static_cast<int>(std::min<long>(triangles, 2147483647L));
    stats_.units = L.stats.units;
    stats_.crowdUnits = L.stats.crowdUnits;
    stats_.labels = L.stats.labels;
    stats_.lines = L.stats.lines + L.stats.trails;
    stats_.uiQuads = ui.stats.quads;
    stats_.uiBatches = ui.stats.batches;
    // Adds the two builds, scene and UI, which happen at different points of the frame.
    stats_.buildMs = std::chrono::duration<double, std::milli>(t1 - t0).count() + uiBuildMs;
    stats_.drawMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
}

namespace {
// Reads whatever framebuffer is bound for reading and returns RGBA rows from the top down, without
// padding. The caller picks the source.
std::vector<uint8_t> ReadBound(int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The picture is opaque whatever blending left in the alpha channel.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    // GL rows run from the bottom; images from the top.
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(width) * 4;
    // Output row y comes from GL row height - 1 - y: with a height of 3, row 0 is taken from row
    // 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(px.begin() + static_cast<long>(static_cast<size_t>(height - 1 - y) * row), row,
                    flipped.begin() + static_cast<long>(static_cast<size_t>(y) * row));
    return flipped;
}
}  // namespace

// Call it after drawing and before the buffers are swapped, as the back buffer's contents are
// undefined afterwards. The window's framebuffer stays bound.
std::vector<uint8_t> ReadWindowPixels(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GlIsDesktop()) glReadBuffer(GL_BACK);
    return ReadBound(width, height);
}

// ---- framebuffer ----

GlFramebuffer::~GlFramebuffer() {
    Release();
}

// Skips names that are 0 and zeroes them all at the end, so Create and the destructor can call it
// whatever state the object is in. The context must be current if anything was created.
void GlFramebuffer::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[] = {color_, depth_, resolveColor_};
    for (GLuint r : rbs)
        if (r) glDeleteRenderbuffers(1, &r);
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
}

// Drops an earlier target first, so it also serves for resizing. Afterwards fbo_ is bound, even on
// failure, when the partly made objects stay until Release or the next Create.
bool GlFramebuffer::Create(int width, int height, int samples) {
    Release();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Fits the request to the hardware: 8 samples with a limit of 4 become 4, and 0 becomes 1,
    // which means no multisampling.
    samples_ = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
    width_ = width, height_ = height;
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint* depth, int s) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // A sample count of 0 asks for ordinary storage, so one call covers both kinds of target.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (depth) {
            glGenRenderbuffers(1, depth);
            glBindRenderbuffer(GL_RENDERBUFFER, *depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, GL_DEPTH_COMPONENT24, width,
                                             height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    bool ok = makeTarget(fbo_, color_, &depth_, samples_);
    // glReadPixels cannot read a multisampled framebuffer, so a second, single-sample one receives
    // the resolved picture. It needs no depth, as only colour is copied into it.
    if (ok && samples_ > 1) ok = makeTarget(resolveFbo_, resolveColor_, nullptr, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (!ok)
        Log::Errorf("Renderer: cannot make a {}x{} framebuffer with {} samples", width, height, samples_);
    return ok;
}

void GlFramebuffer::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

// Must follow a successful Create. With multisampling the blit averages the samples into
// resolveFbo_ first; source and destination rectangles are equal because a multisample resolve
// cannot scale.
std::vector<uint8_t> GlFramebuffer::ReadPixels() {
    GLuint source = fbo_;
    if (samples_ > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    std::vector<uint8_t> out = ReadBound(width_, height_);
    // Binds the drawing target again for both reading and drawing, so rendering can go on after a
    // capture.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return out;
}

}  // namespace lf
