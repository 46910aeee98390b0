#include "platform/render/GLBackend.h"

// What differs between OpenGL 3.3 core and OpenGL ES 3.0 (WebGL2) is kept here, in the headers, the
// shader preamble and the shadow map's format; every call below exists in both.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Textures.h"

namespace {

// A mesh vertex as uploaded, in the bound array buffer: position, normal, texture coordinates, colour
// (12 floats). Meshes and the mirror's merged batches share it, so the lit program reads both alike.
void BindMeshVertexLayout() {
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
}

// ---------------------------------------------------------------- the two kinds of context

struct Dialect {
    GLProfile profile;
    // Put before every shader: the version line, and on ES the precision the desktop has by default
    // (high everywhere; the shadow lookups and the fog distance need it).
    const char* shaderHeader;
    // The shadow map's depth texture: ES takes a 24-bit depth only as unsigned integers.
    GLenum shadowDepthType;
};

const Dialect& DialectFor(GLProfile p) {
    static const Dialect core{GLProfile::Core33, "#version 330 core\n", GL_FLOAT};
    static const Dialect es{GLProfile::ES30,
                            "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            "precision highp sampler2D;\nprecision highp sampler2DShadow;\n",
                            GL_UNSIGNED_INT};
    return p == GLProfile::ES30 ? es : core;
}

// ---------------------------------------------------------------- shaders

const char* kLitVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMat;
uniform vec2 uTiling;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUV = aUV * uTiling;
    vColor = aColor;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

const char* kLitFS = R"(in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uHasSun;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform int uShadows;
uniform int uSoft;
uniform int uReceive;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec3 uCamPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uSmooth;
uniform vec3 uEmission;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform sampler2D uReflection;
uniform float uReflect;
uniform vec4 uViewport;
out vec4 frag;

float ShadowAt(vec3 n, vec3 l) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
    float bias = uShadowTexel * (1.5 + 4.0 * slope);
    if (uSoft == 0) return texture(uShadowMap, vec3(p.xy, p.z - bias));
    float s = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
    return s / 9.0;
}

void main() {
    vec4 base = texture(uTex, vUV) * uColor * vColor;
    vec3 col = base.rgb;
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
        vec3 light = amb;
        vec3 V = normalize(uCamPos - vWorld);
        vec3 highlight = vec3(0.0);
        if (uHasSun != 0) {
            vec3 l = -uSunDir;
            float ndl = max(dot(n, l), 0.0);
            float sh = (uShadows != 0 && uReceive != 0) ? ShadowAt(n, l) : 1.0;
            float lit = mix(1.0, sh, uShadowStrength);
            light += uSunColor * ndl * lit;
            vec3 h = normalize(l + V);
            highlight = uSunColor * pow(max(dot(n, h), 0.0), 8.0 + 120.0 * uSmooth) * uSmooth * 0.6 * lit * step(0.0, ndl);
        }
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float dist = length(d);
            float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
            light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * att * att;
        }
        col = base.rgb * light + highlight;
    }
    if (uReflect > 0.0) {
        vec2 suv = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
        col = mix(col, texture(uReflection, suv).rgb, uReflect);
    }
    col += uEmission;
    if (uFog != 0) {
        float f = clamp((length(uCamPos - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1.0), 0.0, 1.0);
        col = mix(col, uFogColor, f * f);
    }
    frag = vec4(col, base.a);
}
)";

const char* kDepthVS = R"(layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";
const char* kDepthFS = R"(void main() {}
)";

const char* kSkyVS = R"(out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
const char* kSkyFS = R"(in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uSunDisc;
out vec4 frag;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uSky, pow(d.y, 0.55)) : mix(uHorizon, uGround, smoothstep(0.0, 0.35, -d.y));
    if (uSunDisc != 0) {
        float s = max(dot(d, -uSunDir), 0.0);
        c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18);
    }
    frag = vec4(c, 1.0);
}
)";

const char* kQuadVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
const char* kQuadFS = R"(in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaTex;
out vec4 frag;
void main() {
    vec4 t = texture(uTex, vUV);
    if (uAlphaTex != 0) t = vec4(1.0, 1.0, 1.0, t.r);
    frag = t * vColor;
    if (frag.a <= 0.003) discard;
}
)";

const char* kOverlayVS = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

GLuint Compile(const Dialect& d, GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {d.shaderHeader, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

struct Program {
    GLuint id = 0;
    std::map<std::string, GLint, std::less<>> locs;
    GLint operator[](std::string_view n) {
        auto it = locs.find(n);
        if (it != locs.end()) return it->second;
        GLint l = glGetUniformLocation(id, std::string(n).c_str());
        locs.emplace(std::string(n), l);
        return l;
    }
    bool Build(const Dialect& d, const char* vs, const char* fs, std::string& error) {
        GLuint v = Compile(d, GL_VERTEX_SHADER, vs, error);
        if (!v) return false;
        GLuint f = Compile(d, GL_FRAGMENT_SHADER, fs, error);
        if (!f) return false;
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            error = std::string("program: ") + log;
            return false;
        }
        return true;
    }
};

// GL_FALSE means the sixteen floats are taken column by column.
void SetMat4(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }
void SetVec3(GLint loc, const Vec3& v) { glUniform3f(loc, v.x, v.y, v.z); }
// The factor k carries a light's intensity. The product is not clamped, so a bright light may send
// components above 1.
void SetRgb(GLint loc, const Color& c, float k = 1.0f) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

// The lit program's per-draw uniforms, looked up once (a draw sets a dozen of them).
struct LitDrawLocs {
    GLint model = -1, normalMat = -1, tiling = -1, color = -1, lit = -1, receive = -1, smooth = -1, emission = -1,
          reflect = -1;
};

// What the last draw of a view left set, so that a run of similar draws only changes what differs.
// Reset at the start of each pass; any code that binds behind its back resets it too.
struct DrawState {
    // Stays false after a render texture was bound, even though the name is stored, so the next
    // draw looks it up again.
    bool textureKnown = false;  // unit 0 holds the texture named `textureName`
    std::string textureName;
    bool cullOff = false;      // face culling switched off for a two-sided mesh
    GLuint vao = 0;
    float tiling[2] = {-1, -1};
    float color[4] = {-1, -1, -1, -1};
    // -1 is neither of the flag values 0 and 1, so the first draw of a pass sends both.
    int lit = -1, receive = -1;
    // DrawMesh passes values clamped to 0..1, so -1 differs from them and the first draw sends
    // both.
    float smooth = -1, reflect = -1;
    float emission[3] = {-1, -1, -1};
};

// The GL copy of one mesh. A zero vao marks an entry whose buffers are not made yet.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // The mesh's version at the last upload; a different number makes Upload refill the same
    // buffers.
    uint64_t version = 0;
    // Number of the last frame that asked for this mesh, read by EndFrame to find idle ones.
    uint64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint id = 0;
    int width = 0, height = 0;
};

struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool mipmaps = true;
};

class GLBackend : public RenderBackend {
public:
    bool Init(std::string& error) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const GLProfile profile = ChooseGLProfile(version ? version : "");
        if (!GLContextIsEnough(profile, major, minor)) {
            error = std::string(GLProfileName(profile)) + " is needed, the context has " + std::to_string(major) +
                    "." + std::to_string(minor);
            return false;
        }
        dialect_ = &DialectFor(profile);
        // RAMPLINE_MERGE_DRAWS=0 draws every item on its own even where a camera asks for merged draws:
        // the picture to hold a merged one against.
        if (const char* c = std::getenv("RAMPLINE_MERGE_DRAWS"); c && std::string_view(c) == "0") {
            mergeAllowed_ = false;
            Log::Info("Render: no merged draws (RAMPLINE_MERGE_DRAWS=0)");
        }
        if (const char* c = std::getenv("RAMPLINE_GL_CHECKS"); c && std::string_view(c) == "1") {
            checkFeedback_ = true;
            Log::Info("Render: checking every draw for feedback loops (RAMPLINE_GL_CHECKS=1)");
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        Log::Info("Render: {} ({}, {})", GLProfileName(profile), version ? version : "?", renderer ? renderer : "?");
        const Dialect& d = *dialect_;
        if (!lit_.Build(d, kLitVS, kLitFS, error) || !depth_.Build(d, kDepthVS, kDepthFS, error) ||
            !sky_.Build(d, kSkyVS, kSkyFS, error) || !quad_.Build(d, kQuadVS, kQuadFS, error) ||
            !overlay_.Build(d, kOverlayVS, kQuadFS, error))
            return false;
        litLocs_.model = lit_["uModel"];
        litLocs_.normalMat = lit_["uNormalMat"];
        litLocs_.tiling = lit_["uTiling"];
        litLocs_.color = lit_["uColor"];
        litLocs_.lit = lit_["uLit"];
        litLocs_.receive = lit_["uReceive"];
        litLocs_.smooth = lit_["uSmooth"];
        litLocs_.emission = lit_["uEmission"];
        litLocs_.reflect = lit_["uReflect"];
        depthModel_ = depth_["uModel"];
        static_assert(sizeof(Vec3) == 3 * sizeof(float));
        glGenVertexArrays(1, &shadowVao_);
        glGenBuffers(1, &shadowVbo_);
        glGenBuffers(1, &shadowIbo_);
        glGenVertexArrays(1, &emptyVao_);
        glGenVertexArrays(1, &dynVao_);
        glGenBuffers(1, &dynVbo_);
        glGenBuffers(1, &dynIbo_);
        glGenVertexArrays(1, &ovVao_);
        glGenBuffers(1, &ovVbo_);
        // The shadow map: a depth texture compared in the shader.
        glGenTextures(1, &shadowTex_);
        glGenFramebuffers(1, &shadowFbo_);
        return true;
    }

    ~GLBackend() override {
        for (auto& [id, m] : meshes_) Free(m);
        for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : fontTex_) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : targets_) Free(t);
        glDeleteTextures(1, &shadowTex_);
        if (uiAtlas_) glDeleteTextures(1, &uiAtlas_);
        glDeleteFramebuffers(1, &shadowFbo_);
        if (mergeVao_) {
            glDeleteVertexArrays(1, &mergeVao_);
            glDeleteBuffers(1, &mergeVbo_);
            glDeleteBuffers(1, &mergeIbo_);
        }
    }

    bool hasPixels() const override { return true; }

    void BeginFrame(int w, int h) override {
        // Advanced before any drawing, so that Upload stamps the meshes of this frame with the new
        // number.
        ++frame_;
        screenW_ = w;
        screenH_ = h;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        // glClear obeys the scissor rectangle and the depth mask, so both are opened first or
        // parts of the last frame would survive the clear.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void SetMultisampling(int samples) override {
#ifdef GL_MULTISAMPLE
        // The screen's samples are fixed when the window opens; a level without them switches them off.
        GLint made = 0;
        glGetIntegerv(GL_SAMPLES, &made);
        if (samples > 0 && made > 0) glEnable(GL_MULTISAMPLE);
        else glDisable(GL_MULTISAMPLE);
        if (samples > 0 && made == 0) Log::Info("Render: multisampling comes the next time the window opens");
#else
        (void)samples;  // ES has no switch: the screen keeps the samples it was made with
#endif
    }

    void EndFrame() override {
        // Meshes not drawn for a while (generated ones that were thrown away) give their buffers back.
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            // A mesh last drawn in frame 100 is freed at the end of frame 701, when the difference
            // reaches 601. Drawing it later simply uploads it again, since its cache entry is gone
            // too.
            if (frame_ - it->second.lastUsed > 600) {
                Free(it->second);
                // erase returns the following entry, which keeps the walk valid; advancing the
                // erased iterator would not be.
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Frees the GL side of a render texture. An id that was never drawn or sampled has no entry
    // and is ignored.
    void ForgetRenderTexture(uint64_t id) override {
        auto it = targets_.find(id);
        if (it != targets_.end()) {
            Free(it->second);
            targets_.erase(it);
        }
    }

    void DrawView(const CameraView& v, const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& transparent,
                  const std::vector<QuadBatch>& quads, const FrameLighting& L) override {
        Mat4 lightVP;
        // The map is only made when something in this view samples it: a lit item that receives shadows
        // (a view of unlit markers, like the minimap, skips the pass and its wait for the rasterizer).
        bool shadows = L.hasSun && L.shadows && !opaque.empty() &&
                       (AnyReceiver(opaque) || AnyReceiver(transparent));
        if (shadows) lightVP = RenderShadowMap(v, opaque, L);
        shadowsOn_ = shadows;

        // Target and viewport.
        int tw = screenW_, th = screenH_;
        if (v.target) {
            GpuTarget& t = Target(*v.target);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            tw = t.width;
            th = t.height;
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        int x = static_cast<int>(std::lround(v.pixelRect.x)), y = static_cast<int>(std::lround(v.pixelRect.y));
        int w = static_cast<int>(std::lround(v.pixelRect.width)), h = static_cast<int>(std::lround(v.pixelRect.height));
        if (w <= 0 || h <= 0) return;
        (void)tw;
        (void)th;
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        const ScissorBox box = AreaOf(v.area, x, y, w, h);
        glScissor(box.x, box.y, box.w, box.h);
        glDepthMask(GL_TRUE);
        Mat4 viewProj = v.projection * v.view;
        switch (v.clearFlags) {
            case CameraClearFlags::Skybox:
                // The sky goes in after the opaque items, see below.
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::SolidColor:
                glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Depth:
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Nothing:
                break;
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Meshes are wound clockwise seen from the front; mirror cameras flip that.
        glFrontFace(v.invertCulling ? GL_CCW : GL_CW);

        glUseProgram(lit_.id);
        SetMat4(lit_["uViewProj"], viewProj);
        SetMat4(lit_["uLightViewProj"], lightVP);
        SetVec3(lit_["uCamPos"], v.position);
        glUniform1i(lit_["uHasSun"], L.hasSun ? 1 : 0);
        Vec3 sd = L.sunDirection.Normalized();
        SetVec3(lit_["uSunDir"], sd);
        SetRgb(lit_["uSunColor"], L.sunColor, L.sunIntensity);
        SetRgb(lit_["uAmbSky"], L.ambientSky, L.ambientIntensity);
        SetRgb(lit_["uAmbGround"], L.ambientGround, L.ambientIntensity);
        glUniform1i(lit_["uShadows"], shadows ? 1 : 0);
        glUniform1i(lit_["uSoft"], L.softShadows ? 1 : 0);
        glUniform1f(lit_["uShadowStrength"], L.shadowStrength);
        glUniform1f(lit_["uShadowTexel"], 1.0f / static_cast<float>(std::max(1, shadowSize_)));
        glUniform1i(lit_["uFog"], L.fog ? 1 : 0);
        SetRgb(lit_["uFogColor"], L.fogColor);
        glUniform2f(lit_["uFogRange"], L.fogStart, L.fogEnd);
        int pc = static_cast<int>(std::min<size_t>(4, L.pointLights.size()));
        glUniform1i(lit_["uPointCount"], pc);
        for (int i = 0; i < pc; ++i) {
            const auto& p = L.pointLights[static_cast<size_t>(i)];
            std::string k = "[" + std::to_string(i) + "]";
            glUniform4f(lit_["uPointPos" + k], p.position.x, p.position.y, p.position.z, p.range);
            SetRgb(lit_["uPointColor" + k], p.color);
        }
        glUniform1i(lit_["uTex"], 0);
        glUniform1i(lit_["uShadowMap"], 1);
        glUniform1i(lit_["uReflection"], 2);
        glUniform4f(lit_["uViewport"], static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                    static_cast<float>(h));
        currentTarget_ = v.target ? v.target->id() : 0;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // The mirror image an earlier view left on the reflection unit goes: a view drawing into that very
        // texture must not have it bound, even where no draw samples it (WebGL refuses the feedback loop,
        // since the lit program samples the unit whatever the draw's reflectivity).
        const GLuint white = TextureId(TextureRef{"", nullptr});  // (makes it with unit 0 active)
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, white);
        glActiveTexture(GL_TEXTURE0);

        glDisable(GL_BLEND);
        state_ = DrawState{};
        if (v.mergeDraws && mergeAllowed_) DrawMerged(opaque);
        else
            for (const DrawItem& d : opaque) DrawMesh(d);
        if (state_.cullOff) glEnable(GL_CULL_FACE);
        // The sky fills only what the opaque items left empty (it sits on the far plane and the depth test
        // keeps it behind them): the same picture as drawing it first, without shading the covered
        // pixels, and the first lit draw (which waits for the shadow map) has less queued before it.
        if (v.clearFlags == CameraClearFlags::Skybox) {
            DrawSky(viewProj, L);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            glUseProgram(lit_.id);
        }
        state_ = DrawState{};
        if (!transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const DrawItem& d : transparent) DrawMesh(d);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        if (state_.cullOff) glEnable(GL_CULL_FACE);
        state_ = DrawState{};
        if (!quads.empty()) DrawQuads(viewProj, quads);

        glDisable(GL_SCISSOR_TEST);
        glFrontFace(GL_CW);
        if (v.target) {
            // Making the mip levels waits for the view's drawing; a texture without them is left to the
            // rasterizer until a draw samples it.
            GpuTarget& t = Target(*v.target);
            if (t.mipmaps) {
                glBindTexture(GL_TEXTURE_2D, t.color);
                glGenerateMipmap(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        currentTarget_ = 0;
    }

    struct ScissorBox {
        int x, y, w, h;
    };
    // The pixels of a view's drawn area (CameraView::area), widened by two pixels all round so that a
    // filtered lookup at its edge still reads drawn texels, and kept inside the view.
    static ScissorBox AreaOf(const Rect& area, int x, int y, int w, int h) {
        if (area == Rect{}) return {x, y, w, h};
        const int x0 = std::max(x, x + static_cast<int>(std::floor(area.x * static_cast<float>(w))) - 2);
        const int y0 = std::max(y, y + static_cast<int>(std::floor(area.y * static_cast<float>(h))) - 2);
        const int x1 = std::min(x + w, x + static_cast<int>(std::ceil((area.x + area.width) * static_cast<float>(w))) + 2);
        const int y1 = std::min(y + h, y + static_cast<int>(std::ceil((area.y + area.height) * static_cast<float>(h))) + 2);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }

    // Draws the interface over the finished screen, in list order and without depth. Commands are
    // first turned into as few runs as possible, then all vertices are uploaded at once and each
    // run is drawn from its slice.
    void DrawOverlay(const OverlayDrawList& list) override {
        if (list.vertices.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screenW_, screenH_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that coverage adds up properly: 0.5 drawn over 1.0 gives
        // 0.5 + 1.0 * 0.5 = 1.0, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(overlay_.id);
        glUniform2f(overlay_["uScreen"], static_cast<float>(screenW_), static_cast<float>(screenH_));
        glUniform1i(overlay_["uTex"], 0);
        // Text and plain panels come from the UI atlas, so that a HUD of labels over panels is a handful
        // of draws instead of one per change between them: their texture coordinates move into it here.
        ovVertices_.assign(list.vertices.begin(), list.vertices.end());
        // Cleared but not freed, so the storage is used again next frame.
        ovRuns_.clear();
        for (const OverlayCommand& c : list.commands) {
            // Skipped before the merge test, so an empty command does not split a run.
            if (c.count == 0) continue;
            // May build or rebuild the atlas and so change the texture on unit 0. That is harmless
            // here, as each run binds its texture later.
            int slot = AtlasSlot(c.texture);
            if (slot >= 0) {
                OverlayVertex* v = ovVertices_.data() + c.first;
                if (slot == kWhiteSlot) {
                    // A panel's own coordinates are replaced by the middle of the white quarter,
                    // as far as possible from the glyphs next to it.
                    for (uint32_t i = 0; i < c.count; ++i) v[i].uv = {0.25f, 0.75f};  // inside the white quarter
                } else {
                    // A quarter is half the atlas wide, so coordinates are halved and shifted: u =
                    // 0.5 of the font in slot 1 becomes 0.5 + 0.25 = 0.75.
                    const Vec2 o = AtlasOrigin(slot);
                    for (uint32_t i = 0; i < c.count; ++i) v[i].uv = {o.x + v[i].uv.x * 0.5f, o.y + v[i].uv.y * 0.5f};
                }
            }
            // The run points into the caller's command list, so it is valid only during this call;
            // the list of runs is cleared before its next use.
            OverlayRun run{&c, slot >= 0, c.first, c.count};
            if (!ovRuns_.empty()) {
                OverlayRun& last = ovRuns_.back();
                const OverlayCommand& lc = *last.command;
                // Two atlas runs match whatever their fonts, since they share one texture. Others
                // must agree on both the texture and how it is read.
                bool sameTexture = run.atlas ? last.atlas
                                             : !last.atlas && lc.texture == c.texture &&
                                                   lc.alphaOnlyTexture == c.alphaOnlyTexture;
                // Rectangles are compared only when clipping is on; two unclipped commands match
                // whatever their rectangles hold.
                bool sameClip = lc.clip == c.clip &&
                                (!c.clip || (lc.clipRect.x == c.clipRect.x && lc.clipRect.y == c.clipRect.y &&
                                             lc.clipRect.width == c.clipRect.width &&
                                             lc.clipRect.height == c.clipRect.height));
                // The vertices must also follow on directly: a run starting at 0 with 6 vertices
                // takes in a command starting at 6, but not one starting at 12. Only the latest
                // run is tried, which keeps the drawing order.
                if (sameTexture && sameClip && last.first + last.count == c.first) {
                    last.count += c.count;
                    continue;
                }
            }
            ovRuns_.push_back(run);
        }
        glBindVertexArray(ovVao_);
        glBindBuffer(GL_ARRAY_BUFFER, ovVbo_);
        // A fresh store each frame (the driver may still read last frame's).
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ovVertices_.size() * sizeof(OverlayVertex)),
                     ovVertices_.data(), GL_STREAM_DRAW);
        // Byte offsets into OverlayVertex: position at 0, texture coordinates at 8, colour at 16.
        // A change to that struct has to be repeated here.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(16));
        for (const OverlayRun& r : ovRuns_) {
            const OverlayCommand& c = *r.command;
            glActiveTexture(GL_TEXTURE0);
            if (r.atlas) glBindTexture(GL_TEXTURE_2D, uiAtlas_);
            else BindTexture(c.texture);
            // The atlas holds coverage as alpha under white, as the plain panels need it.
            glUniform1i(overlay_["uAlphaTex"], !r.atlas && c.alphaOnlyTexture ? 1 : 0);
            // Set for every run, because a clipped run may be followed by an unclipped one. The
            // rectangle goes to GL as it is, so its y counts from the bottom of the screen.
            if (c.clip) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<int>(c.clipRect.x), static_cast<int>(c.clipRect.y),
                          static_cast<int>(c.clipRect.width), static_cast<int>(c.clipRect.height));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
        }
        // The scissor setting of the last run must not leak into later clears.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }

    // Copies the back buffer as RGBA rows, bottom row first as GL delivers them. Returns false for
    // an empty screen or when GL reports an error; the sizes are written either way.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        w = screenW_;
        h = screenH_;
        if (w <= 0 || h <= 0) return false;
        rgba.resize(static_cast<size_t>(w) * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // Rows are packed without padding, which is what the buffer size above counts on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Blending leaves varying alpha in the framebuffer; the picture is handed out fully
        // opaque.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        return glGetError() == GL_NO_ERROR;
    }

private:
    const Dialect* dialect_ = nullptr;
    // The UI atlas: a square of four quarters, each the size of a font's glyph atlas. The quarter at the
    // top left (in texture coordinates, u 0..0.5, v 0.5..1) is all white for the plain panels; the other
    // three hold the coverage of up to three fonts as alpha under white. Each quarter keeps its own mip
    // levels (its side is a power of two), so text samples as it did from the font's own texture.
    static constexpr int kWhiteSlot = 3;
    // Neighbouring overlay commands drawn with one call. The range counts vertices, not commands.
    struct OverlayRun {
        const OverlayCommand* command;  // the first command of the run: its texture and clip
        bool atlas;
        uint32_t first, count;
    };
    // Lower corner of a quarter in texture coordinates. EnsureAtlas scales the same values to
    // texels, so glyphs are written where DrawOverlay reads them.
    static Vec2 AtlasOrigin(int slot) {
        switch (slot) {
            case 0: return {0.0f, 0.0f};
            case 1: return {0.5f, 0.0f};
            case 2: return {0.5f, 0.5f};
            default: return {0.0f, 0.5f};
        }
    }
    // The atlas quarter a command's texture can be drawn from, or -1 to draw it with its own texture.
    int AtlasSlot(const TextureRef& t) {
        // A named image is not in the atlas. A plain panel asks for the white quarter, unless an
        // earlier attempt found that no atlas can be made.
        if (!t.font) return t.name.empty() && atlasSide_ >= 0 ? EnsureAtlas(nullptr) : -1;
        // A font's place in the list is its slot, so the index is the answer.
        for (int i = 0; i < static_cast<int>(atlasFonts_.size()); ++i)
            if (atlasFonts_[static_cast<size_t>(i)] == t.font->id()) return i;
        return EnsureAtlas(t.font);
    }
    // Makes (or remakes, for a font not in it yet) the atlas; the slot of `font`, kWhiteSlot for nullptr.
    int EnsureAtlas(const Font* font) {
        if (!font) {
            // The white quarter is there from the first build and no font ever takes it.
            if (uiAtlas_) return kWhiteSlot;
            // No atlas yet, so no font in it: the panels' white comes with the first font's quarter.
            font = Font::Default();
            if (!font) return -1;
            // Calls itself once with a real font, which builds the atlas. If the font does not
            // fit, the panel has no atlas either.
            int slot = EnsureAtlas(font);
            return slot < 0 ? -1 : kWhiteSlot;
        }
        const int side = font->atlasSize();
        // A power of two shares no bit with the number below it: 512 & 511 is 0, while 384 & 383
        // is 256.
        const bool pot = side > 0 && (side & (side - 1)) == 0;
        // A font is turned away when its side is not a power of two, three fonts are in already,
        // its side differs from theirs, or its pixel count does not match its side. It is then
        // drawn from its own texture by BindTexture.
        if (!pot || atlasFonts_.size() >= 3 || (atlasSide_ > 0 && side != atlasSide_) ||
            font->atlas().size() != static_cast<size_t>(side) * static_cast<size_t>(side)) {
            // Only a missing atlas is marked this way; an existing one stays in use. The mark
            // stops plain panels from trying again, but a later font that fits can still create
            // the atlas.
            if (!uiAtlas_) atlasSide_ = -1;  // no atlas at all: every command keeps its own texture
            return -1;
        }
        atlasSide_ = side;
        atlasFonts_.push_back(font->id());
        // The pointer is kept because adding another font rebuilds the whole image from every
        // source, so the fonts must still be alive then.
        atlasSources_.push_back(font);
        const size_t full = static_cast<size_t>(side) * 2;
        // Starts as opaque white. Font quarters change only their alpha, and the white quarter is
        // left as it is.
        std::vector<uint8_t> rgba(full * full * 4, 255);
        for (size_t f = 0; f < atlasSources_.size(); ++f) {
            Vec2 o = AtlasOrigin(static_cast<int>(f));
            // Origins are 0 or 0.5 of the doubled side: with a side of 512, slot 1 starts at texel
            // 0.5 * 2 * 512 = 512.
            const size_t ox = static_cast<size_t>(o.x * 2 * side), oy = static_cast<size_t>(o.y * 2 * side);
            const std::vector<uint8_t>& cov = atlasSources_[f]->atlas();
            // Writes the coverage to the fourth byte of each pixel, leaving the colour white so
            // the vertex colour tints the text.
            for (size_t y = 0; y < static_cast<size_t>(side); ++y)
                for (size_t x = 0; x < static_cast<size_t>(side); ++x)
                    rgba[((oy + y) * full + ox + x) * 4 + 3] = cov[y * static_cast<size_t>(side) + x];
        }
        // A rebuild refills the same texture. Fonts keep their slots, so coordinates already moved
        // into the atlas during this overlay remain right.
        if (!uiAtlas_) glGenTextures(1, &uiAtlas_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, uiAtlas_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(full), static_cast<GLsizei>(full), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The font just added is the last in the list.
        return static_cast<int>(atlasFonts_.size()) - 1;
    }

    void Free(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    void Free(GpuTarget& t) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }

    GpuMesh& Upload(const Mesh& mesh) {
        GpuMesh& g = meshes_[mesh.id()];
        g.lastUsed = frame_;
        if (g.vao && g.version == mesh.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        size_t n = mesh.vertices.size();
        std::vector<float> data(n * 12);
        for (size_t i = 0; i < n; ++i) {
            float* d = &data[i * 12];
            const Vec3& p = mesh.vertices[i];
            Vec3 nr = i < mesh.normals.size() ? mesh.normals[i] : Vec3::up();
            Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vec2{};
            Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
            float v[12] = {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
            std::memcpy(d, v, sizeof v);
        }
        std::vector<uint32_t> idx;
        idx.reserve(mesh.triangles.size());
        for (uint32_t i : mesh.triangles) idx.push_back(i < n ? i : 0);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        BindMeshVertexLayout();
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(idx.size());
        g.version = mesh.version();
        return g;
    }

    // Turns a loaded image into a mipmapped texture and leaves it bound on the active unit. An
    // image at most one pixel wide is magnified without filtering.
    GpuTexture Make(const ImageData& img) {
        GpuTexture t;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, img.width <= 1 ? GL_NEAREST : GL_LINEAR);
        GLint wrap = img.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.width = img.width;
        t.height = img.height;
        return t;
    }

    // Binds a texture on unit 0, the one every program samples its main texture from.
    void BindTexture(const TextureRef& ref) {
        const GLuint id = TextureId(ref);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, id);
    }

    // The GL name of a texture, made on first use (with unit 0 active). A render texture that the view
    // is drawing into reads as white: a program sampling its own target is a feedback loop.
    GLuint TextureId(const TextureRef& ref) {
        glActiveTexture(GL_TEXTURE0);
        if (ref.font) {
            auto it = fontTex_.find(ref.font->id());
            if (it == fontTex_.end()) {
                GpuTexture t;
                glGenTextures(1, &t.id);
                glBindTexture(GL_TEXTURE_2D, t.id);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                int s = ref.font->atlasSize();
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, s, s, 0, GL_RED, GL_UNSIGNED_BYTE, ref.font->atlas().data());
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                it = fontTex_.emplace(ref.font->id(), t).first;
            }
            return it->second.id;
        }
        if (!ref.name.empty())
            if (RenderTexture* rt = RenderTexture::Get(ref.name)) {
                if (rt->id() != currentTarget_) return Target(*rt).color;
                return TextureId(TextureRef{"", nullptr});
            }
        std::string key = ref.name.empty() ? "white" : ref.name;
        auto it = textures_.find(key);
        if (it == textures_.end()) {
            ImageData img;
            if (!Textures::Load(key, img)) Textures::Load("white", img);
            it = textures_.emplace(key, Make(img)).first;
        }
        return it->second.id;
    }

    GpuTarget& Target(const RenderTexture& rt) {
        GpuTarget& t = targets_[rt.id()];
        if (t.fbo && t.width == rt.width() && t.height == rt.height()) return t;
        if (t.fbo) Free(t);
        // Made in the middle of another view's drawing (a material sampling a new render texture).
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        t.width = rt.width();
        t.height = rt.height();
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        t.mipmaps = rt.mipmaps();
        if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, rt.depthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                              t.width, t.height);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("Render texture \"{}\" ({}x{}) is not usable on this GPU", rt.name(), t.width, t.height);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glBindTexture(GL_TEXTURE_2D, 0);  // the unit that was active holds no target behind the caller's back
        return t;
    }

    // With RAMPLINE_GL_CHECKS=1, before a draw: none of the units the program samples (`units`, a bit
    // per unit) holds a texture attached to the framebuffer being drawn into. WebGL refuses such a
    // draw ("feedback loop"); the desktop's GL lets it pass and draws something undefined, so this is
    // the desktop's way to see it. Each loop is counted and logged (the first few), not fatal. It asks
    // the GL for its state, which stalls the pipeline: off unless asked for.
    void CheckFeedback(const char* what, unsigned units) {
        if (!checkFeedback_) return;
        GLint fbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
        if (fbo == 0) return;  // the window's own buffer has no textures
        GLint attached[2] = {0, 0};
        const GLenum points[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        for (int k = 0; k < 2; ++k) {
            GLint type = GL_NONE;
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, points[k], GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                  &type);
            if (type == GL_TEXTURE)
                glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, points[k],
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached[k]);
        }
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (unsigned unit = 0; unit < 8; ++unit) {
            if (!(units & (1u << unit))) continue;
            glActiveTexture(GL_TEXTURE0 + unit);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (bound == 0 || (bound != attached[0] && bound != attached[1])) continue;
            if (++feedbackLoops_ <= 5)
                Log::Error("Render: feedback loop in a {} draw: texture unit {} holds texture {}, attached to the "
                           "framebuffer {} it draws into",
                           what, unit, bound, fbo);
        }
        glActiveTexture(static_cast<GLenum>(active));
    }

    // Decides by the shader's name whether a material ignores lighting. rfind with position 0 is a
    // starts-with test, so every name under Unlit/ and Particles/ counts.
    static bool Unlit(std::string_view sh) {
        return sh.rfind("Unlit/", 0) == 0 || sh == "Transparent/Unlit" || sh.rfind("Particles/", 0) == 0;
    }
    // True if at least one item would sample the shadow map. It uses the same Unlit test as
    // DrawMesh, so the two agree on which items are lit.
    static bool AnyReceiver(const std::vector<DrawItem>& items) {
        for (const DrawItem& d : items)
            if (d.receiveShadows && !Unlit(d.material->shader)) return true;
        return false;
    }

    // Uniform setters that skip a value the program already holds (the lit program stays bound for the
    // whole pass, so what the last draw set is still set).
    static void Uniform1i(GLint loc, int& held, int value) {
        // Exact comparison is enough: it asks whether the same value was sent before, not whether
        // two results are close.
        if (held == value) return;
        held = value;
        glUniform1i(loc, value);
    }
    static void Uniform1f(GLint loc, float& held, float value) {
        if (held == value) return;
        held = value;
        glUniform1f(loc, value);
    }
    // N comes from the array and the braced list together, so a list with too many values does not
    // compile. The comparison is by bytes: 0.0 and -0.0 count as different, which costs one extra
    // call and nothing else.
    template <size_t N> static void UniformNf(GLint loc, float (&held)[N], const float (&value)[N]) {
        if (std::memcmp(held, value, sizeof value) == 0) return;
        std::memcpy(held, value, sizeof value);
        if constexpr (N == 2) glUniform2fv(loc, 1, value);
        if constexpr (N == 3) glUniform3fv(loc, 1, value);
        if constexpr (N == 4) glUniform4fv(loc, 1, value);
    }

    void DrawMesh(const DrawItem& d) {
        GpuMesh& g = Upload(*d.mesh);
        if (g.count == 0) return;
        const Material& m = *d.material;
        std::string_view sh = m.shader;
        const bool unlit = Unlit(sh);
        const LitDrawLocs& u = litLocs_;
        DrawState& st = state_;
        SetMat4(u.model, d.model);
        // Normals go through the inverse transpose of the model's 3x3 part (non-uniform scale).
        Mat4 nm = d.model.Inverse().Transposed();
        float n3[9] = {nm.at(0, 0), nm.at(1, 0), nm.at(2, 0), nm.at(0, 1), nm.at(1, 1), nm.at(2, 1),
                       nm.at(0, 2), nm.at(1, 2), nm.at(2, 2)};
        glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, n3);
        UniformNf(u.tiling, st.tiling, {m.tiling.x, m.tiling.y});
        UniformNf(u.color, st.color, {m.color.r, m.color.g, m.color.b, m.color.a});
        Uniform1i(u.lit, st.lit, unlit ? 0 : 1);
        Uniform1i(u.receive, st.receive, d.receiveShadows ? 1 : 0);
        Uniform1f(u.smooth, st.smooth, SmoothnessOf(m));
        UniformNf(u.emission, st.emission, {m.emission.r, m.emission.g, m.emission.b});
        // A planar mirror's image; never the texture this view is drawing into.
        float reflect = 0;
        if (!m.textures.empty())
            if (auto it = m.textures.find("_ReflectionTex"); it != m.textures.end() && !unlit)
                if (RenderTexture* rt = RenderTexture::Get(it->second); rt && rt->id() != currentTarget_) {
                    const GLuint image = Target(*rt).color;
                    glActiveTexture(GL_TEXTURE2);
                    glBindTexture(GL_TEXTURE_2D, image);
                    glActiveTexture(GL_TEXTURE0);
                    reflect = Mathf::Clamp01(m.reflectivity);
                }
        Uniform1f(u.reflect, st.reflect, reflect);
        // The texture lookup (render textures by name, then the cache) is skipped while the name repeats.
        const std::string& texName = sh == "Unlit/Color" ? kNoTexture : m.texture;
        if (!st.textureKnown || st.textureName != texName) {
            BindTexture(TextureRef{texName, nullptr});
            st.textureName = texName;
            // A render texture may be made again under the same name: only image textures are remembered.
            st.textureKnown = texName.empty() || !RenderTexture::Get(texName);
        }
        // Flat shapes (planes, quads, ribbons) are seen from both sides.
        bool twoSided = TwoSided(*d.mesh);
        if (twoSided != st.cullOff) {
            if (twoSided) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE);
            st.cullOff = twoSided;
        }
        if (st.vao != g.vao) {
            glBindVertexArray(g.vao);
            st.vao = g.vao;
        }
        CheckFeedback("lit", kLitUnits);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }

    // What a draw of the lit program looks like apart from its mesh and place: items that agree on all
    // of it can share one draw once their vertices are in world space with the colour in them.
    struct MergeKey {
        std::string_view texture;
        bool lit, twoSided;
        float smooth;
        float emission[3];
        bool operator==(const MergeKey& o) const {
            return texture == o.texture && lit == o.lit && twoSided == o.twoSided && smooth == o.smooth &&
                   std::memcmp(emission, o.emission, sizeof emission) == 0;
        }
    };
    static bool TwoSided(const Mesh& mesh) { return mesh.name == "plane" || mesh.name == "quad" || mesh.name == "ribbon"; }
    static float SmoothnessOf(const Material& m) {
        return m.shader == "Diffuse" || m.shader == "Transparent/Diffuse" ? 0.0f : Mathf::Clamp01(m.smoothness);
    }
    // Whether an item may join a merged draw: a small mesh (large ones cost more to move each frame
    // than their draw does), no mirror image of its own, its main texture an image (a render texture
    // may be remade under its name) and shadows the same for all (merged draws receive none).
    bool Mergeable(const DrawItem& d) const {
        const Material& m = *d.material;
        if (d.mesh->vertices.size() > kMergeVertices || d.mesh->triangles.empty()) return false;
        if (!m.textures.empty() && m.textures.count("_ReflectionTex")) return false;
        if (!m.texture.empty() && m.shader != "Unlit/Color" && RenderTexture::Get(m.texture)) return false;
        return !shadowsOn_ || !d.receiveShadows || Unlit(m.shader);
    }

    // The opaque items of a view, the mergeable ones in one draw per kind (MergeKey), in the order the
    // kinds first appear; the rest drawn one by one as usual.
    void DrawMerged(const std::vector<DrawItem>& items) {
        mergeKinds_.clear();
        mergeOf_.assign(items.size(), -1);
        for (size_t i = 0; i < items.size(); ++i) {
            const DrawItem& d = items[i];
            if (!Mergeable(d)) continue;
            const Material& m = *d.material;
            MergeKey key{m.shader == "Unlit/Color" ? std::string_view{} : std::string_view{m.texture}, !Unlit(m.shader),
                         TwoSided(*d.mesh), SmoothnessOf(m), {m.emission.r, m.emission.g, m.emission.b}};
            if (!key.lit) key.smooth = 0;
            size_t k = 0;
            while (k < mergeKinds_.size() && !(mergeKinds_[k].key == key)) ++k;
            if (k == mergeKinds_.size()) mergeKinds_.push_back({key, 0, 0});
            mergeOf_[i] = static_cast<int>(k);
        }
        for (const DrawItem& d : items)  // the ones that stay on their own first, as they would be drawn
            if (!Mergeable(d)) DrawMesh(d);
        if (mergeKinds_.empty()) return;
        // One stream, each kind's triangles together; the layout of an uploaded mesh (Upload).
        mergeVertices_.clear();
        mergeIndices_.clear();
        for (size_t k = 0; k < mergeKinds_.size(); ++k) {
            mergeKinds_[k].first = mergeIndices_.size();
            for (size_t i = 0; i < items.size(); ++i) {
                if (mergeOf_[i] != static_cast<int>(k)) continue;
                const DrawItem& d = items[i];
                const Mesh& mesh = *d.mesh;
                const Material& m = *d.material;
                const Mat4 nm = d.model.Inverse().Transposed();
                const auto base = static_cast<uint32_t>(mergeVertices_.size() / 12);
                const size_t n = mesh.vertices.size();
                for (size_t v = 0; v < n; ++v) {
                    const Vec3 p = d.model.MultiplyPoint3x4(mesh.vertices[v]);
                    const Vec3 nr = nm.MultiplyVector(v < mesh.normals.size() ? mesh.normals[v] : Vec3::up());
                    const Vec2 uv = v < mesh.uv.size() ? mesh.uv[v] : Vec2{};
                    const Color c = v < mesh.colors.size() ? mesh.colors[v] : Color::white();
                    const float f[12] = {p.x,          p.y,          p.z,          nr.x,         nr.y,
                                         nr.z,         uv.x * m.tiling.x, uv.y * m.tiling.y, c.r * m.color.r,
                                         c.g * m.color.g, c.b * m.color.b, c.a * m.color.a};
                    mergeVertices_.insert(mergeVertices_.end(), f, f + 12);
                }
                for (uint32_t t : mesh.triangles) mergeIndices_.push_back(base + (t < n ? t : 0));
            }
            mergeKinds_[k].count = mergeIndices_.size() - mergeKinds_[k].first;
        }
        if (!mergeVao_) {
            glGenVertexArrays(1, &mergeVao_);
            glGenBuffers(1, &mergeVbo_);
            glGenBuffers(1, &mergeIbo_);
        }
        glBindVertexArray(mergeVao_);
        state_.vao = mergeVao_;
        glBindBuffer(GL_ARRAY_BUFFER, mergeVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergeVertices_.size() * sizeof(float)),
                     mergeVertices_.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergeIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergeIndices_.size() * sizeof(uint32_t)),
                     mergeIndices_.data(), GL_STREAM_DRAW);
        BindMeshVertexLayout();
        // In world space already, the colour in the vertices.
        const LitDrawLocs& u = litLocs_;
        DrawState& st = state_;
        SetMat4(u.model, Mat4::Identity());
        const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, identity3);
        UniformNf(u.tiling, st.tiling, {1.0f, 1.0f});
        UniformNf(u.color, st.color, {1.0f, 1.0f, 1.0f, 1.0f});
        Uniform1i(u.receive, st.receive, 0);
        Uniform1f(u.reflect, st.reflect, 0.0f);
        for (const MergeKind& kind : mergeKinds_) {
            const MergeKey& key = kind.key;
            Uniform1i(u.lit, st.lit, key.lit ? 1 : 0);
            Uniform1f(u.smooth, st.smooth, key.smooth);
            UniformNf(u.emission, st.emission, {key.emission[0], key.emission[1], key.emission[2]});
            BindTexture(TextureRef{std::string(key.texture), nullptr});
            st.textureKnown = false;
            if (key.twoSided != st.cullOff) {
                if (key.twoSided) glDisable(GL_CULL_FACE);
                else glEnable(GL_CULL_FACE);
                st.cullOff = key.twoSided;
            }
            CheckFeedback("merged lit", kLitUnits);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kind.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(kind.first * sizeof(uint32_t)));
        }
    }

    void DrawQuads(const Mat4& viewProj, const std::vector<QuadBatch>& batches) {
        // Every batch's quads go up in one stream; one shared index list (two triangles per quad, quad q
        // on vertices 4q..4q+3) serves them all, each batch drawing its own slice of it.
        quadVertices_.clear();
        // Whole quads only: a stray vertex or three at the end of a batch is not drawn.
        for (const QuadBatch& b : batches)
            quadVertices_.insert(quadVertices_.end(), b.vertices.begin(),
                                 b.vertices.begin() + static_cast<std::ptrdiff_t>(b.vertices.size() / 4 * 4));
        if (quadVertices_.empty()) return;
        const size_t quads = quadVertices_.size() / 4;
        glUseProgram(quad_.id);
        SetMat4(quad_["uViewProj"], viewProj);
        glUniform1i(quad_["uTex"], 0);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVertices_.size() * sizeof(QuadVertex)),
                     quadVertices_.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo_);
        if (quads > quadIndexQuads_) {
            quadIndexQuads_ = std::max<size_t>(quads, 2 * quadIndexQuads_);
            std::vector<uint32_t> idx;
            idx.reserve(quadIndexQuads_ * 6);
            for (uint32_t q = 0; q < quadIndexQuads_; ++q)
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(q * 4 + k);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        }
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(20));
        size_t firstQuad = 0;
        for (const QuadBatch& b : batches) {
            const size_t n = b.vertices.size() / 4;
            const size_t at = firstQuad;
            firstQuad += n;
            if (n == 0) continue;
            if (b.shader == "Particles/Additive") glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glUniform1i(quad_["uAlphaTex"], b.texture.font ? 1 : 0);
            BindTexture(b.texture);
            CheckFeedback("quad", 1u);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(at * 6 * sizeof(uint32_t)));
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }

    // Fills the pixels still at the cleared depth. The lit program and culling are the caller's to
    // restore.
    void DrawSky(const Mat4& viewProj, const FrameLighting& L) {
        // On the far plane: drawn where the depth buffer still holds its cleared 1.0.
        glEnable(GL_DEPTH_TEST);
        // The sky's depth is exactly 1.0, equal to the cleared value, so a strict less-than test
        // would reject all of it.
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        // The sky only colours pixels and leaves the depth buffer to the meshes.
        glDepthMask(GL_FALSE);
        glUseProgram(sky_.id);
        SetMat4(sky_["uInvViewProj"], viewProj.Inverse());
        SetRgb(sky_["uSky"], L.skyColor);
        SetRgb(sky_["uHorizon"], L.horizonColor);
        SetRgb(sky_["uGround"], L.groundColor);
        SetVec3(sky_["uSunDir"], L.sunDirection.Normalized());
        SetRgb(sky_["uSunColor"], L.sunColor, L.sunIntensity);
        // The disc and its glow need both a sun and the setting.
        glUniform1i(sky_["uSunDisc"], L.hasSun && L.sunDisc ? 1 : 0);
        // The vertex shader builds the triangle itself, but a vertex array must still be bound.
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    // False when the item's bounds lie wholly outside the light's orthographic box (it would be clipped
    // away there anyway, after its vertices were shaded on the CPU).
    static bool InsideLightBox(const Mat4& lightVP, const DrawItem& d) {
        // The bounds are in the mesh's own space, so the model matrix joins the light's matrix
        // before the test.
        const Bounds& b = d.mesh->bounds();
        Mat4 m = lightVP * d.model;
        Vec3 c = m.MultiplyPoint3x4(b.center);
        // Extents of the box in clip space: the sum of the absolute columns times the local extents.
        for (int r = 0; r < 3; ++r) {
            // The half-size of a box that encloses the turned one. Half-sizes of 1 turned 45
            // degrees about y reach 0.71 + 0.71 = 1.41 along x before the light's scale.
            float e = std::fabs(m.at(r, 0)) * b.extents.x + std::fabs(m.at(r, 1)) * b.extents.y +
                      std::fabs(m.at(r, 2)) * b.extents.z;
            float centre = r == 0 ? c.x : r == 1 ? c.y : c.z;
            // Clip space runs from -1 to 1. A box centred at 1.05 with half-size 0.1 starts at
            // 0.95 and is kept; one that only touches the edge is kept too.
            if (centre - e > 1.0f || centre + e < -1.0f) return false;
        }
        return true;
    }

    // Renders the shadow casters into the depth map from the sun, covering a square around the part of
    // the view nearest the camera; returns the light's view-projection.
    Mat4 RenderShadowMap(const CameraView& v, const std::vector<DrawItem>& opaque, const FrameLighting& L) {
        int size = std::clamp(L.shadowMapSize, 256, 4096);
        if (size != shadowSize_) {
            shadowSize_ = size;
            glBindTexture(GL_TEXTURE_2D, shadowTex_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                         dialect_->shadowDepthType, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
            const GLenum none = GL_NONE;  // depth only (glDrawBuffers: the call both kinds of context have)
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
        }
        Mat4 inv = v.view.Inverse();
        Vec3 fwd{inv.at(0, 2), inv.at(1, 2), inv.at(2, 2)};
        const float radius = 70.0f;
        Vec3 centre = v.position + fwd.Normalized() * (radius * 0.75f);
        Vec3 dir = L.sunDirection.Normalized();
        Vec3 up = std::fabs(dir.y) > 0.95f ? Vec3::forward() : Vec3::up();
        Mat4 lightView = Mat4::LookAt(centre - dir * 300.0f, centre, up);
        // Snap the centre to whole texels so the shadow edges do not crawl as the camera moves.
        float texel = 2 * radius / static_cast<float>(size);
        Vec3 lc = lightView.MultiplyPoint3x4(centre);
        Vec3 snapped{std::floor(lc.x / texel) * texel, std::floor(lc.y / texel) * texel, lc.z};
        Mat4 proj = Mat4::Ortho(snapped.x - radius, snapped.x + radius, snapped.y - radius, snapped.y + radius, 1.0f, 700.0f);
        Mat4 vp = proj * lightView;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, size, size);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depth_.id);
        SetMat4(depth_["uLightViewProj"], vp);
        // Depth alone does not depend on the order of the casters, so the small ones (boxes, cylinders,
        // spheres: most of a scene) go in one draw, moved into world space here; the driver's cost per
        // draw is far above that of a few dozen vertices. Large meshes are drawn on their own.
        shadowVertices_.clear();
        shadowIndices_.clear();
        GLuint vao = 0;
        for (const DrawItem& d : opaque) {
            if (!d.castShadows || !InsideLightBox(vp, d)) continue;
            const Mesh& mesh = *d.mesh;
            if (mesh.vertices.size() <= kMergeVertices) {
                const auto base = static_cast<uint32_t>(shadowVertices_.size());
                const auto n = static_cast<uint32_t>(mesh.vertices.size());
                for (const Vec3& p : mesh.vertices) shadowVertices_.push_back(d.model.MultiplyPoint3x4(p));
                for (uint32_t i : mesh.triangles) shadowIndices_.push_back(base + (i < n ? i : 0));
                continue;
            }
            GpuMesh& g = Upload(mesh);
            if (g.count == 0) continue;
            SetMat4(depthModel_, d.model);
            if (g.vao != vao) glBindVertexArray(vao = g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
        if (!shadowIndices_.empty()) {
            SetMat4(depthModel_, Mat4::Identity());
            glBindVertexArray(shadowVao_);
            glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVertices_.size() * sizeof(Vec3)),
                         shadowVertices_.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowIbo_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowIndices_.size() * 4),
                         shadowIndices_.data(), GL_STREAM_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowIndices_.size()), GL_UNSIGNED_INT, nullptr);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Map clip space to texture space in the shader (x 0.5 + 0.5 there).
        return vp;
    }

    struct MergeKind {
        MergeKey key;
        size_t first, count;  // its slice of the merged index list
    };
    std::vector<MergeKind> mergeKinds_;
    std::vector<int> mergeOf_;  // per item of the view: its kind, -1 when drawn on its own
    std::vector<float> mergeVertices_;
    std::vector<uint32_t> mergeIndices_;
    GLuint mergeVao_ = 0, mergeVbo_ = 0, mergeIbo_ = 0;
    bool shadowsOn_ = false;  // the view being drawn samples a shadow map
    bool mergeAllowed_ = true;  // RAMPLINE_MERGE_DRAWS=0 turns merged draws off
    inline static const std::string kNoTexture;
    static constexpr unsigned kLitUnits = 0b111;  // the lit program's main texture, shadow map, mirror image
    bool checkFeedback_ = false;
    int feedbackLoops_ = 0;  // seen by CheckFeedback
    static constexpr size_t kMergeVertices = 1024;  // meshes up to this size join the merged shadow draw
    GLuint shadowVao_ = 0, shadowVbo_ = 0, shadowIbo_ = 0;
    std::vector<Vec3> shadowVertices_;
    std::vector<uint32_t> shadowIndices_;
    GLuint uiAtlas_ = 0;
    int atlasSide_ = 0;  // side of one quarter; -1 once the fonts turned out not to fit
    // Kept in step with atlasSources_: entry i of both belongs to slot i.
    std::vector<uint64_t> atlasFonts_;     // font ids by quarter
    std::vector<const Font*> atlasSources_;
    std::vector<OverlayVertex> ovVertices_;
    std::vector<OverlayRun> ovRuns_;
    std::vector<QuadVertex> quadVertices_;
    size_t quadIndexQuads_ = 0;  // quads the shared index list covers
    Program lit_, depth_, sky_, quad_, overlay_;
    LitDrawLocs litLocs_;
    GLint depthModel_ = -1;
    DrawState state_;
    GLuint emptyVao_ = 0, dynVao_ = 0, dynVbo_ = 0, dynIbo_ = 0, ovVao_ = 0, ovVbo_ = 0;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    // Zero until the first shadow pass. The clamped size is at least 256, so that pass is sure to
    // create the storage.
    int shadowSize_ = 0;
    uint64_t currentTarget_ = 0;
    int screenW_ = 1, screenH_ = 1;
    uint64_t frame_ = 0;
    // A std::map keeps references to its entries valid while others are added, which the
    // references returned by Upload and Target depend on.
    std::map<uint64_t, GpuMesh> meshes_;
    std::map<std::string, GpuTexture> textures_;
    std::map<uint64_t, GpuTexture> fontTex_;
    std::map<uint64_t, GpuTarget> targets_;
};
}  // namespace

GLProfile ChooseGLProfile(std::string_view version) {
    // ES contexts say so at the start of GL_VERSION ("OpenGL ES 3.0 (WebGL 2.0)"); desktop ones start
    // with the number.
    return version.rfind("OpenGL ES", 0) == 0 ? GLProfile::ES30 : GLProfile::Core33;
}

bool GLContextIsEnough(GLProfile profile, int major, int minor) {
    const int need = profile == GLProfile::ES30 ? 30 : 33;
    return major * 10 + minor >= need;
}

const char* GLProfileName(GLProfile profile) {
    return profile == GLProfile::ES30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
}

// Builds a ready backend in the current GL context, or returns null with the reason in error.
// After a failed Init the half-built object is destroyed here; object names not yet made are 0,
// which the glDelete calls ignore.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string& error) {
    auto b = std::make_unique<GLBackend>();
    if (!b->Init(error)) return nullptr;
    return b;
}
